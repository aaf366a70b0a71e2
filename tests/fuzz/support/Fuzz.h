// What the fuzz targets share: the library started as a host starts it, and a peer on loopback
// that answers each request with the next of the replies that an input holds.
#pragma once

#include <vidpack/netclient/MZVInet.h>
#include <vidpack/platform/Bytes.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Network.h"

namespace vidpack::fuzz {

// Every target is started with a Qt application and the library, both kept to the end.
// Runs what the library posted to the main thread.
void Pump();

// The input's bytes as text.
inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits at each "\n====\n", so that one input can answer several requests.
std::vector<std::string> Replies(std::string_view input);

// Reads a request's head, then answers with the next reply of those it was given, and closes the
// connection after the last. It outlives the inputs, so its port stays the same.
class TReplyServer {
 public:
  TReplyServer();
  uint16_t Port() const { return static_cast<uint16_t>(FServer.Port()); }
  // Takes the replies from the input, and gives a client handle for them.
  TInetHandle Serve(std::string_view input) { return Serve(Replies(input)); }
  TInetHandle Serve(std::vector<std::string> replies);

 private:
  std::optional<std::string> NextReply(bool& isLast);

  std::mutex FMutex;
  std::vector<std::string> FReplies;
  size_t FNext = 0;
  test::TScriptedServer FServer;
};

// The one of the process, made on first use.
TReplyServer& ReplyServer();

}  // namespace vidpack::fuzz
