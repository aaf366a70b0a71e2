// What a media server answers to polls, cut where the first byte says, and polls as a server
// reads them.
#include <vidpack/streaming/internal/MZVPullProtocol.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t cut = data[0] + 1;
  const TByteView bytes(data + 1, size - 1);

  if (const auto poll = ParsePoll(bytes)) {
    if (!MayBeginPoll(bytes)) __builtin_trap();
  }

  size_t delivered = 0;
  TZVPullReplyReader reader(
      [&](const TZVHeaderPack&, const TZVPacket& packet) { delivered += packet.Payload.size(); });
  for (size_t at = 0; at < bytes.size(); at += cut) {
    TByteView piece = bytes.subspan(at, std::min(cut, bytes.size() - at));
    // Each call stops after one answer; the bytes it kept may hold more.
    for (size_t round = 0; round <= bytes.size(); ++round) {
      const auto status = reader.Read(piece);
      piece = {};
      if (status == TZVPullReplyReader::NeedsMore) break;
      if (status == TZVPullReplyReader::BadAnswer || status == TZVPullReplyReader::Malformed) {
        return 0;  // the connection would be closed
      }
    }
  }
  return 0;
}
