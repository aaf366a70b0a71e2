// A first-generation IP camera that the tests can talk to and question: tests/camera/fake_camera.py
// in a process of its own, on a free port.
#pragma once

#include <vidpack/camera/MZVCamera.h>

#include <map>
#include <optional>

#include "tests/support/Process.h"

namespace vidpack::test {

class TFakeCamera {
 public:
  TFakeCamera();

  int Port() const { return FPort; }
  // What it was asked, "script.cgi?query" each, in order; control requests left out.
  TStrings Requests() const;
  // The query of the request at `index`, decoded by Python's parse_qsl.
  std::map<std::string, std::string> Query(size_t index) const;
  // How a script answers from now on: `status` 0 is its own answer, a body replaces it; -1 hangs
  // up, -2 sends a body that never ends. With `dripMs` the answer comes a byte at a time.
  void Set(const std::string& script, int status, int delayMs = 0,
           std::optional<std::string> body = std::nullopt, int dripMs = 0) const;
  // `script` answers with the bytes of the file at `path`, read at each request.
  void SetBodyFile(const std::string& script, const std::string& path) const;
  // A camera of this kind, pointed here.
  void Aim(TZVCamera& camera) const;

 private:
  std::string Get(const std::string& path) const;

  int FPort;
  TProcess FProcess;
};

}  // namespace vidpack::test
