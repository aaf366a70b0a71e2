// The one GET that every command, parameter read and address check of the camera makes, and the
// interrupts that end those in flight. Any thread: it reads only settings that are safe to read
// anywhere.
#pragma once

#include <vidpack/camera/internal/MZVCameraRequestStops.h>
#include <vidpack/netclient/MZVInet.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vidpack {

class ICameraWorkerHost;
class TInterrupt;
class TZVCamera;

class TCameraRequests {
 public:
  struct TReply {
    // Declared before the handle, which reads it until it goes.
    std::unique_ptr<TRequestStops::TScope> OwnStop;
    // The caller's interrupt, or else OwnStop's.
    const TInterrupt* Interrupt = nullptr;
    TInetHandle Inet;
    std::string Host;
    int Status = 0;
    // The request went out.
    bool Sent = false;
    // A reply head came; its status may still be an error.
    bool Answered = false;
  };

  // `aborting` is the camera's flag, which Abort sets before it stops the requests.
  TCameraRequests(const ICameraWorkerHost& host, const std::atomic<bool>& aborting)
      : FHost(host), FAborting(aborting) {}

  // Without an interrupt of its own, a request ends when the camera is aborted or destroyed.
  bool IsAborted(const TInterrupt* interrupt) const;
  // Ends every request in flight that was given no interrupt of its own.
  void StopAll() const { FStops.StopAll(); }

  // Sends the GET and reads the reply's head, logging in again once when the camera or the proxy
  // asks. `defaultPort` 0 is CameraPort.
  TReply Request(const std::string& url, TZVTimeOut timeOut, const std::string& user,
                 const std::string& password, const TInterrupt* interrupt,
                 uint16_t defaultPort = 0) const;
  // The body of one GET, and its status; see TZVCamera::ExecuteStr.
  std::string ReadReply(const std::string& url, uint64_t sizeLimit, const TInterrupt* interrupt,
                        int& status) const;
  // The camera answered with neither an error nor a refusal.
  bool Succeeds(const std::string& url, const TInterrupt* interrupt,
                uint16_t defaultPort = 0) const;

 private:
  TZVCamera& Camera() const;

  const ICameraWorkerHost& FHost;
  const std::atomic<bool>& FAborting;
  // Those of the requests in flight that were given no interrupt of their own.
  mutable TRequestStops FStops;
};

}  // namespace vidpack
