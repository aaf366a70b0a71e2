/*
 * Starts the process for a fuzz target and plays the peer that its client talks to. Serve swaps in
 * an input's replies and returns a fresh client handle; the server's connection code then takes
 * them one by one through NextReply. The list and its index are shared between those threads, so
 * both are touched only under the mutex.
 */
#include "tests/fuzz/support/Fuzz.h"

#include <vidpack/Package.h>

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  new vidpack::TPackage;
  return 0;
}

namespace vidpack::fuzz {

void Pump() { QCoreApplication::processEvents(); }

std::vector<std::string> Replies(std::string_view input) {
  constexpr std::string_view kSeparator = "\n====\n";
  std::vector<std::string> replies;
  // The result is never empty: an empty input gives one empty reply, and a separator at the end
  // adds another.
  for (size_t at = 0;;) {
    const size_t end = input.find(kSeparator, at);
    replies.emplace_back(input.substr(at, end - at));
    if (end == input.npos) return replies;
    at = end + kSeparator.size();
  }
}

TReplyServer::TReplyServer()
    : FServer([this](test::TConnection& connection) {
        while (!connection.ReadHead().empty()) {
          bool isLast = true;
          const std::optional<std::string> reply = NextReply(isLast);
          if (!reply || !connection.Send(*reply) || isLast) return;
        }
      }) {}

TInetHandle TReplyServer::Serve(std::vector<std::string> replies) {
  {
    const std::lock_guard lock(FMutex);
    FReplies = std::move(replies);
    FNext = 0;
  }
  TInetHandle inet(InternetOpen("fuzz"));
  // A reply that stops short leaves the client waiting this long.
  SetInetWaits(inet, {.ConnectTimeOut = 100, .WaitSend = 100, .WaitRecv = 100});
  return inet;
}

// Returns a copy made under the lock, as Serve may replace the list while the reply is being sent.
// Of three replies, the one at index 2 sets isLast.
std::optional<std::string> TReplyServer::NextReply(bool& isLast) {
  const std::lock_guard lock(FMutex);
  if (FNext >= FReplies.size()) return std::nullopt;
  isLast = FNext + 1 == FReplies.size();
  return FReplies[FNext++];
}

TReplyServer& ReplyServer() {
  static TReplyServer* const server = new TReplyServer;  // its threads may outlive main
  return *server;
}

}  // namespace vidpack::fuzz
