// What the camera's own workers reach beyond its public calls. The camera's state serves it and
// hands it to every worker that the camera makes, so the camera needs no friends.
#pragma once

#include <vidpack/netclient/MZVInet.h>

#include <cstdint>
#include <string>

namespace vidpack {

class TInterrupt;
class TZVCamera;

class ICameraWorkerHost {
 public:
  virtual TZVCamera& Camera() const = 0;

  // Any thread: an Internet session with the camera's agent and proxy.
  virtual TInetHandle OpenSession(TZVTimeOut timeOut, const TInterrupt* interrupt) const = 0;
  // Any thread: tells DebugDataRead of a read, later on the main thread.
  virtual void PostDataRead(int64_t size, const std::string& text) const = 0;
  // Any thread: the next entry of VideoImagesURLs, in turn.
  virtual std::string NextVideoImage() const = 0;
  virtual bool HasFrameConsumers() const = 0;
  virtual void CountFrame() const = 0;
  virtual bool IsFFmpegUsable() const = 0;
  // Any thread: one GET that the camera answers with neither an error nor a refusal. 0 is the
  // camera's port.
  virtual bool RequestSucceeds(const std::string& url, const TInterrupt* interrupt,
                               uint16_t defaultPort = 0) const = 0;

 protected:
  ~ICameraWorkerHost() = default;
};

}  // namespace vidpack
