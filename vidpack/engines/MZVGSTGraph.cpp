// The pipelines that a launch text does not build: test, file, memory and web-camera sources, and
// file, network and window sinks, made element by element so that each failure has its own code.
#include <vidpack/engines/MZVGSTObject.h>
#include <vidpack/engines/internal/MZVGSTPipeline.h>
#include <vidpack/engines/internal/Mzvgerror.h>
#include <vidpack/netclient/Mzvinetutils.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/Text.h>
#include <vidpack/engines/MzvgstreamerEntries.inc>

namespace vidpack {

using namespace gst;

namespace {

// Builds one GStreamer pipeline by hand from the player's settings: a source, then depayloaders,
// demuxers and decoders to suit the stream, then an optional scaler, an encoder and a sink.
// BuildElementGraph drives it. It has the source made first and the sink second, then picks a
// chain by source device and format and ends each in LinkSink. Make puts elements into
// cur_pipeline as they are made, and SetProperty and Link report a code of their own when they
// fail. The builders share members such as videosrc, videoscale, encode, encode2 and sink, where a
// null optional stage tells LinkSink to leave it out. For a memory source, NeedData then feeds
// frames on GStreamer's thread, and FinishFile lets a muxed file end properly.
GstCaps* AsCaps(void* caps) { return static_cast<GstCaps*>(caps); }

// Compares the exact type, so an element of a derived type does not match.
bool IsA(GstElement* element, GType type) {
  return element && reinterpret_cast<GTypeInstance*>(element)->g_class->g_type == type;
}

// The caps of a format; JPEG and zvgfNone give none, which links anything.
GstCaps* CapsOf(const TZVGVideoFormat& format, bool withSize) {
  // The caller owns the caps that come back: it releases them itself or hands them to Link, which
  // does so.
  const char* media = nullptr;
  switch (format.VideoType) {
    case zvgfRAW:
    case zvgfRGB:
    case zvgfYUV:
      media = "video/x-raw";
      break;
    case zvgfAVI_MPEG:
    case zvgfMP4_MPEG:
      media = "video/mpeg";
      break;
    case zvgfH264:
    case zvgfAVI_H264:
    case zvgfMP4_H264:
      media = "video/x-h264";
      break;
    default:
      return nullptr;
  }
  GstCaps* caps = gst_caps_new_empty_simple(media);
  std::string formatName = FormatNameText(format.FormatName);
  // An RGB format without a name gets one from its colour masks. With Depth and BPP 24, a red mask
  // of 0xFF0000, green 0x00FF00 and blue 0x0000FF give "RGB"; red and blue exchanged give "BGR".
  // Masks that fit no known format leave the name out, so that any raw layout may be negotiated.
  if (formatName.empty() && format.VideoType == zvgfRGB) {
    const GstVideoFormat fromMasks =
        gst_video_format_from_masks(format.Depth, format.BPP, G_BIG_ENDIAN, format.Mask.MaskRed,
                                    format.Mask.MaskGreen, format.Mask.MaskBlue, 0);
    if (fromMasks != GST_VIDEO_FORMAT_UNKNOWN) formatName = gst_video_format_to_string(fromMasks);
  }
  const bool isRaw = std::string_view(media) == "video/x-raw";
  if (isRaw && !formatName.empty())
    gst_caps_set_simple(caps, "format", G_TYPE_STRING, formatName.c_str(), nullptr);
  // Both parts must be set, since a fraction with a zero denominator is not valid in caps. The
  // frame rate below follows the same rule.
  if (isRaw && format.Aspect.Numerator != 0 && format.Aspect.Denominator != 0) {
    gst_caps_set_simple(caps, "pixel-aspect-ratio", GType(GST_TYPE_FRACTION),
                        format.Aspect.Numerator, format.Aspect.Denominator, nullptr);
  }
  // Width and height are tested one by one: a zero leaves that side open to negotiation and does
  // not ask for a size of nothing.
  if (withSize && format.FrameWidth != 0)
    gst_caps_set_simple(caps, "width", G_TYPE_INT, format.FrameWidth, nullptr);
  if (withSize && format.FrameHeight != 0)
    gst_caps_set_simple(caps, "height", G_TYPE_INT, format.FrameHeight, nullptr);
  if (format.framerate.frames != 0 && format.framerate.sec != 0) {
    gst_caps_set_simple(caps, "framerate", GType(GST_TYPE_FRACTION), format.framerate.frames,
                        format.framerate.sec, nullptr);
  }
  return caps;
}

// Links a new pad of a source to the target's "sink", once.
void OnPadAdded(GstElement* /*source*/, GstPad* pad, gpointer target) {
  // The lookup returns a reference of its own, which is why the pad is released below whether or
  // not it was linked.
  GstPad* sinkPad = gst_element_get_static_pad(static_cast<GstElement*>(target), "sink");
  if (!sinkPad) return;
  // Tests the pad's state and does not count calls, so a refused link leaves the target free for
  // the source's next pad, while pads that come after a good link stay unconnected.
  if (!gst_pad_is_linked(sinkPad)) gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
}

// A demuxer's first video pad goes to the decoder.
void OnDemuxerPadAdded(GstElement* demuxer, GstPad* pad, gpointer decoder) {
  gchar* name = gst_object_get_name(reinterpret_cast<GstObject*>(pad));
  // Other pads, such as those for sound, stay unlinked. The name is a copy made for this call, so
  // it is freed here.
  if (name && std::string_view(name) == "video_0")
    gst_element_link_pads(demuxer, name, static_cast<GstElement*>(decoder), "sink");
  g_free(name);
}

// The signal holds no reference to `data`. The callers pass an element of the same pipeline, which
// lives as long as the one that sends the signal.
bool Connect(GstElement* element, const char* signal, GCallback callback, gpointer data) {
  return g_signal_connect_data(element, signal, callback, data, nullptr, GConnectFlags(0)) != 0;
}

}  // namespace

void TZVMGstreamer::TPipeline::HandWindowToSink() {
  // The overlay functions are tested like pointers because they may be absent; the sink then keeps
  // the window it has.
  if (!sink || !gst_video_overlay_get_type || !gst_video_overlay_set_window_handle) return;
  const std::string_view type =
      g_type_name(reinterpret_cast<GTypeInstance*>(sink)->g_class->g_type);
  GstElement* overlay = nullptr;
  if (type == "GstXImageSink") {
    // Takes an extra reference so that both branches leave one to release at the end; the bin
    // lookup below returns its own.
    overlay = static_cast<GstElement*>(gst_object_ref(sink));
  } else if (type == "GstAutoVideoSink" && gst_bin_get_by_interface) {
    // autovideosink is a bin that picks its real sink only when it starts up. Before that the
    // lookup finds nothing and the call has no effect.
    overlay =
        gst_bin_get_by_interface(reinterpret_cast<GstBin*>(sink), gst_video_overlay_get_type());
  }
  if (!overlay) return;
  // For any other destination the handle is 0, which takes the sink off a window it was given
  // earlier.
  const TWindowHandle window = P.FDestDevice == zvgddWindow ? P.FControlDest.load() : 0;
  gst_video_overlay_set_window_handle(reinterpret_cast<GstVideoOverlay*>(overlay),
                                      static_cast<guintptr>(window));
  gst_object_unref(overlay);
}

bool IsAppSink(_GstElement* element) { return element && IsA(element, gst_app_sink_get_type()); }
bool IsAppSrc(_GstElement* element) {
  // The app library has no type getter for the source bound; its name tells.
  return element && std::string_view(g_type_name(
                        reinterpret_cast<GTypeInstance*>(element)->g_class->g_type)) == "GstAppSrc";
}

// Needs cur_pipeline to exist already. A null result also sets FIsMissingElement, by which
// BuildElementGraph tells a missing plugin from a property that was refused.
GstElement* TZVMGstreamer::TPipeline::Make(const char* factory, const char* name) {
  GstElement* element = gst_element_factory_make(factory, name);
  if (!element) {
    FIsMissingElement = true;
    P.Log(std::string("No element ") + factory);
    return nullptr;
  }
  // The pipeline owns it from here, so that a failure half-way leaves nothing behind.
  gst_bin_add(reinterpret_cast<GstBin*>(cur_pipeline), element);
  return element;
}

// A property that the element lacks, or that is read-only, reports its code.
bool TZVMGstreamer::TPipeline::SetProperty(GstElement* element, const char* name, int64_t value,
                                           TGstPlayerError errorCode) {
  GParamSpec* param =
      g_object_class_find_property(G_OBJECT_GET_CLASS(reinterpret_cast<GObject*>(element)), name);
  if (param && (param->flags & G_PARAM_WRITABLE)) {
    // g_object_set takes variable arguments and reads as many bytes as the property's type asks
    // for, so the value must be cast to exactly that type. The fundamental type is used because
    // each enum or flags property has a type of its own, derived from G_TYPE_ENUM or G_TYPE_FLAGS.
    switch (g_type_fundamental(param->value_type)) {
      case G_TYPE_BOOLEAN:
        g_object_set(element, name, gboolean(value != 0), nullptr);
        return true;
      case G_TYPE_INT:
      case G_TYPE_ENUM:
        g_object_set(element, name, gint(value), nullptr);
        return true;
      case G_TYPE_UINT:
      case G_TYPE_FLAGS:
        g_object_set(element, name, guint(value), nullptr);
        return true;
      case G_TYPE_LONG:
        g_object_set(element, name, glong(value), nullptr);
        return true;
      case G_TYPE_ULONG:
        g_object_set(element, name, gulong(value), nullptr);
        return true;
      case G_TYPE_INT64:
        g_object_set(element, name, gint64(value), nullptr);
        return true;
      case G_TYPE_UINT64:
        g_object_set(element, name, guint64(value), nullptr);
        return true;
      case G_TYPE_FLOAT:
      case G_TYPE_DOUBLE:
        // A whole number may set a floating-point property through the other overload. That one
        // does not take integer properties, so the two cannot call each other in a circle.
        return SetProperty(element, name, double(value), errorCode);
      default:
        break;
    }
  }
  ShowError(&P, errorCode);
  return false;
}

bool TZVMGstreamer::TPipeline::SetProperty(GstElement* element, const char* name, double value,
                                           TGstPlayerError errorCode) {
  GParamSpec* param =
      g_object_class_find_property(G_OBJECT_GET_CLASS(reinterpret_cast<GObject*>(element)), name);
  if (param && (param->flags & G_PARAM_WRITABLE)) {
    const GType type = g_type_fundamental(param->value_type);
    // Only floating-point properties are accepted here; a double meant for an integer property
    // reports its code and is not rounded.
    if (type == G_TYPE_DOUBLE) {
      g_object_set(element, name, value, nullptr);
      return true;
    }
    if (type == G_TYPE_FLOAT) {
      g_object_set(element, name, double(float(value)), nullptr);  // floats travel as doubles
      return true;
    }
  }
  ShowError(&P, errorCode);
  return false;
}

bool TZVMGstreamer::TPipeline::SetProperty(GstElement* element, const char* name,
                                           const std::string& value, TGstPlayerError errorCode) {
  GParamSpec* param =
      g_object_class_find_property(G_OBJECT_GET_CLASS(reinterpret_cast<GObject*>(element)), name);
  if (param && (param->flags & G_PARAM_WRITABLE) &&
      g_type_fundamental(param->value_type) == G_TYPE_STRING) {
    // The object keeps its own copy of the text, so callers may pass temporaries.
    g_object_set(element, name, value.c_str(), nullptr);
    return true;
  }
  ShowError(&P, errorCode);
  return false;
}

// Takes over `caps` and releases it whether or not the link succeeds, so callers must not use it
// afterwards. Null caps make a plain link with no restriction.
bool TZVMGstreamer::TPipeline::Link(GstElement* from, GstElement* to, TGstPlayerError errorCode,
                                    void* caps) {
  const bool linked =
      caps ? gst_element_link_filtered(from, to, AsCaps(caps)) : gst_element_link(from, to);
  if (caps) Unref(AsCaps(caps));
  if (!linked) ShowError(&P, errorCode);
  return linked;
}

// --- The source

bool TZVMGstreamer::TPipeline::CreateVideoSource() {
  if (const std::string name = P.ApplicationName.Get(); !name.empty())
    g_set_application_name(name.c_str());
  if (!IsGSTInit) {
    ShowError(&P, kGstInit);
    return false;
  }
  // BuildElementGraph chooses its SDP routes by whether these are set, so pointers from an earlier
  // build must not survive into this one.
  app_sdp = demux_sdp = jit_buf = nullptr;
  P.IsPlay = true;
  // Comes before the first Make, which adds each element to this pipeline.
  cur_pipeline = gst_pipeline_new("gsttest");
  const std::string sourceName = P.SourceName();
  const bool isSdp = FindText(sourceName, ".SDP") != std::string::npos;
  // Clearing videosrc is what makes this method return false at its end; the code for the failure
  // has been reported by SetProperty by then.
  const auto dropOnFailure = [this](bool ok) {
    if (!ok) videosrc = nullptr;  // stays in the pipeline, which the next stop releases
    return ok;
  };

  switch (P.FSourceDevice) {
    case zvgdsWebCam:
      if ((videosrc = Make("v4l2src", "videosrc"))) {
        // Index 2 opens "/dev/video2".
        dropOnFailure(SetProperty(videosrc, "device",
                                  "/dev/video" + std::to_string(P.FDeviceIndex.load()),
                                  kGstSetDeviceIndex));
      }
      break;
    case zvgdsRTSP:
      if ((videosrc = Make("rtspsrc", "rtsp-source"))) {
        std::string scheme, host, path, user = P.UserName.Get(), password = P.UserPassword.Get(),
                                        port;
        if (P.FSourcePort != 0) port = std::to_string(P.FSourcePort);
        // The user, password and port go in holding the player's settings and are used below as
        // the parser leaves them.
        ParseURL(sourceName, scheme, host, path, user, password, port);
        // An empty port adds nothing, and "8554" adds ":8554". The user and password are not put
        // back into the address but go to the source as properties.
        const std::string location = scheme + host + (port.empty() ? "" : ":" + port) + path;
        // The chain stops at the first property that fails, so one code is reported and not a row
        // of them.
        bool ok = SetProperty(videosrc, "location", location, kGstSetLocation) &&
                  SetProperty(videosrc, "do-rtsp-keep-alive", int64_t{1}, kGstSetIsLive) &&
                  SetProperty(videosrc, "udp-buffer-size", int64_t{P.UDPBufferSize},
                              kGstSetUdpBufferSize) &&
                  SetProperty(videosrc, "latency", int64_t{P.Latency}, kGstSetTimeout);
        // ProxyMode decides here, not whether a host is filled in. A port of 0 is left out, so
        // that the source uses its default.
        if (const std::string proxy = P.ProxyHost.Get(); ok && P.ProxyMode != zvmNoProxy) {
          ok = SetProperty(videosrc, "proxy",
                           proxy + (P.ProxyPort != 0 ? ":" + std::to_string(P.ProxyPort) : ""),
                           kGstSetProxy);
        }
        if (ok && !user.empty()) {
          // Text taken from a URL may be percent-encoded: "a%40b" has to reach the server as
          // "a@b".
          ok = SetProperty(videosrc, "user-id", PercentDecode(user), kGstSetUserId) &&
               SetProperty(videosrc, "user-pw", PercentDecode(password), kGstSetUserPw);
        }
        dropOnFailure(ok);
      }
      break;
    case zvgdsMJPEG:
    case zvgdsHTTP:
      if (P.FSourceDevice == zvgdsHTTP && isSdp) app_sdp = Make("capsfilter", "application/sdp");
      if ((videosrc = Make("souphttpsrc", "souphttpsrc"))) {
        // Both kinds share this source. MJPEG is treated as a live stream: it gets a timeout of 5
        // seconds and timestamps by arrival. Plain HTTP gets the user agent, the proxy and type
        // finding.
        const bool isMjpeg = P.FSourceDevice == zvgdsMJPEG;
        bool ok =
            SetProperty(videosrc, "location", sourceName, kGstSetLocation) &&
            (!isMjpeg || SetProperty(videosrc, "timeout", int64_t{5}, kGstSetTimeout)) &&
            SetProperty(videosrc, "automatic-redirect", int64_t{P.AutoRedirectURL},
                        kGstSetAutomaticRedirect) &&
            (!isMjpeg || (SetProperty(videosrc, "is-live", int64_t{1}, kGstSetIsLive) &&
                          SetProperty(videosrc, "do-timestamp", int64_t{1}, kGstSetDoTimestamp)));
        if (const std::string agent = P.UserAgent(); ok && !isMjpeg && !agent.empty())
          ok = SetProperty(videosrc, "user-agent", agent, kGstSetUserAgent);
        if (const std::string proxy = P.ProxyHost.Get(); ok && !isMjpeg && !proxy.empty())
          ok = SetProperty(videosrc, "proxy", proxy, kGstSetProxy);
        if (const std::string user = P.UserName.Get(); ok && !user.empty()) {
          ok = SetProperty(videosrc, "user-id", user, kGstSetUserId) &&
               SetProperty(videosrc, "user-pw", P.UserPassword.Get(), kGstSetUserPw);
        }
        if (ok && !isMjpeg) ok = SetProperty(videosrc, "typefind", int64_t{1}, kGstSetTypefind);
        if (app_sdp)
          g_object_set(app_sdp, "caps", gst_caps_new_empty_simple("application/sdp"), nullptr);
        dropOnFailure(ok);
      }
      break;
    case zvgdsFile:
      // An SDP file describes a stream and does not hold one, so it needs two more elements, which
      // BuildElementGraph links between the source and the demuxer.
      if (isSdp) {
        demux_sdp = Make("sdpdemux", "sdpdemux");
        jit_buf = Make("rtpjitterbuffer", "rtpjitterbuffer");
      }
      if ((videosrc = Make("filesrc", "filesrc"))) {
        dropOnFailure(SetProperty(videosrc, "location", sourceName, kGstSetLocation) &&
                      SetProperty(videosrc, "typefind", int64_t{1}, kGstSetTypefind));
      }
      break;
    case zvgdsDeviceName:
      if ((videosrc = Make("v4l2src", "videosrc"))) {
        dropOnFailure(SetProperty(videosrc, "device", P.DeviceName(), kGstSetDeviceName) &&
                      SetProperty(videosrc, "typefind", int64_t{1}, kGstSetTypefind));
      }
      break;
    case zvgdsMemory:
      // Caps and callbacks are not set here; ConnectAppSrc adds them once the chain for raw
      // pictures has been chosen.
      if ((videosrc = Make("appsrc", "appsrc")))
        dropOnFailure(SetProperty(videosrc, "typefind", int64_t{1}, kGstSetTypefind));
      break;
    case zvgdsVideoTest:
      videosrc = Make("videotestsrc", "videosrc");
      break;
    case zvgdsUDP:
      break;
  }
  return videosrc != nullptr;
}

// --- The sink

bool TZVMGstreamer::TPipeline::CreateEncode() {
  const TZVGFormat type = P.DestVideoFormat.Get().VideoType;
  const bool toFile = P.FDestDevice == zvgddFile;
  switch (type) {
    case zvgfJPEG:
      encode = Make("jpegenc", "jpegenc");
      // A quality outside 1 to 100 is not an error: the encoder keeps its default.
      if (encode && P.JPEGQuality >= 1 && P.JPEGQuality <= 100)
        return SetProperty(encode, "quality", int64_t{P.JPEGQuality}, kGstSetBitrate);
      return encode != nullptr;
    case zvgfAVI_MPEG:
    case zvgfMP4_MPEG:
      // This encoder counts bits a second.
      encode = Make("avenc_mpeg4", "avenc_mpeg4");
      // A KBitrate of 4000 is passed as 4000000. The H.264 encoder below counts in kilobits and
      // takes the 4000 as it is.
      if (!encode || !SetProperty(encode, "bitrate", int64_t{P.KBitrate} * 1000, kGstSetBitrate))
        return false;
      // Only a file needs a container; for a memory sink encode2 is not made, and the encoded
      // stream is delivered without one.
      if (toFile) encode2 = Make(type == zvgfAVI_MPEG ? "avimux" : "mp4mux", "mux");
      return !toFile || encode2;
    case zvgfH264:
    case zvgfAVI_H264:
    case zvgfMP4_H264:
      encode = Make("x264enc", "x264enc");
      if (!encode || !SetProperty(encode, "bitrate", int64_t{P.KBitrate}, kGstSetBitrate) ||
          !SetProperty(encode, "threads", int64_t{P.Threads}, kGstSetThreads) ||
          !SetProperty(encode, "sliced-threads", int64_t{P.SlicedThreads}, kGstSetSlicedThreads)) {
        return false;
      }
      // Plain zvgfH264 goes into an AVI container too; only zvgfMP4_H264 selects MP4.
      if (toFile) encode2 = Make(type == zvgfMP4_H264 ? "mp4mux" : "avimux", "mux");
      return !toFile || encode2;
    // No encoder is made for raw formats. That counts as success, and LinkSink then puts the
    // destination's caps straight on the sink.
    default:
      return true;
  }
}

bool TZVMGstreamer::TPipeline::CreateSink() {
  // Without scaling, videoscale is not made here, and LinkSink goes past a null one.
  if (P.UseVideoScale) {
    if (!(videoscale = Make("videoscale", "scale"))) return false;
    if (!SetProperty(videoscale, "add-borders", int64_t{P.AddBorders}, kGstSetAddBorders) ||
        !SetProperty(videoscale, "dither", int64_t{P.Dither}, kGstSetDither) ||
        !SetProperty(videoscale, "envelope", P.Envelope.load(), kGstSetEnvelope) ||
        !SetProperty(videoscale, "sharpen", P.Sharpen.load(), kGstSetSharpen) ||
        !SetProperty(videoscale, "sharpness", P.Sharpness.load(), kGstSetSharpness) ||
        !SetProperty(videoscale, "method", int64_t{P.Method.load()}, kGstSetVideoScaleMethod)) {
      return false;
    }
  }
  const auto networkSink = [this] {
    sink =
        P.FDestProtocol == zvgpTCP ? Make("tcpserversink", "tcpsink") : Make("udpsink", "udpsink");
    if (!sink) return false;
    // With "sync" off, the sink sends each buffer as it comes and does not hold it until its time
    // on the clock. The port is cast because variable arguments need the exact type.
    g_object_set(sink, "host", P.DestHost().c_str(), "port", gint(P.FDestPort.load()), "sync",
                 FALSE, nullptr);
    return true;
  };
  switch (P.FDestDevice) {
    case zvgddWindow:
      // The host's windows are X11's; autovideosink would first try every other kind of sink.
      return (sink = Make(P.FControlDest != 0 ? "ximagesink" : "autovideosink", "sink")) != nullptr;
    case zvgddFile:
      if (!(sink = Make("filesink", "filesink")) || !CreateEncode()) return false;
      return SetProperty(sink, "location", P.DestFile(), kGstSetLocation);
    case zvgddRTSP:
      // The encoder runs on its own defaults here: KBitrate, Threads and SlicedThreads are applied
      // only by CreateEncode.
      encode = Make("x264enc", "x264enc");
      encode2 = Make("rtph264pay", "rtph264pay");
      return encode && encode2 && networkSink();
    case zvgddMJPEG:
      if (!(encode = Make("jpegenc", "jpegenc"))) return false;
      if (P.JPEGQuality >= 1 && P.JPEGQuality <= 100)
        g_object_set(encode, "quality", gint(P.JPEGQuality), nullptr);
      return networkSink();
    case zvgddTV_OUT:
      encode = Make("dmaiaccel", "dmaiaccel");
      sink = Make("TIDmaiVideoSink", "TIDmaiVideoSink");
      return encode && sink;
    case zvgddGrabber:
    case zvgddMemory:
      if (!(sink = Make("appsink", "appsink"))) return false;
      // Connected before anything is linked or started, so that no frame passes ahead of the
      // handler.
      ConnectAppSink(sink);
      return CreateEncode();
  }
  return false;
}

// last -> scaler -> encoder -> muxer or payloader -> sink. The scaler works on raw pictures, so it
// goes before the encoder.
bool TZVMGstreamer::TPipeline::LinkSink(GstElement* last) {
  const TZVGVideoFormat destination = P.DestVideoFormat.Get();
  GstElement* from = last;
  if (videoscale) {
    if (!Link(from, videoscale, encode ? kGstLinkImageFilterToEncode : kGstLinkImageFilterToSink))
      return false;
    from = videoscale;
  }
  const auto rawCaps = [&] {
    // Caps go on the last link only when pictures stay raw. The size is included only with a
    // scaler: a 640 by 480 destination then makes it scale to that, while without one nothing
    // could change the size and a different source would fail to negotiate.
    return encode ? nullptr : CapsOf(destination, videoscale != nullptr);
  };
  if (!encode)
    return Link(from, sink, videoscale ? kGstLinkEncodeToSink : kGstLinkImageFilterToSink,
                rawCaps());
  if (!Link(from, encode, kGstLinkImageFilterToEncode)) return false;
  if (!encode2) return Link(encode, sink, kGstLinkEncodeToSink);
  // Reached only with a second stage, which is a muxer for files or a payloader for RTSP.
  return Link(encode, encode2, kGstLinkEncodeToEncode) && Link(encode2, sink, kGstLinkEncodeToSink);
}

// A demuxer has no output pads until it has read the stream's headers, so only its input is linked
// now. OnDemuxerPadAdded makes the link to the decoder while the pipeline runs.
bool TZVMGstreamer::TPipeline::LinkDemuxer(GstElement* source, GstElement* demuxer,
                                           GstElement* decoder, TGstPlayerError errorCode) {
  if (!Link(source, demuxer, errorCode)) return false;
  return Connect(demuxer, "pad-added", G_CALLBACK(OnDemuxerPadAdded), decoder);
}

bool TZVMGstreamer::TPipeline::BuildElementGraph() {
  // Cleared first, since Make only ever sets it.
  FIsMissingElement = false;
  const auto missing = [this] {
    ShowError(&P, kGstMissingElement);
    return false;
  };
  // The sink is not attempted when the source failed.
  const bool isMade = CreateVideoSource() && CreateSink();
  // Done before the result is tested, because CreateSink can fail after it has made the sink, and
  // the stop releases this reference in either case.
  if (sink) gst_object_ref(sink);  // as a launch text's sink is, for the stop
  if (!isMade) return FIsMissingElement ? missing() : false;
  const TZVGVideoFormat source = P.SourceVideoFormat.Get();

  switch (P.FSourceDevice) {
    case zvgdsWebCam:
    case zvgdsDeviceName: {
      GstElement* caps = Make("capsfilter", "capsfilter");
      GstElement* convert = Make("videoconvert", "image_filter");
      if (!caps || !convert) return missing();
      // A JPEG format gives no caps; the filter then stays open and lets everything through.
      if (GstCaps* wanted = CapsOf(source, false)) {
        // The property takes its own reference, so the one from CapsOf is dropped straight after.
        g_object_set(caps, "caps", wanted, nullptr);
        Unref(wanted);
      }
      return Link(videosrc, caps, kGstLinkSourceToCapsFilter) &&
             Link(caps, convert, kGstLinkCapsFilterToImageFilter) && LinkSink(convert);
    }
    case zvgdsVideoTest: {
      GstElement* caps = Make("capsfilter", "capsfilter");
      if (!caps) return missing();
      // Unlike a camera, the test source can draw at any size, so here the caps include width and
      // height.
      if (GstCaps* wanted = CapsOf(source, true)) {
        g_object_set(caps, "caps", wanted, nullptr);
        Unref(wanted);
      }
      return Link(videosrc, caps, kGstLinkSourceToCapsFilter) && LinkSink(caps);
    }
    default:
      break;
  }

  const bool isRtsp = P.FSourceDevice == zvgdsRTSP;
  TZVGFormat chain = source.VideoType;
  // The device overrides the format for these two. MJPEG is decoded as JPEG whatever
  // SourceVideoFormat says, and a file takes the zvgfNone route, which means avidemux with
  // avdec_mpeg4.
  if (P.FSourceDevice == zvgdsMJPEG) chain = zvgfJPEG;
  if (P.FSourceDevice == zvgdsFile) chain = zvgfNone;
  switch (chain) {
    case zvgfRAW:
    case zvgfRGB:
    case zvgfYUV: {
      GstElement* convert = Make("videoconvert", "image_filter");
      if (!convert) return missing();
      // Only a memory source is an appsrc. Its caps and callbacks must be in place before data is
      // asked for.
      if (IsAppSrc(videosrc)) ConnectAppSrc();
      return Link(videosrc, convert, kGstLinkDecodeToImageFilter) && LinkSink(convert);
    }
    case zvgfJPEG: {
      GstElement* queue = isRtsp ? Make("queue", "queue") : nullptr;
      GstElement* depay = isRtsp ? Make("rtpjpegdepay", "rtpjpegdepay") : nullptr;
      GstElement* decoder = Make("jpegdec", "jpegdec");
      GstElement* convert = Make("videoconvert", "image_filter");
      if ((isRtsp && (!queue || !depay)) || !decoder || !convert) return missing();
      if (isRtsp) {
        // rtspsrc makes its pads only after it has talked to the server, so the queue stands ready
        // as a target, and OnPadAdded links it later. Everything behind the queue can be linked
        // now.
        if (!Connect(videosrc, "pad-added", G_CALLBACK(OnPadAdded), queue) ||
            !Link(queue, depay, kGstLinkQueueToDepayer) ||
            !Link(depay, decoder, kGstLinkDepayerToConvert)) {
          return false;
        }
      } else if (!Link(videosrc, decoder, kGstLinkSourceToDecode)) {
        return false;
      }
      return Link(decoder, convert, kGstLinkDecodeToImageFilter) && LinkSink(convert);
    }
    case zvgfH264: {
      GstElement* queue = isRtsp ? Make("queue", "queue") : nullptr;
      GstElement* depay = isRtsp ? Make("rtph264depay", "h264-depay") : nullptr;
      GstElement* parse = Make("h264parse", "h264parse");
      GstElement* caps = Make("capsfilter", "capsfilter");
      GstElement* decoder = Make("avdec_h264", nullptr);
      GstElement* convert = Make("videoconvert", "image_filter");
      if ((isRtsp && (!queue || !depay)) || !parse || !caps || !decoder || !convert)
        return missing();
      // Three ways lead to the parser: RTSP through queue and depayloader, SDP over HTTP through
      // demuxer and jitter buffer, and any other source directly.
      if (isRtsp) {
        if (!Connect(videosrc, "pad-added", G_CALLBACK(OnPadAdded), queue)) return false;
        if (!Link(queue, depay, kGstLinkQueueToDepayer) ||
            !Link(depay, parse, kGstLinkDepayerToConvert))
          return false;
      } else if (app_sdp) {
        if (!demux_sdp) demux_sdp = Make("sdpdemux", "sdpdemux");
        if (!jit_buf) jit_buf = Make("rtpjitterbuffer", "rtpjitterbuffer");
        if (!demux_sdp || !jit_buf) return missing();
        if (!Link(videosrc, app_sdp, kGstLinkSourceToSdp) ||
            !Link(app_sdp, demux_sdp, kGstLinkSdpToSdpDemux) ||
            !Connect(demux_sdp, "pad-added", G_CALLBACK(OnPadAdded), jit_buf) ||
            !Link(jit_buf, parse, kGstLinkJitterBufferToConvert)) {
          return false;
        }
      } else if (!Link(videosrc, parse, kGstLinkSourceToConvert)) {
        return false;
      }
      return Link(parse, caps, kGstLinkConvertToCapsFilter) &&
             Link(caps, decoder, kGstLinkCapsFilterToDecode) &&
             Link(decoder, convert, kGstLinkDecodeToImageFilter) && LinkSink(convert);
    }
    case zvgfAVI_H264:
    case zvgfAVI_MPEG:
    case zvgfMP4_MPEG:
    case zvgfMP4_H264:
    case zvgfNone: {
      // For example, zvgfMP4_H264 sets both and gives qtdemux with avdec_h264, while zvgfAVI_MPEG
      // sets neither and gives avidemux with avdec_mpeg4.
      const bool isMp4 = chain == zvgfMP4_MPEG || chain == zvgfMP4_H264;
      const bool isH264 = chain == zvgfAVI_H264 || chain == zvgfMP4_H264;
      GstElement* demuxer = Make(isMp4 ? "qtdemux" : "avidemux", "mux");
      GstElement* decoder = Make(isH264 ? "avdec_h264" : "avdec_mpeg4", "decode");
      GstElement* convert = Make("videoconvert", "image_filter");
      if (!demuxer || !decoder || !convert) return missing();
      // On this route both are set only for a file source whose name contains the SDP ending.
      if (demux_sdp && jit_buf) {
        if (!Link(videosrc, demux_sdp, kGstLinkSourceToMux)) return false;
        if (!Connect(demux_sdp, "pad-added", G_CALLBACK(OnPadAdded), jit_buf)) {
          ShowError(&P, kGstLinkSdpDemuxToJitterBuffer);
          return false;
        }
        if (!LinkDemuxer(jit_buf, demuxer, decoder, kGstLinkJitterBufferToMux)) return false;
      } else if (!LinkDemuxer(videosrc, demuxer, decoder, kGstLinkSourceToMux)) {
        return false;
      }
      return Link(decoder, convert, kGstLinkDecodeToImageFilter) && LinkSink(convert);
    }
  }
  return false;
}

// --- The memory source

void TZVMGstreamer::TPipeline::ConnectAppSrc() {
  // Each build starts its time at zero; NeedData adds one frame's duration per buffer.
  timestamp = 0;
  // Buffers are stamped in nanoseconds, so the source must count in time and not in its default of
  // bytes.
  g_object_set(videosrc, "stream-type", 0, "format", GST_FORMAT_TIME, nullptr);
  // Raw pictures carry no header, so the elements behind learn the layout and size only from these
  // caps.
  if (GstCaps* caps = CapsOf(P.SourceVideoFormat.Get(), true)) {
    gst_app_src_set_caps(reinterpret_cast<GstAppSrc*>(videosrc), caps);
    Unref(caps);
  }
  GstAppSrcCallbacks callbacks{};
  callbacks.need_data = [](GstAppSrc* appSrc, guint /*length*/, gpointer player) {
    CallAndReport([&] { static_cast<TPipeline*>(player)->NeedData(appSrc); });
  };
  // Passes `this` without any hold on it, so the object must outlive the source's callbacks.
  gst_app_src_set_callbacks(reinterpret_cast<GstAppSrc*>(videosrc), &callbacks, this, nullptr);
}

void TZVMGstreamer::TPipeline::NeedData(_GstAppSrc* appSrc) {
  // The handler is called twice for each frame: first with an empty span to ask how many bytes it
  // needs, then with memory of that size to fill. A size of 0, or no handler, means that there is
  // no more data.
  const uint32_t size = P.OnNeedData ? P.OnNeedData(&P, {}) : 0;
  uint32_t filled = 0;
  GstBuffer* buffer = size != 0 ? gst_buffer_new_allocate(nullptr, size, nullptr) : nullptr;
  if (buffer) {
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
      // A handler that claims more than it was given is held to the size: 5000 reported for a
      // buffer of 4096 counts as 4096.
      filled = std::min(P.OnNeedData(&P, {map.data, map.size}), size);
      gst_buffer_unmap(buffer, &map);
    }
  }
  if (filled == 0) {
    Unref(buffer);
    StopAndWaitFor(false);  // the stop needs this thread to return
    return;
  }
  // A frame shorter than announced is cut to what was written, so that no unset bytes are passed
  // on.
  gst_buffer_resize(buffer, 0, filled);
  const auto rate = P.SourceVideoFormat.Get().framerate;
  if (rate.frames > 0 && rate.sec > 0) {
    // At 25 frames in 1 second this is 40000000 ns, so frames start at 0, 40 ms, 80 ms and so on.
    // With 30000 in 1001 the result is rounded down to 33366666. Without a valid rate the buffers
    // go out unstamped.
    const uint64_t duration = gst_util_uint64_scale_int(GST_SECOND, rate.sec, rate.frames);
    GST_BUFFER_PTS(buffer) = timestamp;
    GST_BUFFER_DURATION(buffer) = duration;
    timestamp += duration;
  }
  // The push takes the buffer over even when it fails, so it is not released here. A refusal, as
  // when the pipeline is shutting down, also ends the feed.
  if (gst_app_src_push_buffer(appSrc, buffer) != GST_FLOW_OK) StopAndWaitFor(false);
}

// A file is only whole once its muxer has seen the end.
void TZVMGstreamer::TPipeline::FinishFile() {
  // Only a running pipeline with a muxer and a file has anything to finish. It must still be
  // running because the end event has to travel through the muxer to the sink.
  if (!cur_pipeline || !encode2 || P.FDestDevice != zvgddFile || P.State != 4) return;
  gst_element_send_event(cur_pipeline, gst_event_new_eos());
  GstBus* bus = gst_pipeline_get_bus(reinterpret_cast<GstPipeline*>(cur_pipeline));
  constexpr GstClockTime kLongestFinish = 5 * GST_SECOND;
  // Waits at most 5 seconds, so a stuck pipeline cannot hold up the stop for good. An error ends
  // the wait too, as the end may never come after one. Messages of other kinds that arrive
  // meanwhile are thrown away.
  GstMessage* end = gst_bus_timed_pop_filtered(bus, kLongestFinish,
                                               GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  Unref(end);
  gst_object_unref(bus);
}

}  // namespace vidpack
