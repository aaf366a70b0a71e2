// The bytes of an HTTP stream, read by the library's own client and pushed into an appsrc.
#include <vidpack/engines/internal/MZVGSTHttpFeed.h>
#include <vidpack/foundation/MZVPixelBuffer.h>
#include <vidpack/netclient/MZVInet.h>
#include <vidpack/netclient/MZVInetTypes.h>
#include <vidpack/platform/Text.h>
#include <vidpack/engines/MzvgstreamerEntries.inc>

namespace vidpack {

using namespace gst;

namespace {

// As the camera's own reader reads. A camera that sends fast fills whole blocks, and the multipart
// demuxer looks through what it holds once for each block it gets.
constexpr size_t kReadSize = 1 << 20;
constexpr int kLoginRefused = 401;
constexpr int kProxyLoginRefused = 407;
constexpr int kMissing = 404;

}  // namespace

THttpFeed::THttpFeed(_GstElement* appSrc, TSource source)
    : FAppSrc(appSrc), FSource(std::move(source)) {}

THttpFeed::~THttpFeed() {
  Stop();
  if (FThread.joinable()) FThread.join();
}

void THttpFeed::Start() {
  FThread = std::thread([this] { Run(); });
}

void THttpFeed::Stop() { FStop.Set(); }

// As an error of the source element, so that the player meets it as it meets any other; the
// reason stands on the debug text's last line, where GStreamer's own sources put theirs.
void THttpFeed::Fail(int code, const std::string& text, const std::string& reason) {
  if (FStop.IsSet()) return;
  GError* error = g_error_new_literal(gst_resource_error_quark(), code, text.c_str());
  GstBus* bus = gst_element_get_bus(FAppSrc);
  if (bus) {
    const std::string debug = "vidpack-http\n" + reason;
    gst_bus_post(
        bus, gst_message_new_error(reinterpret_cast<GstObject*>(FAppSrc), error, debug.c_str()));
    gst_object_unref(bus);
  }
  g_error_free(error);
}

void THttpFeed::Run() {
  auto* const appSrc = reinterpret_cast<GstAppSrc*>(FAppSrc);
  const TInetHandle inet(InternetOpen(FSource.UserAgent, FSource.Proxy, &FStop));
  SetInetTimeOut(inet, zvtMedium);
  InternetSetOption(inet, kOptionProxyUserName, FSource.ProxyUserName);
  InternetSetOption(inet, kOptionProxyPassword, FSource.ProxyPassword);
  if (!InternetConnect(inet, FSource.Host, FSource.Port, FSource.UserName, FSource.Password)) {
    return Fail(GST_RESOURCE_ERROR_OPEN_READ, "Could not establish connection to server.",
                "no connection could be made");
  }
  int status = 0;
  const bool answered = HttpOpenRequest(inet, "GET", FSource.Path) && HttpSendRequest(inet) &&
                        HttpQueryInfo(inet, status);
  if (status == kLoginRefused || status == kProxyLoginRefused)
    return Fail(GST_RESOURCE_ERROR_NOT_AUTHORIZED, "Unauthorized",
                "Unauthorized (" + std::to_string(status) + ")");
  if (status == kMissing) return Fail(GST_RESOURCE_ERROR_NOT_FOUND, "Not Found", "Not Found (404)");
  if (!answered || status < 200 || status >= 300) {
    return Fail(GST_RESOURCE_ERROR_OPEN_READ,
                status == 0 ? "Could not read the server's reply."
                            : "The server answered " + std::to_string(status) + ".",
                status == 0 ? "no reply" : "HTTP status " + std::to_string(status));
  }
  // The demuxer of a multipart stream learns its boundary from the caps.
  const std::string type = GetHeaderValue(GetReplyHeader(inet), "Content-Type");
  if (StartsText(type, "multipart/")) {
    const std::string boundary = GetHeaderParam(type, "boundary");
    GstCaps* caps = boundary.empty()
                        ? gst_caps_new_empty_simple("multipart/x-mixed-replace")
                        : gst_caps_new_simple("multipart/x-mixed-replace", "boundary",
                                              G_TYPE_STRING, boundary.c_str(), nullptr);
    gst_app_src_set_caps(appSrc, caps);
    Unref(caps);
  }

  const TPooledBytes block(kReadSize);
  while (!FStop.IsSet()) {
    size_t count = 0;
    if (!InternetReadFile(inet, {block.data(), block.size()}, count)) {
      return Fail(GST_RESOURCE_ERROR_READ, "Could not read from the server.",
                  "the connection broke");
    }
    if (count == 0) {
      gst_app_src_end_of_stream(appSrc);
      return;
    }
    // Filled by GStreamer, whose allocator hands its memory between threads in its own way.
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, count, nullptr);
    if (!buffer) return;
    gst_buffer_fill(buffer, 0, block.data(), count);
    // It takes the buffer; it waits while its queue is full, and refuses once the pipeline stops.
    if (gst_app_src_push_buffer(appSrc, buffer) != GST_FLOW_OK) return;
  }
}

}  // namespace vidpack
