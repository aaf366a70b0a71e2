// Follows the body of a reply as it arrives: strips the chunk framing, and knows whether the body
// has ended, which decides whether its connection can carry another request.
#pragma once

#include <vidpack/platform/Export.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vidpack {

class VIDPACK_EXPORT TReplyBody {
 public:
  // One that only the end of the connection ends.
  TReplyBody() = default;
  static TReplyBody OfLength(uint64_t length);
  static TReplyBody InChunks();

  // Takes bytes from the wire, leaves the payload at the start of `data` and gives its size. Bytes
  // that cannot be chunk framing end the de-chunking: they and all that follows are payload, and
  // are appended to `overflow`.
  size_t Decode(std::span<uint8_t> data, std::string& overflow);

  bool IsChunked() const { return FState != Plain; }
  bool HasSeenLastChunk() const { return FState >= TrailerStart; }
  // The announced length or the last chunk has come.
  bool IsComplete() const { return HasSeenLastChunk() || (FLength && FReceived >= *FLength); }
  // An end was announced and has not come.
  bool IsIncomplete() const { return (IsChunked() || FLength) && !IsComplete(); }
  // Every byte of the reply has come, and not one more.
  bool EndedExactly() const { return FState == Ended || (FLength && FReceived == *FLength); }

 private:
  enum TState : uint8_t {
    Plain,
    Size,
    AfterSize,
    Extension,
    Payload,
    TrailerStart,
    Trailer,
    Ended,
    Overrun,
  };

  bool TakeFraming(char c);
  bool TakeSizeCharacter(char c);
  void EndSizeLine();

  TState FState = Plain;
  std::optional<uint64_t> FLength;
  uint64_t FReceived = 0;
  std::optional<uint64_t> FChunkLeft;  // nothing until a size line has a digit
  std::string FSizeLine;               // kept until it is known to be one
};

}  // namespace vidpack
