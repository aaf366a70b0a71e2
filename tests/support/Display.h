#pragma once

#include <string>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace vidpack::test {

// A private X server; DISPLAY names it while the object lives.
class TVirtualDisplay {
 public:
  explicit TVirtualDisplay(int width = 1280, int height = 720);
  ~TVirtualDisplay();

 private:
  TTempDir FRuntimeDir;
  TProcess FServer;
};

// Sends real input with xdotool ("key Return", "mousemove 10 10 click 1") while the Qt loop runs.
void SendInput(const std::string& arguments);

// For people to look at: with VIDPACK_SCREENSHOTS naming a folder, saves the screen there as a PNG.
void SaveScreenshot(const std::string& name);

}  // namespace vidpack::test
