#include <vidpack/engines/MZVFileGraph.h>
#include <vidpack/engines/Mzvgstreamer.h>
#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/engines/MzvgstreamerEntries.inc>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace vidpack {

using namespace gst;

namespace {

constexpr const char* kInterruptName = "vidpack-interrupt";
constexpr const char* kStreamsEndedName = "vidpack-streams-ended";

// Hundredths of a decibel to a factor: -10000 is silence.
double GainOf(int volume) {
  return volume <= TZVFileGraph::kSilence ? 0.0 : std::pow(10.0, volume / 2000.0);
}

int VolumeOf(double gain) {
  if (gain <= 0) return TZVFileGraph::kSilence;
  return std::clamp(int(RoundHalfEven(2000.0 * std::log10(gain))), TZVFileGraph::kSilence, 0);
}

// The sound server answers: a sound sink that cannot reach it fails its first state change.
bool HasSoundServer() {
  GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
  if (!sink) return false;
  gst_object_ref_sink(sink);
  const bool reached = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
  gst_element_set_state(sink, GST_STATE_NULL);
  gst_object_unref(sink);
  return reached;
}

// Seconds of a time query (the duration or the position); -1 when unknown.
double QuerySeconds(GstElement* pipeline, decltype(gst_element_query_duration) query) {
  gint64 time = 0;
  if (!pipeline || !query(pipeline, GST_FORMAT_TIME, &time) || time < 0) return -1.0;
  return double(time) / GST_SECOND;
}

}  // namespace

struct TZVFileGraph::TCore {
  struct TSoundStream {
    GstElement* Volume;
    GstElement* Panorama;
  };

  // What one sink has seen: the end of its stream, since the last flush.
  struct TSinkEnd {
    explicit TSinkEnd(TCore* core) : Core(core) {}
    TCore* Core;
    std::atomic<bool> AtEnd = false;
  };

  struct TUnref {
    void operator()(GstElement* element) const { gst_object_unref(element); }
  };
  using TPipelineRef = std::unique_ptr<GstElement, TUnref>;

  // The work of the graph's calls of the same names.
  bool Open(const std::string& fileName, TFrameHandler onFrame, int timeoutMs);
  bool Run();
  void Stop();
  TWaitResult Wait(int timeoutMs);
  void Interrupt();
  void Close();
  double Duration() const;
  double Position() const;
  void SetPosition(double seconds);
  double Rate() const;
  void SetRate(double rate);
  int SoundStreamCount() const;
  int StreamVolume(int index) const;
  void SetStreamVolume(int index, int volume);
  int Balance() const;
  void SetBalance(int balance);

  // A reference of its own, so that no call into GStreamer holds FMutex: the streaming threads
  // take it while a seek or a state change waits for them.
  TPipelineRef Pipeline() const;
  bool Seek(double rate, int64_t positionNs);

  // --- GStreamer's streaming threads
  static void PadAdded(GstElement* decoder, GstPad* pad, gpointer core);
  void LinkPad(GstPad* pad);
  bool LinkVideo(GstElement* pipeline, GstPad* pad);
  void LinkSound(GstElement* pipeline, GstPad* pad);
  void WatchEnd(GstElement* sink);
  static GstPadProbeReturn SinkEvent(GstPad* pad, GstPadProbeInfo* info, gpointer sinkEnd);
  void NewSample(GstAppSink* appSink);

  mutable TMutex FMutex;  // the pipeline's pointers and the streams
  GstElement* FPipeline VIDPACK_GUARDED_BY(FMutex) = nullptr;
  GstBus* FBus VIDPACK_GUARDED_BY(FMutex) = nullptr;
  std::vector<TSoundStream> FStreams VIDPACK_GUARDED_BY(FMutex);
  std::vector<std::unique_ptr<TSinkEnd>> FSinkEnds VIDPACK_GUARDED_BY(FMutex);
  std::atomic<int> FSinksAtEnd = 0;
  std::atomic<int> FBalance = 0;

  TFrameHandler FOnFrame;
  TZVMBitmap FFrame;                    // streaming thread
  std::atomic<bool> FHasVideo = false;  // a video stream is linked
  std::atomic<bool> FHasServer = true;
  std::atomic<bool> FOpen = false;
  std::atomic<bool> FRunning = false;
  std::atomic<double> FRate = 1.0;
  std::atomic<int> FWidth = 0, FHeight = 0;
};

TZVFileGraph::TZVFileGraph() : FCore(std::make_unique<TCore>()) {}

TZVFileGraph::~TZVFileGraph() { Close(); }

bool TZVFileGraph::IsSupported() { return IsSupportedGStreamer(); }

bool TZVFileGraph::Open(const std::string& fileName, TFrameHandler onFrame, int timeoutMs) {
  return FCore->Open(fileName, std::move(onFrame), timeoutMs);
}
bool TZVFileGraph::Run() { return FCore->Run(); }
void TZVFileGraph::Stop() { FCore->Stop(); }
bool TZVFileGraph::IsRunning() const { return FCore->FRunning; }
TZVFileGraph::TWaitResult TZVFileGraph::Wait(int timeoutMs) { return FCore->Wait(timeoutMs); }
void TZVFileGraph::Interrupt() { FCore->Interrupt(); }
void TZVFileGraph::Close() { FCore->Close(); }
bool TZVFileGraph::IsOpen() const { return FCore->FOpen; }
double TZVFileGraph::Duration() const { return FCore->Duration(); }
double TZVFileGraph::Position() const { return FCore->Position(); }
void TZVFileGraph::SetPosition(double seconds) { FCore->SetPosition(seconds); }
double TZVFileGraph::Rate() const { return FCore->Rate(); }
void TZVFileGraph::SetRate(double rate) { FCore->SetRate(rate); }
int TZVFileGraph::Width() const { return FCore->FWidth; }
int TZVFileGraph::Height() const { return FCore->FHeight; }
int TZVFileGraph::SoundStreamCount() const { return FCore->SoundStreamCount(); }
int TZVFileGraph::StreamVolume(int index) const { return FCore->StreamVolume(index); }
void TZVFileGraph::SetStreamVolume(int index, int volume) { FCore->SetStreamVolume(index, volume); }
int TZVFileGraph::Balance() const { return FCore->Balance(); }
void TZVFileGraph::SetBalance(int balance) { FCore->SetBalance(balance); }

bool TZVFileGraph::TCore::Open(const std::string& fileName, TFrameHandler onFrame, int timeoutMs) {
  Close();
  if (!IsSupportedGStreamer()) return false;
  FOnFrame = std::move(onFrame);
  FRate = 1.0;
  FWidth = FHeight = 0;
  FHasServer = HasSoundServer();
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* source = gst_element_factory_make("filesrc", nullptr);
  GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
  if (!pipeline || !source || !decoder) {
    for (GstElement* element : {source, decoder, pipeline}) {
      if (element) gst_object_unref(gst_object_ref_sink(element));
    }
    return false;
  }
  gst_bin_add(reinterpret_cast<GstBin*>(pipeline), source);
  gst_bin_add(reinterpret_cast<GstBin*>(pipeline), decoder);
  // A property, not launch text: any name is only a name.
  g_object_set(source, "location", fileName.c_str(), nullptr);
  g_signal_connect_data(decoder, "pad-added", G_CALLBACK(&TCore::PadAdded), this, nullptr,
                        GConnectFlags(0));
  {
    const TLockGuard lock(FMutex);
    FPipeline = pipeline;
    FBus = gst_pipeline_get_bus(reinterpret_cast<GstPipeline*>(pipeline));
    FHasVideo = false;
    FStreams.clear();
    FSinkEnds.clear();
    FSinksAtEnd = 0;
  }
  if (!gst_element_link(source, decoder)) {
    Close();
    return false;
  }
  GstState state = GST_STATE_NULL;
  const GstStateChangeReturn result = gst_element_set_state(pipeline, GST_STATE_PAUSED);
  const GstStateChangeReturn prerolled =
      result == GST_STATE_CHANGE_FAILURE
          ? result
          : gst_element_get_state(pipeline, &state, nullptr, GstClockTime(timeoutMs) * GST_MSECOND);
  const bool hasMedia = [&] {
    const TLockGuard lock(FMutex);
    return FHasVideo || !FStreams.empty();
  }();
  if (prerolled != GST_STATE_CHANGE_SUCCESS || state != GST_STATE_PAUSED || !hasMedia) {
    Close();
    return false;
  }
  FOpen = true;
  return true;
}

void TZVFileGraph::TCore::PadAdded(GstElement* /*decoder*/, GstPad* pad, gpointer core) {
  static_cast<TCore*>(core)->LinkPad(pad);
}

void TZVFileGraph::TCore::LinkPad(GstPad* pad) {
  GstCaps* caps = gst_pad_query_caps(pad, nullptr);
  if (!caps) return;
  const std::string media =
      gst_caps_get_size(caps) > 0 ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
  Unref(caps);
  GstElement* pipeline = nullptr;
  {
    const TLockGuard lock(FMutex);
    pipeline = FPipeline;
  }
  if (!pipeline) return;  // closing
  if (media.starts_with("video/x-raw")) {
    // Only the first video stream is shown.
    if (!FHasVideo.exchange(true) && !LinkVideo(pipeline, pad)) FHasVideo = false;
  } else if (media.starts_with("audio/x-raw")) {
    LinkSound(pipeline, pad);
  }
}

namespace {

// Links the elements after the pad and brings them to the pipeline's state.
bool LinkChain(GstElement* pipeline, GstPad* pad, std::initializer_list<GstElement*> chain) {
  for (GstElement* element : chain) {
    if (!element) {
      for (GstElement* made : chain) {
        if (made) gst_object_unref(gst_object_ref_sink(made));
      }
      return false;
    }
  }
  for (GstElement* element : chain) gst_bin_add(reinterpret_cast<GstBin*>(pipeline), element);
  for (auto it = chain.begin(); it + 1 != chain.end(); ++it) {
    if (!gst_element_link(it[0], it[1])) return false;
  }
  for (GstElement* element : chain) gst_element_sync_state_with_parent(element);
  GstPad* sinkPad = gst_element_get_static_pad(*chain.begin(), "sink");
  const bool linked = sinkPad && gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK;
  if (sinkPad) gst_object_unref(sinkPad);
  return linked;
}

}  // namespace

bool TZVFileGraph::TCore::LinkVideo(GstElement* pipeline, GstPad* pad) {
  GstElement* appSink = gst_element_factory_make("appsink", nullptr);
  if (appSink) {
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    g_object_set(appSink, "caps", caps, "sync", gboolean(TRUE), "max-buffers", guint(2), nullptr);
    Unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* sink, gpointer self) {
      static_cast<TCore*>(self)->NewSample(sink);
      return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(reinterpret_cast<GstAppSink*>(appSink), &callbacks, this, nullptr);
  }
  if (!LinkChain(pipeline, pad,
                 {gst_element_factory_make("queue", nullptr),
                  gst_element_factory_make("videoconvert", nullptr), appSink}))
    return false;
  WatchEnd(appSink);
  return true;
}

// The pipeline tells the end only once every sink has posted it, and a sink that is still
// draining its device, or one that the pipeline counted before a seek, can keep it from ever
// doing so: the play ends once every sink has been handed the end of its stream.
void TZVFileGraph::TCore::WatchEnd(GstElement* sink) {
  GstPad* pad = gst_element_get_static_pad(sink, "sink");
  if (!pad) return;
  TSinkEnd* sinkEnd = nullptr;
  {
    const TLockGuard lock(FMutex);
    sinkEnd = FSinkEnds.emplace_back(std::make_unique<TSinkEnd>(this)).get();
  }
  gst_pad_add_probe(
      pad, GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
      &TCore::SinkEvent, sinkEnd, nullptr);
  gst_object_unref(pad);
}

GstPadProbeReturn TZVFileGraph::TCore::SinkEvent(GstPad* /*pad*/, GstPadProbeInfo* info,
                                                 gpointer data) {
  auto& sinkEnd = *static_cast<TSinkEnd*>(data);
  TCore& graph = *sinkEnd.Core;
  const GstEventType type = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
  if (type == GST_EVENT_FLUSH_STOP) {
    if (sinkEnd.AtEnd.exchange(false)) --graph.FSinksAtEnd;
  } else if (type == GST_EVENT_EOS && !sinkEnd.AtEnd.exchange(true)) {
    const int atEnd = ++graph.FSinksAtEnd;
    const TLockGuard lock(graph.FMutex);
    if (atEnd == int(graph.FSinkEnds.size()) && graph.FBus) {
      gst_bus_post(graph.FBus, gst_message_new_application(
                                   nullptr, gst_structure_new_empty(kStreamsEndedName)));
    }
  }
  return GST_PAD_PROBE_OK;
}

void TZVFileGraph::TCore::LinkSound(GstElement* pipeline, GstPad* pad) {
  GstElement* volume = gst_element_factory_make("volume", nullptr);
  GstElement* panorama = gst_element_factory_make("audiopanorama", nullptr);
  GstElement* sink = gst_element_factory_make(FHasServer ? "pulsesink" : "fakesink", nullptr);
  // Without a server the sound is still paced, so that the file keeps its time.
  if (sink && !FHasServer) g_object_set(sink, "sync", gboolean(TRUE), nullptr);
  // A silenced stream reaches its sink as gap buffers, and a clock of that sink's would run slow
  // and hold the play and its end back while the others play on, or stop it after a seek: every
  // sink follows the system's clock instead.
  if (sink && FHasServer) g_object_set(sink, "provide-clock", gboolean(FALSE), nullptr);
  // The simple method only turns one side down, so that the centre keeps the full volume.
  constexpr gint kSimplePanorama = 1;
  if (panorama) {
    g_object_set(panorama, "method", kSimplePanorama, "panorama", gfloat(FBalance / 10000.0),
                 nullptr);
  }
  if (!LinkChain(pipeline, pad,
                 {gst_element_factory_make("queue", nullptr),
                  gst_element_factory_make("audioconvert", nullptr),
                  gst_element_factory_make("audioresample", nullptr), volume, panorama, sink}))
    return;
  WatchEnd(sink);
  const TLockGuard lock(FMutex);
  FStreams.push_back({volume, panorama});
}

void TZVFileGraph::TCore::NewSample(GstAppSink* appSink) {
  GstSample* sample = gst_app_sink_pull_sample(appSink);
  if (!sample) return;
  int width = 0;
  int height = 0;
  if (GstCaps* caps = gst_sample_get_caps(sample); caps && gst_caps_get_size(caps) > 0) {
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    gst_structure_get_int(structure, "width", &width);
    gst_structure_get_int(structure, "height", &height);
  }
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (width > 0 && height > 0 && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    FWidth = width;
    FHeight = height;
    // Four bytes a pixel, as the frame's own, so that each row is one copy; rows run top-down.
    if (FFrame.AssignFromDIB(32, width, height, {map.data, map.size}, false, false) && FOnFrame)
      FOnFrame(FFrame);
    gst_buffer_unmap(buffer, &map);
  }
  Unref(sample);
}

TZVFileGraph::TCore::TPipelineRef TZVFileGraph::TCore::Pipeline() const {
  const TLockGuard lock(FMutex);
  return TPipelineRef(FPipeline ? static_cast<GstElement*>(gst_object_ref(FPipeline)) : nullptr);
}

bool TZVFileGraph::TCore::Run() {
  const TPipelineRef pipeline = Pipeline();
  // An end that a play before left behind (the pipeline's own beside the sinks').
  {
    const TLockGuard lock(FMutex);
    while (GstMessage* stale =
               FBus ? gst_bus_timed_pop_filtered(
                          FBus, 0, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_APPLICATION))
                    : nullptr)
      Unref(stale);
  }
  FRunning = pipeline &&
             gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  return FRunning;
}

void TZVFileGraph::TCore::Stop() {
  if (const TPipelineRef pipeline = Pipeline())
    gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
  FRunning = false;
}

TZVFileGraph::TWaitResult TZVFileGraph::TCore::Wait(int timeoutMs) {
  GstBus* bus = nullptr;
  {
    const TLockGuard lock(FMutex);
    if (!FBus) return zvfgError;
    bus = static_cast<GstBus*>(gst_object_ref(FBus));
  }
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, GstClockTime(timeoutMs) * GST_MSECOND,
      GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_APPLICATION));
  gst_object_unref(bus);
  if (!message) return zvfgTimeOut;
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  const GstStructure* structure =
      type == GST_MESSAGE_APPLICATION ? gst_message_get_structure(message) : nullptr;
  const bool streamsEnded =
      structure && std::string_view(gst_structure_get_name(structure)) == kStreamsEndedName;
  Unref(message);
  return type == GST_MESSAGE_EOS     ? zvfgEnd
         : type == GST_MESSAGE_ERROR ? zvfgError
         : streamsEnded              ? zvfgStreamsEnded
                                     : zvfgInterrupted;
}

void TZVFileGraph::TCore::Interrupt() {
  const TLockGuard lock(FMutex);
  if (!FBus) return;
  gst_bus_post(FBus, gst_message_new_application(nullptr, gst_structure_new_empty(kInterruptName)));
}

void TZVFileGraph::TCore::Close() {
  GstElement* pipeline = nullptr;
  GstBus* bus = nullptr;
  {
    const TLockGuard lock(FMutex);
    pipeline = std::exchange(FPipeline, nullptr);
    bus = std::exchange(FBus, nullptr);
    FStreams.clear();
  }
  FOpen = false;
  FRunning = false;
  // Outside the lock: the streaming threads that this joins may be waiting for it.
  if (pipeline) {
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }
  if (bus) gst_object_unref(bus);
  // The probes went with the pipeline.
  const TLockGuard lock(FMutex);
  FSinkEnds.clear();
  FSinksAtEnd = 0;
}

double TZVFileGraph::TCore::Duration() const {
  return QuerySeconds(Pipeline().get(), gst_element_query_duration);
}

double TZVFileGraph::TCore::Position() const {
  return QuerySeconds(Pipeline().get(), gst_element_query_position);
}

bool TZVFileGraph::TCore::Seek(double rate, int64_t positionNs) {
  const TPipelineRef pipeline = Pipeline();
  return pipeline && gst_element_seek(pipeline.get(), rate, GST_FORMAT_TIME,
                                      GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                      GST_SEEK_TYPE_SET, std::max<int64_t>(positionNs, 0),
                                      GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

// What the sinks play at, which a seek that GStreamer refused or lost leaves unchanged.
double TZVFileGraph::TCore::Rate() const {
  const TPipelineRef pipeline = Pipeline();
  GstQuery* query = pipeline ? gst_query_new_segment(GST_FORMAT_TIME) : nullptr;
  if (!query) return FRate;
  gdouble rate = FRate;
  if (gst_element_query(pipeline.get(), query)) {
    gst_query_parse_segment(query, &rate, nullptr, nullptr, nullptr);
  }
  Unref(query);
  return rate;
}

void TZVFileGraph::TCore::SetPosition(double seconds) {
  Seek(FRate, int64_t(std::max(seconds, 0.0) * GST_SECOND));
}

void TZVFileGraph::TCore::SetRate(double rate) {
  if (!(rate > 0)) return;  // backwards play needs a stop position that files seldom give
  const double position = Position();
  if (Seek(rate, int64_t(std::max(position, 0.0) * GST_SECOND))) FRate = rate;
}

int TZVFileGraph::TCore::SoundStreamCount() const {
  const TLockGuard lock(FMutex);
  return int(FStreams.size());
}

int TZVFileGraph::TCore::StreamVolume(int index) const {
  const TLockGuard lock(FMutex);
  if (index < 0 || index >= int(FStreams.size())) return kSilence;
  gdouble gain = 0;
  g_object_get(FStreams[index].Volume, "volume", &gain, nullptr);
  return VolumeOf(gain);
}

void TZVFileGraph::TCore::SetStreamVolume(int index, int volume) {
  const TLockGuard lock(FMutex);
  if (index < 0 || index >= int(FStreams.size())) return;
  g_object_set(FStreams[index].Volume, "volume", GainOf(std::clamp(volume, kSilence, 0)), nullptr);
}

int TZVFileGraph::TCore::Balance() const {
  const TLockGuard lock(FMutex);
  return FStreams.empty() ? 0 : FBalance.load();
}

void TZVFileGraph::TCore::SetBalance(int balance) {
  const TLockGuard lock(FMutex);
  FBalance = std::clamp(balance, -10000, 10000);
  for (const TSoundStream& stream : FStreams)
    g_object_set(stream.Panorama, "panorama", gfloat(FBalance / 10000.0), nullptr);
}

}  // namespace vidpack
