// An RTSP server's replies to a login and its DESCRIBE, then to SETUP for each stream that the
// description names, and to PLAY. The input holds one reply for each request, split at "\n====\n".
// libFuzzer flags: -detect_leaks=0
// The leak check after each input would race the server's threads and blame buffers that a thread
// it has not seen yet holds; the sanitizer tests check the same code for leaks at exit.
#include <vidpack/netclient/MZVInet.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TInetHandle inet = fuzz::ReplyServer().Serve(fuzz::Text(data, size));
  if (RtspInternetConnect(inet, "127.0.0.1", fuzz::ReplyServer().Port(), "/stream", "user",
                          "secret")) {
    const int channels = static_cast<int>(GetRTSPChannels(inet).size());
    for (int channel = 0; channel < std::min(channels, 4); ++channel) {
      SetRTSPChannel(inet, channel);
      if (!SendRTSPCmd(inet, "SETUP")) break;
    }
    SendRTSPCmd(inet, "PLAY");
  }
  ZVRemoveSocket(inet);
  return 0;
}
