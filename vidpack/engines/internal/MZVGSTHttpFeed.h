// GStreamer's HTTP source, under libsoup 3, now and then crashes on its session thread when its
// pipeline is taken down after the server has hung up. So a stream pipeline that the player builds
// for an HTTP address reads it with the library's own client instead, on a thread of this feed, and
// pushes the bytes into an appsrc. A host's own launch text is left as it is.
#pragma once

#include <vidpack/platform/Interrupt.h>

#include <functional>
#include <string>
#include <thread>

struct _GstElement;

namespace vidpack {

class THttpFeed {
 public:
  struct TSource {
    std::string Host, Path, UserName, Password, UserAgent;
    uint16_t Port = 80;
    std::string Proxy, ProxyUserName, ProxyPassword;  // the proxy as "host:port", or empty
  };

  // The element is the appsrc of a pipeline that outlives the feed.
  THttpFeed(_GstElement* appSrc, TSource source);
  // Stops the thread and joins it. A push that waits for room is released when the pipeline goes
  // to NULL, so take it down between Stop and this.
  ~THttpFeed();

  void Start();
  // Any thread: ends a wait for the server at once.
  void Stop();

 private:
  void Run();
  void Fail(int code, const std::string& text, const std::string& reason);

  _GstElement* FAppSrc;
  TSource FSource;
  TInterrupt FStop;
  std::thread FThread;
};

}  // namespace vidpack
