#include <vidpack/netclient/internal/ReplyBody.h>
#include <vidpack/platform/Bytes.h>

#include <algorithm>
#include <charconv>

namespace vidpack {

TReplyBody TReplyBody::OfLength(uint64_t length) {
  TReplyBody body;
  body.FLength = length;
  return body;
}

TReplyBody TReplyBody::InChunks() {
  TReplyBody body;
  body.FState = Size;
  return body;
}

size_t TReplyBody::Decode(std::span<uint8_t> data, std::string& overflow) {
  FReceived += data.size();
  if (FState == Plain) return data.size();

  size_t kept = 0;
  for (size_t at = 0; at < data.size();) {
    if (FState == Payload) {
      const size_t count = std::min<uint64_t>(*FChunkLeft, data.size() - at);
      if (kept != at) std::memmove(&data[kept], &data[at], count);
      kept += count;
      at += count;
      if ((*FChunkLeft -= count) > 0) break;
      FChunkLeft.reset();
      FState = Size;
    } else if (!TakeFraming(static_cast<char>(data[at++]))) {
      overflow.append(FSizeLine).append(AsText(data.subspan(at)));
      FState = Plain;
      break;
    }
  }
  return kept;
}

bool TReplyBody::TakeFraming(char c) {
  switch (FState) {
    case Size:
    case AfterSize:
      return TakeSizeCharacter(c);
    case Extension:
      if (c == '\n') EndSizeLine();
      break;
    case TrailerStart:
      if (c != '\r') FState = c == '\n' ? Ended : Trailer;
      break;
    case Trailer:
      if (c == '\n') FState = TrailerStart;
      break;
    default:
      FState = Overrun;
  }
  return true;
}

bool TReplyBody::TakeSizeCharacter(char c) {
  constexpr size_t kLongestSizeLine = 64;
  FSizeLine += c;
  if (FSizeLine.size() > kLongestSizeLine) return false;

  if (uint8_t digit = 0; std::from_chars(&c, &c + 1, digit, 16).ec == std::errc()) {
    FChunkLeft = FChunkLeft.value_or(0) * 16 + digit;
    return FState == Size && *FChunkLeft <= UINT32_MAX;
  }
  // Before the first digit comes the line end that closes the previous chunk.
  if (!FChunkLeft) return c == '\r' || c == '\n';
  if (c == '\n') {
    EndSizeLine();
    return true;
  }
  FState = c == ';' ? Extension : AfterSize;
  return c == ';' || c == '\r' || c == ' ' || c == '\t';
}

void TReplyBody::EndSizeLine() {
  FSizeLine.clear();
  FState = *FChunkLeft > 0 ? Payload : TrailerStart;
}

}  // namespace vidpack
