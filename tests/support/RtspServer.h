// An RTSP camera: GStreamer's RTSP server in a process of its own.
#pragma once

#include <optional>
#include <string>

#include <vidpack/foundation/MZVBitmap.h>

#include "tests/support/Network.h"
#include "tests/support/Process.h"

namespace vidpack::test {

struct TRtspOptions {
  int Width = 320;
  int Height = 240;
  int FramesPerSec = 25;
  std::string Pattern = "smpte";  // of videotestsrc, such as "ball" or "red"
  std::string Clip;               // an MP4 file whose H.264 is served in place of the pattern
  bool Stamped = false;           // live pictures that carry the time they were made: PictureAge
  bool Sound = false;             // a 440 Hz tone as 8 kHz mono G.711
  std::string UserName;           // asks for a Basic login unless empty
  std::string Password;
  int Port = FreePort();  // a second server with the same options takes the first one's place
};

// Serves H.264 from the moment it is made, over TCP or UDP. Destroying it drops the clients as a
// power cut would.
class TRtspServer {
 public:
  explicit TRtspServer(const TRtspOptions& options = {});

  int Port() const { return FPort; }
  // Without the login.
  std::string URL() const;

  // The connections stay open, but nothing is sent or answered.
  void Stall() const;
  void Resume() const;

 private:
  int FPort;
  TProcess FProcess;
};

// How many milliseconds ago a picture of a stamped camera was made; nothing for another picture.
std::optional<double> PictureAge(const TZVMBitmap& picture, int framesPerSec);

}  // namespace vidpack::test
