/*
 * Starts the Python camera on a free port and gathers what it prints, one line for each request,
 * on a reader thread. The list is guarded because tests read it while that thread appends.
 */
#include "tests/support/HostileCamera.h"

#include <csignal>
#include <fstream>

#include "tests/support/Files.h"
#include "tests/support/Network.h"

namespace vidpack::test {

THostileCamera::THostileCamera(const std::string& mode, const std::string& folder)
    : FPort(FreePort()),
      FProcess({kPython, SourceFile("tests/support/hostile_camera.py"), std::to_string(FPort), mode,
                folder}) {
  // The first line is taken here, before the reader starts, so it is not counted as a request.
  FProcess.ReadLine();
  FReader = std::thread([this] {
    try {
      for (;;) {
        const std::string line = FProcess.ReadLine(INT32_MAX);
        FRequests.With([&](TStrings& requests) { requests.push_back(line); });
      }
    } catch (const std::exception&) {  // killed
    }
  });
}

THostileCamera::~THostileCamera() {
  // The kill ends the output, which makes ReadLine throw and the reader return; without it the
  // join would block.
  FProcess.Signal(SIGKILL);
  FReader.join();
}

std::string THostileCamera::URL(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + std::string(path);
}

std::string THostileCamera::RtspURL() const {
  return "rtsp://127.0.0.1:" + std::to_string(FPort) + "/stream";
}

int THostileCamera::CountRequests(std::string_view verb) const {
  int count = 0;
  // Matches by prefix: "GET" also counts "GET_PARAMETER ...", "GET /" does not.
  for (const std::string& request : Requests()) count += request.starts_with(verb) ? 1 : 0;
  return count;
}

int64_t MillisecondsOf(const std::function<void()>& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace vidpack::test
