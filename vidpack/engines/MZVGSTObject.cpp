// The player's thread, its requests and settings, and the launch text of a stream.
#include <vidpack/engines/MZVGSTObject.h>
#include <vidpack/engines/internal/MZVGSTPipeline.h>
#include <vidpack/engines/internal/Mzvgerror.h>
#include <vidpack/imaging/MZVGraphicFuncs.h>
#include <vidpack/imaging/PixelLimits.h>
#include <vidpack/netclient/MZVInet.h>
#include <vidpack/netclient/MZVInetTypes.h>
#include <vidpack/netclient/Mzvinetutils.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/DebugText.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/Text.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/engines/MzvgstreamerEntries.inc>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <regex>

namespace vidpack {

using namespace gst;

namespace {

// How the pixel pool lays out a frame's memory: its start, and the spare bytes after it.
constexpr size_t kLentAlignment = 64;
constexpr size_t kLentSpare = 64;

constexpr int kDefaultUDPBufferSize = 524288;
constexpr int kDefaultLatency = 2000;
constexpr const char* kWakeMessage = "vidpack-wake";
constexpr const char* kPartsName = "vidpack-parts";
constexpr const char* kFeedName = "vidpack-http";
constexpr const char* kDecoderName = "vidpack-decoder";
// The multipart demuxer keeps a part until its boundary comes, however long that takes: a camera
// that never ends one would take all memory. No real picture comes near this.
constexpr int64_t kLargestPart = 64 << 20;
constexpr int kMostFailedConnections = 5;
// A network stream that shows no picture for this long counts as a failed connection, as the
// FFmpeg road gives such a stream up.
constexpr int64_t kLongestQuietMs = 20000;
// What a session description may hold, as the camera's own RTSP session reads it.
constexpr int64_t kLongestDescription = 64 << 10;
constexpr int kMostStreams = 16;

const char* const kFormatNames[] = {
    "",      "I420",      "YV12",      "YUY2",      "UYVY",      "AYUV",  "RGBx",   "BGRx",
    "xRGB",  "xBGR",      "RGBA",      "BGRA",      "ARGB",      "ABGR",  "RGB",    "BGR",
    "Y41B",  "Y42B",      "YVYU",      "Y444",      "v210",      "v216",  "NV12",   "NV21",
    "GRAY8", "GRAY16_BE", "GRAY16_LE", "v308",      "RGB16",     "BGR16", "RGB15",  "BGR15",
    "UYVP",  "A420",      "RGB8P",     "YUV9",      "YVU9",      "IYU1",  "ARGB64", "AYUV64",
    "r210",  "I420_10LE", "I420_10BE", "I422_10LE", "I422_10BE",
};
static_assert(std::size(kFormatNames) == zvgfnI422_10BE + 1);

// A value between double quotes of a launch text. Without the escapes, a quote in a password
// would end the value and let the rest add elements.
std::string Quoted(std::string_view value) {
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

bool Differs(double a, double b) { return std::fabs(a - b) >= 0.00001; }

// GStreamer's own words for an error are the last line of its debug text, after the place in its
// sources; an address that they repeat is left out, since the text names it already.
std::string Reason(const char* debug) {
  if (!debug) return "";
  std::string_view text = debug;
  const size_t lineEnd = text.rfind('\n');
  if (lineEnd == text.npos) return "";
  text.remove_prefix(lineEnd + 1);
  text = text.substr(0, text.find(", URL: "));
  return text.empty() ? "" : ": " + std::string(text);
}

std::string RealText(double value) {
  char text[32];
  const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
  return {text, end};
}

std::string StructureText(const GstStructure* structure) {
  if (gst_structure_to_string) {
    gchar* text = gst_structure_to_string(structure);
    std::string result = text ? text : "";
    g_free(text);
    return result;
  }
  std::string text = gst_structure_get_name(structure);
  for (int i = 0; i < gst_structure_n_fields(structure); ++i) {
    const char* field = gst_structure_nth_field_name(structure, i);
    text += (i == 0 ? " " : ", ") + std::string(field) + " " +
            g_type_name(gst_structure_get_field_type(structure, field));
  }
  return text;
}

// A damaged picture would stop the decoder, and with it the stream.
bool IsWholePicture(GstBuffer* buffer) {
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return false;
  int64_t start = 0;
  int64_t size = 0;
  const bool whole = CheckJpegIntegrity({map.data, map.size}, start, size, zvjiFull);
  gst_buffer_unmap(buffer, &map);
  return whole;
}

// The raw layouts that a frame can be taken in. Four bytes a pixel, blue first, is the frame's own:
// each row is then one copy.
struct TRawLayout {
  std::string_view Name;
  int BitsPerPixel;
  bool IsRGB;  // red first
};
constexpr TRawLayout kRawLayouts[] = {
    {"BGRx", 32, false}, {"BGRA", 32, false}, {"BGR", 24, false},
    {"RGBx", 32, true},  {"RGBA", 32, true},  {"RGB", 24, true},
};

const TRawLayout* FindRawLayout(const char* format) {
  if (!format) return nullptr;
  const auto found = std::ranges::find(kRawLayouts, std::string_view(format), &TRawLayout::Name);
  return found == std::end(kRawLayouts) ? nullptr : &*found;
}

// Whether a host's own launch text asks for 24-bit BGR frames.
bool AsksForBGR(std::string_view text) {
  for (const std::string_view key : {"format=BGR", "format=(string)BGR"}) {
    for (size_t at = text.find(key); at != text.npos; at = text.find(key, at + 1)) {
      const size_t end = at + key.size();
      if (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]))) return true;
    }
  }
  return false;
}

int IntField(const GstStructure* structure, const char* name) {
  int value = 0;
  return gst_structure_get_int(structure, name, &value) ? value : 0;
}

}  // namespace

const char* FormatNameText(TZVGFormatName name) {
  return name <= zvgfnI422_10BE ? kFormatNames[name] : "";
}

TZVMGstreamer::TZVMGstreamer(TObject* owner)
    : FOwner(owner), FPipeline(std::make_unique<TPipeline>(*this)) {}

TZVMGstreamer::~TZVMGstreamer() { StopAndWait(); }

void TZVMGstreamer::PlayVideoStream() { FPipeline->RequestPlay(); }
bool TZVMGstreamer::StopAndWaitFor(bool isWaiting) { return FPipeline->StopAndWaitFor(isWaiting); }
void TZVMGstreamer::Abort() { FPipeline->Abort(); }
bool TZVMGstreamer::Play(bool reconnects) { return FPipeline->Play(reconnects); }
bool TZVMGstreamer::StopPipeline() { return FPipeline->StopPipeline(); }
bool TZVMGstreamer::Pause() { return FPipeline->Pause(); }
void TZVMGstreamer::NewSample(_GstAppSink* appSink) { FPipeline->NewSample(appSink); }
void TZVMGstreamer::NewPreroll(_GstAppSink* appSink) { FPipeline->NewPreroll(appSink); }
void TZVMGstreamer::NeedData(_GstAppSrc* appSrc) { FPipeline->NeedData(appSrc); }
void TZVMGstreamer::Execute() { FPipeline->Run(); }

// --- Requests

void TZVMGstreamer::TPipeline::RequestPlay() {
  FRequest = PlayRequest;
  P.Event.SetEvent();
}

bool TZVMGstreamer::TPipeline::StopAndWaitFor(bool isWaiting) {
  const bool wasPlaying = P.IsPlaying();
  FRequest = StopRequest;
  FStopping.Set();
  P.Event.SetEvent();
  WakeBus();
  if (isWaiting && !P.IsCaller()) WaitUntil([this] { return !P.IsPlaying() || P.IsFinished(); });
  return wasPlaying;
}

void TZVMGstreamer::TPipeline::Abort() {
  P.TZVDeviceThread::Abort();
  FStopping.Set();
  WakeBus();
}

void TZVMGstreamer::TPipeline::WakeBus() {
  const TLockGuard lock(FBusMutex);
  if (!FBus) return;
  gst_bus_post(FBus, gst_message_new_application(nullptr, gst_structure_new_empty(kWakeMessage)));
}

void TZVMGstreamer::TPipeline::Run() {
  while (P.Event.WaitFor() && !P.Terminated()) {
    do {
      const TRequest request = FRequest.exchange(None);
      const bool reconnects = FReconnect.exchange(false) && request != StopRequest;
      if (FReAuthentication || reconnects || request == PlayRequest) Play(reconnects);
      // A stop that only asks for a login again leaves the stream running for the host.
      if (!FReAuthentication && (request == StopRequest || FRequest == StopRequest))
        EndStoppedStream();
      StopPipeline();
    } while ((FReAuthentication || FReconnect) && !P.Terminated());
  }
  StopPipeline();
}

// A stream that a stop request ends, and that has not ended by itself, ends with success. The end
// comes while the pipeline still stands, as it does at the stream's own end, so that the stop's
// waiter has it when it returns.
void TZVMGstreamer::TPipeline::EndStoppedStream() {
  if (!std::exchange(FStreamRuns, false)) return;
  if (P.FState != zvgsStopping && P.FState != zvgsError) P.ChangeState(zvgsStopping);
}

void TZVMGstreamer::RaiseOnMainThread(const std::function<void()>& raise) {
  if (Terminated()) return;
  CallAndReport([&] { Synchronize(raise); });
}

// --- Playing, on the player's thread

bool TZVMGstreamer::TPipeline::Play(bool reconnects) {
  P.State = 1;
  if (!reconnects) {
    P.FState = zvgsStart;  // a reconnection is the same stream, which has started
    P.FHasStarted = false;
    FIsOnePicturePerReply = false;
    FFailedConnections = 0;
    FStreamRuns = false;
  }
  FHasShownPicture = false;
  FLastPictureTick = TickCount();
  FIsHeld = false;
  FPartBytes = 0;
  FIsPartTooLarge = false;
  FIsRefusingSize = false;
  if (cur_pipeline) return false;
  if (!IsSupportedGStreamer()) {
    ShowError(&P, kGstInit);
    return false;
  }
  if (FReAuthentication) {
    if (!Reauthenticate()) {
      P.ChangeState(zvgsError, GST_RESOURCE_ERROR_NOT_AUTHORIZED);
      return false;
    }
  } else {
    FAuthCount = 0;
    FAuthMaxCount = std::max(1, glLoginAttemptCount);
  }
  lastpts = lastduration = 0;
  FStopping.Reset();
  if (FRequest == StopRequest || P.Terminated()) return false;
  if (P.FSourceDevice == zvgdsRTSP && P.LaunchString.Get().empty() && !IsDescriptionBounded()) {
    P.Log("Error: the session description is too large or holds too many streams");
    P.ChangeState(zvgsError, GST_RESOURCE_ERROR_READ);
    return false;
  }
  P.IsPlay = true;
  if (!(UsesElementGraph() ? BuildElementGraph() : BuildFromLaunchText())) return false;

  {
    const TLockGuard lock(FBusMutex);
    FBus = gst_pipeline_get_bus(reinterpret_cast<GstPipeline*>(cur_pipeline));
  }
  if (P.FDestDevice == zvgddWindow && P.FControlDest != 0) {
    // The video sink asks for its window on a streaming thread, as it starts.
    gst_bus_set_sync_handler(
        OwnBus(),
        [](GstBus*, GstMessage* message, gpointer window) {
          if (!gst_is_video_overlay_prepare_window_handle_message(message)) return GST_BUS_PASS;
          gst_video_overlay_set_window_handle(
              reinterpret_cast<GstVideoOverlay*>(GST_MESSAGE_SRC(message)),
              reinterpret_cast<guintptr>(window));
          Unref(message);
          return GST_BUS_DROP;
        },
        reinterpret_cast<gpointer>(P.FControlDest.load()), nullptr);
  }
  gst_element_set_state(cur_pipeline, GST_STATE_PLAYING);
  if (FFeed) FFeed->Start();  // the source takes bytes from now on
  P.State = 4;
  FStreamRuns = true;
  PollBus();
  return true;
}

bool TZVMGstreamer::TPipeline::UsesElementGraph() const {
  if (!P.LaunchString.Get().empty()) return false;
  const std::string name = P.SourceName();
  // The address's scheme chooses the source of a launch text.
  for (const char* scheme : {"rtsp://", "udp://", "http://"}) {
    if (StartsText(name, scheme)) return P.FDestDevice != zvgddGrabber;
  }
  switch (P.FSourceDevice) {
    case zvgdsRTSP:
    case zvgdsMJPEG:
    case zvgdsHTTP:
    case zvgdsUDP:
      return P.FDestDevice != zvgddGrabber;
    default:
      return true;
  }
}

// A host's own text runs as it stands. In the library's own, an HTTP address is fed by the
// library's client, and the decoder is named, so that what enters it is watched.
std::string TZVMGstreamer::TPipeline::LaunchText(bool& feeds) {
  std::string text = P.BuildLaunchString();
  feeds = false;
  if (!P.LaunchString.Get().empty()) return text;
  const std::string source = P.BuildSourceElement();
  const std::string decoders = P.BuildDecoderElements();
  const size_t decodersAt = source.size() + 3;
  if (!decoders.empty() && text.compare(decodersAt, decoders.size(), decoders) == 0)
    text.insert(decodersAt + decoders.size(), std::string(" name=") + kDecoderName);
  feeds = P.FSourceDevice == zvgdsHTTP || P.FSourceDevice == zvgdsMJPEG;
  if (feeds) {
    text.replace(0, source.size(),
                 std::string("appsrc name=") + kFeedName + " is-live=true block=true format=bytes");
  }
  return text;
}

bool TZVMGstreamer::TPipeline::BuildFromLaunchText() {
  bool feeds = false;
  const std::string text = LaunchText(feeds);
  P.FLastLaunchText = text;
  // The log is shown to people: no password in it.
  static const std::regex kPassword(R"re(((user|proxy)-pw=)"(\\.|[^"\\])*")re");
  P.Log(std::regex_replace(text, kPassword, "$1\"***\""));
  GError* error = nullptr;
  cur_pipeline = gst_parse_launch(text.c_str(), &error);
  if (error) {
    P.Log(std::string("Error: ") + error->message);
    g_error_free(error);
    return false;
  }
  if (!cur_pipeline) return false;
  sink = gst_bin_get_by_name(reinterpret_cast<GstBin*>(cur_pipeline), "mysink");
  if (!IsAppSink(sink)) return false;
  if (GstElement* feed =
          feeds ? gst_bin_get_by_name(reinterpret_cast<GstBin*>(cur_pipeline), kFeedName)
                : nullptr) {
    FFeed = std::make_unique<THttpFeed>(feed, HttpSource());
    gst_object_unref(feed);
  }
  if (GstElement* decoder =
          gst_bin_get_by_name(reinterpret_cast<GstBin*>(cur_pipeline), kDecoderName)) {
    BoundPictureSize(decoder);
    gst_object_unref(decoder);
  }
  if (GstElement* parts =
          gst_bin_get_by_name(reinterpret_cast<GstBin*>(cur_pipeline), kPartsName)) {
    BoundParts(parts);
    gst_object_unref(parts);
  }
  ConnectAppSink(sink);
  g_object_set(sink, "drop", FALSE, nullptr);
  return true;
}

// What enters the demuxer is counted, and what leaves it clears the count. Beyond the bound the
// bytes are dropped, and the player's thread gives the connection up. A part that leaves it is
// passed on only when it is a whole picture.
void TZVMGstreamer::TPipeline::BoundParts(_GstElement* demuxer) {
  constexpr auto kBuffers = GST_PAD_PROBE_TYPE_BUFFER;
  GstPad* input = gst_element_get_static_pad(demuxer, "sink");
  if (!input) return;
  gst_pad_add_probe(
      input, kBuffers,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto& player = *static_cast<TPipeline*>(data);
        const auto size =
            static_cast<int64_t>(gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info)));
        if ((player.FPartBytes += size) <= kLargestPart) return GST_PAD_PROBE_OK;
        if (!player.FIsPartTooLarge.exchange(true)) player.WakeBus();
        return GST_PAD_PROBE_DROP;
      },
      this, nullptr);
  gst_object_unref(input);
  const auto padAdded = [](GstElement*, GstPad* pad, gpointer data) {
    gst_pad_add_probe(
        pad, kBuffers,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
          static_cast<TPipeline*>(data)->FPartBytes = 0;
          return IsWholePicture(GST_PAD_PROBE_INFO_BUFFER(info)) ? GST_PAD_PROBE_OK
                                                                 : GST_PAD_PROBE_DROP;
        },
        data, nullptr);
  };
  g_signal_connect_data(demuxer, "pad-added", G_CALLBACK(+padAdded), this, nullptr,
                        GConnectFlags(0));
}

// A few forged header bytes (a JPEG frame header, an H.264 SPS) can claim a picture of gigabytes,
// for which the decoder would allocate every frame that it keeps. The parser before it tells the
// size in its caps; while they claim more than the network limit, they and the bytes after them are
// dropped.
void TZVMGstreamer::TPipeline::BoundPictureSize(_GstElement* decoder) {
  GstPad* input = gst_element_get_static_pad(decoder, "sink");
  if (!input) return;
  gst_pad_add_probe(
      input, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto& player = *static_cast<TPipeline*>(data);
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
          return player.FIsRefusingSize ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        auto* event = static_cast<GstEvent*>(info->data);
        if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
        const int width = structure ? IntField(structure, "width") : 0;
        const int height = structure ? IntField(structure, "height") : 0;
        const bool refused = int64_t{width} * height > kMaxUntrustedPixels;
        if (refused && !player.FIsRefusingSize) {
          CallAndReport([&] {
            player.P.Log("Refused pictures of " + std::to_string(width) + "x" +
                         std::to_string(height) + ", beyond the limit");
          });
        }
        player.FIsRefusingSize = refused;
        return refused ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
      },
      this, nullptr);
  gst_object_unref(input);
}

// rtspsrc reads a session description of any length and sets up every stream in it, so a camera
// could make it hold gigabytes, or thousands of streams that take seconds to tear down. The
// library's own client, which reads at most 64 kB, asks first. A camera that it cannot reach is
// left to rtspsrc, which reports that as it does.
bool TZVMGstreamer::TPipeline::IsDescriptionBounded() {
  std::string scheme, host, path, user = P.UserName.Get(), password = P.UserPassword.Get(), port;
  if (P.FSourcePort != 0) port = std::to_string(P.FSourcePort);
  ParseURL(P.SourceName(), scheme, host, path, user, password, port);
  const TInetHandle inet(InternetOpen("", "", &FStopping));
  SetInetTimeOut(inet, zvtMedium);
  const uint16_t portNumber = static_cast<uint16_t>(ParseInt64(port).value_or(kDefaultRTSPPort));
  if (!RtspInternetConnect(inet, host, portNumber, path, PercentDecode(user),
                           PercentDecode(password)) ||
      !SendRTSPCmd(inet, "OPTIONS") || !SendRTSPCmd(inet, "DESCRIBE")) {
    return true;
  }
  const int64_t announced =
      ParseInt64(GetHeaderValue(GetReplyHeader(inet), "Content-Length")).value_or(0);
  return announced <= kLongestDescription && std::ssize(GetRTSPChannels(inet)) <= kMostStreams;
}

std::string TZVMGstreamer::TPipeline::ShownLocation() const {
  std::string scheme, host, path, ignored, port;
  if (P.FSourcePort != 0) port = std::to_string(P.FSourcePort);
  ParseURL(P.SourceName(), scheme, host, path, ignored, ignored, port);
  return scheme + host + (port.empty() ? "" : ":" + port) + path.substr(0, path.find('?'));
}

// After an error or the end of a network stream, on the player's thread.
bool TZVMGstreamer::TPipeline::IsNetworkSource() const {
  return P.FSourceDevice == zvgdsHTTP || P.FSourceDevice == zvgdsMJPEG ||
         P.FSourceDevice == zvgdsRTSP;
}

bool TZVMGstreamer::TPipeline::ReconnectsAfter(const char* what) {
  if (!P.Reconnects || !IsNetworkSource() || P.Terminated() || FRequest == StopRequest) {
    return false;
  }
  FFailedConnections = FHasShownPicture ? 0 : FFailedConnections + 1;
  if (FFailedConnections >= kMostFailedConnections) return false;
  P.Log(std::string("Reconnecting after ") + what);
  FReconnect = true;
  return true;
}

void TZVMGstreamer::TPipeline::ConnectAppSink(_GstElement* appSink) {
  GstAppSinkCallbacks callbacks{};
  callbacks.new_preroll = [](GstAppSink* appSink, gpointer player) {
    CallAndReport([&] { static_cast<TPipeline*>(player)->NewPreroll(appSink); });
    return GST_FLOW_OK;
  };
  callbacks.new_sample = [](GstAppSink* appSink, gpointer player) {
    CallAndReport([&] { static_cast<TPipeline*>(player)->NewSample(appSink); });
    return GST_FLOW_OK;
  };
  gst_app_sink_set_callbacks(reinterpret_cast<GstAppSink*>(appSink), &callbacks, this, nullptr);
  // A network camera sets the pace, and the decoder's latency is no reason to hold its pictures
  // back against the clock: each is handed on as soon as it is decoded.
  if (P.FSourceDevice == zvgdsRTSP || P.FSourceDevice == zvgdsUDP)
    g_object_set(appSink, "sync", FALSE, nullptr);
  // The converter is asked for pictures laid out as the pixel pool's, which a frame can then show
  // without a copy of its own.
  if (GstPad* input = gst_element_get_static_pad(appSink, "sink")) {
    gst_pad_add_probe(
        input, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer) {
          if (GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
              GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION) {
            GstAllocationParams params{};
            params.align = kLentAlignment - 1;
            params.padding = kLentSpare;
            gst_query_add_allocation_param(query, nullptr, &params);
          }
          return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_object_unref(input);
  }
}

// Woken at once by a message, and by a request through WakeBus.
void TZVMGstreamer::TPipeline::PollBus() {
  constexpr GstClockTime kLongestWait = GST_SECOND;
  while (!P.Terminated() && P.State != 1) {
    TRequest request = FRequest;
    if (request == StopRequest || FReconnect) return;
    if (FIsPartTooLarge && !ReconnectsAfter("a part beyond the bound")) {
      P.ChangeState(zvgsError, GST_STREAM_ERROR_DEMUX);
      return;
    }
    if (FReconnect) return;
    if (IsNetworkSource() && !FIsHeld && TickCount() - FLastPictureTick > kLongestQuietMs &&
        !ReconnectsAfter("no picture came")) {
      P.ChangeState(zvgsError, GST_RESOURCE_ERROR_READ);
      StopAndWaitFor(false);
      return;
    }
    if (FReconnect) return;
    if (request == PlayRequest) FRequest.compare_exchange_strong(request, None);  // it plays
    GstMessage* message = gst_bus_timed_pop(OwnBus(), kLongestWait);
    if (!message) continue;
    BusCall(message);
    Unref(message);
  }
}

void TZVMGstreamer::TPipeline::BusCall(void* data) {
  auto* message = static_cast<GstMessage*>(data);
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
      P.Log("loop quit");
      if (ReconnectsAfter("the end of the stream")) return;
      P.ChangeState(zvgsStopping);
      StopAndWaitFor(false);
      return;
    case GST_MESSAGE_ERROR: {
      GError* error = nullptr;
      gchar* debug = nullptr;
      gst_message_parse_error(message, &error, &debug);
      if (error) {
        const int code = error->code;
        const std::string text =
            std::string("Error: ") + error->message + " (" + ShownLocation() + Reason(debug) + ")";
        DebugText("engines", "GStreamer: " + text);
        FReAuthentication = error->domain == gst_resource_error_quark() &&
                            code == GST_RESOURCE_ERROR_NOT_AUTHORIZED;
        P.Log(text);
        // A reply that is one picture is no multipart stream: the next connection reads it as a
        // picture, and each after it, as the camera's own reader does.
        if (error->domain == gst_stream_error_quark() && code == GST_STREAM_ERROR_DEMUX &&
            P.SourceVideoFormat.Get().VideoType == zvgfJPEG && !FHasShownPicture &&
            !FIsOnePicturePerReply) {
          FIsOnePicturePerReply = true;
        }
        if (!FReAuthentication && ReconnectsAfter(error->message)) {
          g_error_free(error);
          g_free(debug);
          return;
        }
        P.OnError(&P, code, text);
        g_error_free(error);
        // A refused login is asked again, and the stream ends only when no login is left.
        if (!FReAuthentication) P.ChangeState(zvgsError, code);
      } else {
        P.ChangeState(zvgsError, kGstUnknownError);
      }
      g_free(debug);
      StopAndWaitFor(false);
      return;
    }
    case GST_MESSAGE_STATE_CHANGED: {
      GstState oldState, newState, pending;
      gst_message_parse_state_changed(message, &oldState, &newState, &pending);
      P.Log(std::string("State: ") + gst_element_state_get_name(oldState) + " - " +
            gst_element_state_get_name(newState));
      // Every element reports its own; only the pipeline's is the stream's.
      if (GST_MESSAGE_SRC(message) != reinterpret_cast<GstObject*>(cur_pipeline)) return;
      if (newState == GST_STATE_PAUSED) P.ChangeState(zvgsPause);
      if (newState == GST_STATE_PLAYING) {
        if (FIsHeld.exchange(false)) FLastPictureTick = TickCount();
        P.ChangeState(zvgsPlaying);
      }
      return;
    }
    default: {
      const GstStructure* structure = gst_message_get_structure(message);
      if (structure && gst_structure_get_name(structure) == std::string_view(kWakeMessage)) return;
      std::string text = gst_message_type_get_name(GST_MESSAGE_TYPE(message));
      if (structure) text += " - " + StructureText(structure);
      P.Log(text);
    }
  }
}

void TZVMGstreamer::ChangeState(TZVGState state, int errorCode) {
  if (state == FState) return;
  FState = state;
  // The handler of the change reads the status of this end.
  if (state == zvgsStopping || state == zvgsError) FErrorCode = state == zvgsError ? errorCode : 0;
  OnChangeState(this, state);
  switch (state) {
    case zvgsPlaying:
      if (!FHasStarted.exchange(true) && OnStartVideoStream)
        RaiseOnMainThread([this] { OnStartVideoStream(ZVCameraEventSender); });
      break;
    case zvgsStopping:
    case zvgsError:
      if (OnEndVideoStream)
        RaiseOnMainThread([this] { OnEndVideoStream(ZVCameraEventSender, FErrorCode); });
      break;
    default:
      break;
  }
}

bool TZVMGstreamer::TPipeline::StopPipeline() {
  const bool wasPlaying = P.IsPlaying();
  if (FFeed) FFeed->Stop();
  FinishFile();
  if (IsAppSink(sink)) {
    GstAppSinkCallbacks none{};
    gst_app_sink_set_callbacks(reinterpret_cast<GstAppSink*>(sink), &none, nullptr, nullptr);
  }
  if (IsAppSrc(videosrc)) {
    GstAppSrcCallbacks none{};
    gst_app_src_set_callbacks(reinterpret_cast<GstAppSrc*>(videosrc), &none, nullptr, nullptr);
  }
  {
    const TLockGuard lock(FBusMutex);
    if (FBus) {
      gst_bus_set_sync_handler(FBus, nullptr, nullptr, nullptr);
      gst_object_unref(std::exchange(FBus, nullptr));
    }
  }
  if (cur_pipeline) gst_element_set_state(cur_pipeline, GST_STATE_NULL);
  FFeed.reset();
  for (GstElement** element : {&sink, &cur_pipeline}) {
    if (*element) gst_object_unref(std::exchange(*element, nullptr));
  }
  videosrc = videoscale = encode = encode2 = app_sdp = demux_sdp = jit_buf = nullptr;
  P.State = 1;
  P.IsPlay = false;
  WakeWaiters();
  return wasPlaying;
}

bool TZVMGstreamer::TPipeline::Pause() {
  const bool playing = P.IsPlaying();
  if (playing && cur_pipeline) {
    FIsHeld = true;
    gst_element_set_state(cur_pipeline, GST_STATE_PAUSED);
  }
  return playing;
}

// --- Logins

bool TZVMGstreamer::TPipeline::Reauthenticate() {
  FReAuthentication = false;
  ++FAuthCount;
  const std::string shownURL = DeleteUserFromURL(P.SourceName());
  if (FAuthCount >= FAuthMaxCount || !P.OnLogin) {
    P.OnLoginFailed(P.ZVCameraEventSender, shownURL);
    return false;
  }
  FLoginResult = false;
  P.RaiseOnMainThread([this] { GetLogin(); });
  if (!FLoginResult) return false;
  // What was given now goes before a login in the address.
  P.FSourceName.Set(shownURL);
  return true;
}

void TZVMGstreamer::TPipeline::GetLogin() {
  std::string user = P.UserName.Get(), password = P.UserPassword.Get();
  FLoginResult = false;
  P.OnLogin(P.FOwner, DeleteUserFromURL(P.SourceName()), user, password, FLoginResult);
  P.UserName = user;
  P.UserPassword = password;
}

// --- Frames, on GStreamer's streaming threads

namespace {

// A sample's buffer, mapped for reading, for as long as a frame shows its pixels. A frame may
// outlive the binding's entries, so the two functions that let go are kept; GStreamer's code stays
// loaded.
struct TMappedSample {
  TMappedSample(GstSample* sample, GstBuffer* buffer, const GstMapInfo& map)
      : Sample(GST_SAMPLE_CAST(gst_mini_object_ref(GST_MINI_OBJECT_CAST(sample)))),
        Buffer(buffer),
        Map(map) {}
  TMappedSample(const TMappedSample&) = delete;
  TMappedSample& operator=(const TMappedSample&) = delete;
  ~TMappedSample() {
    Unmap(Buffer, &Map);
    Release(GST_MINI_OBJECT_CAST(Sample));
  }

  GstSample* Sample;
  GstBuffer* Buffer;
  GstMapInfo Map;
  decltype(gst::gst_buffer_unmap) Unmap = gst::gst_buffer_unmap;
  decltype(gst::gst_mini_object_unref) Release = gst::gst_mini_object_unref;
};

// The converter's picture as the frame's own pixels, which saves a copy of every frame: 32-bit
// BGR, whose rows have no padding, in memory laid out as the pixel pool's. Otherwise nothing, and
// the frame copies it.
std::optional<TPixelBuffer> Lend(std::unique_ptr<TMappedSample>& mapped, int bitsPerPixel,
                                 int width, int height, bool isRGB) {
  const GstMapInfo& map = mapped->Map;
  const size_t count = static_cast<size_t>(width) * height;
  if (bitsPerPixel != 32 || isRGB || !TZVMBitmap::IsValidSize(width, height) ||
      map.size < count * 4 || map.maxsize < count * 4 + kLentSpare ||
      reinterpret_cast<uintptr_t>(map.data) % kLentAlignment != 0) {
    return std::nullopt;
  }
  return TPixelBuffer::Lend(
      {reinterpret_cast<uint32_t*>(map.data), count},
      [](void* sample) { delete static_cast<TMappedSample*>(sample); }, mapped.release());
}

}  // namespace

void TZVMGstreamer::TPipeline::NewPreroll(_GstAppSink* appSink) {
  GstSample* sample = gst_app_sink_pull_preroll(appSink);
  if (!sample) return;
  if (GstCaps* caps = gst_sample_get_caps(sample)) {
    for (guint i = 0; i < gst_caps_get_size(caps); ++i)
      P.Log(StructureText(gst_caps_get_structure(caps, i)));
  }
  Unref(sample);
}

void TZVMGstreamer::TPipeline::NewSample(_GstAppSink* appSink) {
  GstSample* sample = gst_app_sink_pull_sample(appSink);
  if (!sample) return;
  FHasShownPicture = true;
  FLastPictureTick = TickCount();
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  const uint64_t pts = GST_BUFFER_PTS(buffer);
  const int threshold = P.DropFrameDelayThreshold;
  const bool isTimed = pts != GST_CLOCK_TIME_NONE && lastduration != GST_CLOCK_TIME_NONE;
  const bool deliver =
      !isTimed || lastduration == 0 || threshold <= 100 ||
      static_cast<int64_t>(pts - lastpts) < static_cast<int64_t>(lastduration * threshold / 100);
  if (deliver) {
    // The sample's caps are borrowed.
    const GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    const int width = IntField(caps, "width"), height = IntField(caps, "height");
    int bpp = IntField(caps, "bpp"), depth = IntField(caps, "depth");
    bool hasMasks =
        bpp == 8 || (IntField(caps, "red_mask") != 0 && IntField(caps, "green_mask") != 0 &&
                     IntField(caps, "blue_mask") != 0);
    bool isRGB = false;
    // Caps of 1.x name the layout only by its format.
    if (const TRawLayout* layout = FindRawLayout(gst_structure_get_string(caps, "format"));
        bpp == 0 && layout) {
      bpp = layout->BitsPerPixel;
      depth = 24;
      hasMasks = true;
      isRGB = layout->IsRGB;
    }
    GstMapInfo map;
    if (width > 0 && height > 0 && bpp > 0 && depth > 0 && hasMasks &&
        gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      auto mapped = std::make_unique<TMappedSample>(sample, buffer, map);
      std::optional<TPixelBuffer> lent = Lend(mapped, bpp, width, height, isRGB);
      P.DeliverFrame({map.data, map.size}, bpp, width, height, isRGB, lent ? &*lent : nullptr);
    }
  }
  lastpts = pts;
  lastduration = GST_BUFFER_DURATION(buffer);
  Unref(sample);
}

void TZVMGstreamer::DeliverFrame(TByteView data, int bitsPerPixel, int width, int height,
                                 bool isRGB, TPixelBuffer* lent) {
  OnNewData(this, data, width, height);
  if (FDestDevice == zvgddMemory) return;
  // GStreamer pads each row to four bytes.
  const size_t stride = (static_cast<size_t>(width) * bitsPerPixel / 8 + 3) & ~size_t{3};
  if (data.size() < stride * height) return;
  if (UseZVCameraBuffer) {
    OnNewImageData(this, data.first(stride * height), bitsPerPixel, width, height);
    return;
  }
  TZVMBitmap& acapture = FPipeline->acapture;
  if (!OnNewImage) return;
  if (lent) {
    acapture.Adopt(width, height, std::move(*lent));
  } else if (!acapture.AssignFromDIB(bitsPerPixel, width, height, data, false, isRGB)) {
    return;
  }
  if (SynchronizeNewImage) {
    RaiseOnMainThread([this] { OnNewImage(this, FPipeline->acapture); });
  } else {
    OnNewImage(this, acapture);
  }
}

// --- The launch text

// A login in the address goes before UserName and UserPassword.
TZVMGstreamer::TSourceAddress TZVMGstreamer::SourceAddress() const {
  const std::string sourceName = SourceName();
  TSourceAddress address;
  std::string ignored;
  if (FSourcePort != 0) address.Port = std::to_string(FSourcePort);
  ParseURL(sourceName, address.Scheme, address.Host, address.Path, ignored, ignored, address.Port);
  address.User = UserName.Get();
  address.Password = UserPassword.Get();
  if (std::string urlUser, urlPassword; ExtractUserFromURL(sourceName, urlUser, urlPassword),
                                        !urlUser.empty() || !urlPassword.empty()) {
    address.User = PercentDecode(urlUser);
    address.Password = PercentDecode(urlPassword);
  }
  return address;
}

THttpFeed::TSource TZVMGstreamer::TPipeline::HttpSource() const {
  const TSourceAddress address = P.SourceAddress();
  THttpFeed::TSource source{.Host = address.Host,
                            .Path = address.Path.empty() ? "/" : address.Path,
                            .UserName = address.User,
                            .Password = address.Password,
                            .UserAgent = P.UserAgent()};
  source.Port = static_cast<uint16_t>(ParseInt64(address.Port).value_or(80));
  if (const std::string proxy = P.ProxyHost.Get(); P.ProxyMode != zvmNoProxy && !proxy.empty()) {
    source.Proxy = proxy + (P.ProxyPort != 0 ? ":" + std::to_string(P.ProxyPort) : "");
    source.ProxyUserName = P.ProxyUsername.Get();
    source.ProxyPassword = P.ProxyPassword.Get();
  }
  return source;
}

std::string TZVMGstreamer::BuildLaunchString() {
  const std::string launch = LaunchString.Get();
  std::string text = launch;
  if (text.empty()) {
    text = BuildSourceElement();  // first, since the address may change the source device
    text += " ! " + BuildDecoderElements();
  }
  if (const std::string middle = LaunchStringMiddle.Get(); !middle.empty()) text += " " + middle;
  text += " ! videoconvert ! " + BuildVideoScaleElement() + " ! " + BuildCapsFilter();
  if (UseQueue) text += " ! queue2";
  return text + " ! appsink name=mysink";
}

std::string TZVMGstreamer::BuildSourceElement() {
  const TSourceAddress address = SourceAddress();
  const auto& [scheme, host, path, port, user, password] = address;
  const std::string lowerScheme = LowerCase(scheme);
  if (lowerScheme == "rtsp://") FSourceDevice = zvgdsRTSP;
  if (lowerScheme == "udp://") FSourceDevice = zvgdsUDP;
  if (lowerScheme == "http://") FSourceDevice = zvgdsHTTP;
  const std::string location = scheme + host + (port.empty() ? "" : ":" + port) + path;

  std::string text;
  switch (FSourceDevice) {
    case zvgdsRTSP:
      text = "rtspsrc location=" + Quoted(location);
      if (UDPBufferSize != kDefaultUDPBufferSize)
        text += " udp-buffer-size=" + std::to_string(UDPBufferSize);
      if (Latency != kDefaultLatency) text += " latency=" + std::to_string(Latency);
      break;
    case zvgdsUDP:
      text = "udpsrc ";
      text += SameText(location, "udp://:" + port) ? "port=" + port : "uri=" + Quoted(location);
      text += " caps=application/x-rtp,encoding-name=";
      text += SourceVideoFormat.Get().VideoType == zvgfJPEG ? "JPEG" : "H264,payload=96";
      return text;
    default:
      text = "souphttpsrc location=" + Quoted(location);
  }
  if (!user.empty()) text += " user-id=" + Quoted(user);
  if (!password.empty()) text += " user-pw=" + Quoted(password);
  if (const std::string proxy = ProxyHost.Get(); ProxyMode != zvmNoProxy && !proxy.empty()) {
    text += " proxy=" + Quoted(proxy + (ProxyPort != 0 ? ":" + std::to_string(ProxyPort) : ""));
    if (const std::string id = ProxyUsername.Get(); !id.empty()) text += " proxy-id=" + Quoted(id);
    if (const std::string pw = ProxyPassword.Get(); !pw.empty()) text += " proxy-pw=" + Quoted(pw);
  }
  return text;
}

std::string TZVMGstreamer::BuildDecoderElements() const {
  const bool isRtp = FSourceDevice == zvgdsRTSP || FSourceDevice == zvgdsUDP;
  switch (SourceVideoFormat.Get().VideoType) {
    case zvgfJPEG:
      if (isRtp) return "rtpjpegdepay ! jpegparse ! jpegdec";
      if (FPipeline->FIsOnePicturePerReply) return "jpegparse ! jpegdec";
      return std::string("multipartdemux name=") + kPartsName + " ! jpegparse ! jpegdec";
    case zvgfH264:
      return isRtp ? "rtph264depay ! h264parse ! avdec_h264" : "h264parse ! avdec_h264";
    case zvgfAVI_H264:
      return "avidemux ! h264parse ! avdec_h264";
    case zvgfAVI_MPEG:
      return "avidemux ! avdec_mpeg4";
    case zvgfMP4_MPEG:
      return "qtdemux ! avdec_mpeg4";
    case zvgfMP4_H264:
      return "qtdemux ! h264parse ! avdec_h264";
    default:
      return "";
  }
}

std::string TZVMGstreamer::BuildVideoScaleElement() const {
  std::string text = "videoscale ";
  if (!UseVideoScale) return text;
  std::vector<std::string> parts;
  if (!AddBorders) parts.push_back("add-borders=0");
  if (Dither && Method == zvgvfLanzos) parts.push_back("dither=1");
  if (Differs(Sharpen, 0)) parts.push_back("sharpen=" + RealText(Sharpen));
  if (Differs(Sharpness, 1)) parts.push_back("sharpness=" + RealText(Sharpness));
  if (Method != zvgvfBilinear) parts.push_back("method=" + std::to_string(int(Method.load())));
  if (Differs(Envelope, 2)) parts.push_back("envelope=" + RealText(Envelope));
  for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : " ") + parts[i];
  return text;
}

std::string TZVMGstreamer::BuildCapsFilter() const {
  // Frames are taken as the frame bitmap holds them, which saves a pass over every pixel, unless
  // the host's own part of the text asks for 24 bits.
  const bool wantsBGR = AsksForBGR(LaunchString.Get()) || AsksForBGR(LaunchStringMiddle.Get());
  std::string text =
      wantsBGR ? "capsfilter caps=video/x-raw,format=BGR,depth=24,bpp=24,red_mask=16711680,"
                 "green_mask=65280,blue_mask=255"
               : "capsfilter caps=video/x-raw,format=BGRx";
  const TZVGVideoFormat format = SourceVideoFormat.Get();
  if (UseVideoScale && format.FrameWidth > 0 && format.FrameHeight > 0) {
    text += ",width=" + std::to_string(format.FrameWidth) +
            ",height=" + std::to_string(format.FrameHeight);
  }
  return text;
}

// --- Settings

void TZVMGstreamer::Restart(const std::function<void()>& change) {
  const bool wasPlaying = IsPlaying() && StopAndWaitFor(true);
  change();
  if (wasPlaying) PlayVideoStream();
}

void TZVMGstreamer::SetSourceDevice(TZVGSourceDevice value) {
  if (value != FSourceDevice) Restart([&] { FSourceDevice = value; });
}

void TZVMGstreamer::SetDestDevice(TZVGDestDevice value) {
  if (value != FDestDevice) Restart([&] { FDestDevice = value; });
}

void TZVMGstreamer::SetDestFile(const std::string& value) {
  if (value != FDestFile.Get()) Restart([&] { FDestFile = value; });
}

void TZVMGstreamer::SetDestProtocol(TZVGProtocol value) {
  if (value != FDestProtocol) Restart([&] { FDestProtocol = value; });
}

void TZVMGstreamer::SetDestHost(const std::string& value) {
  Restart([&] { FDestHost = value; });
}

void TZVMGstreamer::SetDestPort(uint16_t value) {
  Restart([&] { FDestPort = value; });
}

void TZVMGstreamer::SetSourcePort(uint16_t value) {
  Restart([&] { FSourcePort = value; });
}

void TZVMGstreamer::SetSourceName(const std::string& value) {
  const TZVGSourceDevice source = FSourceDevice;
  if (source == zvgdsRTSP || source == zvgdsMJPEG || source == zvgdsFile || source == zvgdsHTTP) {
    Restart([&] { FSourceName = value; });
  } else {
    FSourceName = value;
  }
}

void TZVMGstreamer::SetDeviceName(const std::string& value) {
  if (FSourceDevice == zvgdsDeviceName) return Restart([&] { FDeviceName = value; });
  FDeviceName = value;
}

void TZVMGstreamer::SetDeviceIndex(uint16_t value) {
  if (FSourceDevice == zvgdsWebCam) return Restart([&] { FDeviceIndex = value; });
  FDeviceIndex = value;
}

void TZVMGstreamer::SetUserAgent(const std::string& value) {
  if (FSourceDevice == zvgdsHTTP) return Restart([&] { FUserAgent = value; });
  FUserAgent = value;
}

// The window is the sink's from its start.
void TZVMGstreamer::SetControlDest(TWindowHandle value) {
  if (value == FControlDest) return;
  // A running pipeline keeps going: its window sink takes the new window between a pause and a
  // play.
  const bool wasPlaying = Pause();
  FControlDest = value;
  if (!wasPlaying || !FPipeline->cur_pipeline) return;
  FPipeline->HandWindowToSink();
  gst_element_set_state(FPipeline->cur_pipeline, GST_STATE_PLAYING);
}

void TZVMGstreamer::SetFramePerSec(double value) {
  Restart([&] {
    SourceVideoFormat.With([&](TZVGVideoFormat& format) {
      format.framerate = {RoundHalfEven<int>(value), 1};
    });
  });
}

bool TZVMGstreamer::SetFlipHorizontallyFlipVertically(bool horizontally, bool vertically) {
  FFlip = (horizontally ? 1 : 0) | (vertically ? 2 : 0);
  return true;
}

}  // namespace vidpack
