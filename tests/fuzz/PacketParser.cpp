// A TCP stream of packets, cut where the first byte says, and the same bytes as one datagram.
#include <vidpack/streaming/internal/MZVPacketParser.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The cut is from 1 to 256 bytes and never zero, so the loop below moves forward: a first byte
  // of 0 feeds single bytes, 255 feeds 256 at a time.
  const size_t cut = data[0] + 1;
  const TByteView bytes(data + 1, size - 1);

  TBytes inflated;
  if (const auto packet = ParseDatagram(bytes, inflated)) {
    if (packet->Payload.size() > inflated.size() + packet->Wire.size()) __builtin_trap();
  }

  TZVPacketParser parser;
  TBytes pending;
  for (size_t at = 0; at < bytes.size(); at += cut) {
    const TByteView piece = bytes.subspan(at, std::min(cut, bytes.size() - at));
    pending.insert(pending.end(), piece.begin(), piece.end());
    TByteView input(pending);
    while (const auto packet = parser.Next(input)) {
      if (packet->IsDamaged && (!packet->Payload.empty() || !packet->Wire.empty()))
        __builtin_trap();
    }
    // Keeps the input.size() bytes at the tail that the parser has not used: with 10 pending and 3
    // left, the first 7 go. Erasing moves the bytes under the view, which is made anew for the
    // next piece.
    pending.erase(pending.begin(), pending.end() - static_cast<ptrdiff_t>(input.size()));
  }
  return 0;
}
