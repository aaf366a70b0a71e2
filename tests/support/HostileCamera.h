// A camera that misbehaves on purpose (hostile_camera.py, which lists its modes), in a process of
// its own, and what the tests measure of the library against it.
#pragma once

#include <vidpack/platform/Guarded.h>
#include <vidpack/platform/Text.h>

#include <functional>
#include <thread>

#include "tests/support/Process.h"
#include "tests/support/ProcessUse.h"

namespace vidpack::test {

class THostileCamera {
 public:
  explicit THostileCamera(const std::string& mode, const std::string& folder = "");
  ~THostileCamera();

  std::string URL(std::string_view path = "/") const;
  std::string RtspURL() const;
  // The requests so far, such as "GET /a" or "SETUP rtsp://...".
  TStrings Requests() const { return FRequests.Get(); }
  int CountRequests(std::string_view verb) const;

 private:
  int FPort;
  TProcess FProcess;
  TGuarded<TStrings> FRequests;
  std::thread FReader;
};

// The sanitizers keep freed blocks for a while and shadow each one, and slow every thread down, so
// a bound on memory or on time is measured with this much more room under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int64_t kSanitizerRoom = 3;
#else
inline constexpr int64_t kSanitizerRoom = 1;
#endif

// How long a call took, in milliseconds.
int64_t MillisecondsOf(const std::function<void()>& call);

}  // namespace vidpack::test
