// A web server's replies to a GET with a login: their heads, redirects, challenges and chunked
// bodies. The input holds one reply for each request, split at "\n====\n".
// libFuzzer flags: -detect_leaks=0
// The leak check after each input would race the server's threads and blame buffers that a thread
// it has not seen yet holds; the sanitizer tests check the same code for leaks at exit.
#include <vidpack/netclient/MZVInet.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TInetHandle inet = fuzz::ReplyServer().Serve(fuzz::Text(data, size));
  int status = 0;
  if (InternetConnect(inet, "127.0.0.1", fuzz::ReplyServer().Port(), "user", "secret") &&
      HttpSendRequest(HttpOpenRequest(inet, "GET", "/video.mjpg")) && HttpQueryInfo(inet, status)) {
    uint8_t block[4096];
    for (size_t count; !IsBodyComplete(inet) && InternetReadFile(inet, block, count) && count;) {
      if (count > sizeof block) __builtin_trap();
    }
  }
  ZVRemoveSocket(inet);  // the next input starts on a connection of its own
  return 0;
}
