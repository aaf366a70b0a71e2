#include <vidpack/foundation/MZVWire.h>

#include <algorithm>

namespace vidpack {
namespace {

constexpr int64_t kMarkerSize = sizeof(TZVMarker);

struct THit {
  int64_t Position = -1;
  TZVMarker Marker{};
};

// The earliest of the markers. Reads in blocks, so that a file costs no more than memory.
THit SearchStream(int64_t start, TStream& stream, std::initializer_list<TZVMarker> markers) {
  std::array<uint8_t, 8192> buffer;
  for (start = std::max<int64_t>(start, 0); stream.Size() - start >= kMarkerSize;) {
    stream.SetPosition(start);
    TByteView block = std::span(buffer).first(stream.Read(buffer));
    if (std::ssize(block) < kMarkerSize) break;
    THit hit;
    for (const TZVMarker& marker : markers) {
      const size_t at = FindBytes(block, marker);
      if (at == kNotFound) continue;
      hit = {start + static_cast<int64_t>(at), marker};
      block = block.first(at + kMarkerSize);
    }
    if (hit.Position >= 0) {
      stream.SetPosition(hit.Position + kMarkerSize);
      return hit;
    }
    start += std::ssize(block) - (kMarkerSize - 1);  // a marker may lie across two blocks
  }
  return {};
}

}  // namespace

int64_t SearchMarkerSingle(int64_t start, TStream& stream, const TZVMarker& marker) {
  return SearchStream(start, stream, {marker}).Position;
}

int64_t SearchMarkerProtocol(int64_t start, TStream& stream, TZVProtocol& protocol) {
  const THit hit = SearchStream(start, stream, {HEADER_MARKER_TCP, HEADER_MARKER_UDP});
  if (hit.Position >= 0) protocol = hit.Marker == HEADER_MARKER_UDP ? zvpUDP : zvpTCP;
  return hit.Position;
}

bool SearchMarkerFast(int64_t start, TMemoryStream& stream, TByteView marker) {
  const size_t at = FindBytes(stream.Memory(), marker, std::max<int64_t>(start, 0));
  if (at == kNotFound || at + marker.size() == stream.Memory().size()) return false;
  stream.SetPosition(static_cast<int64_t>(at + marker.size()));
  return true;
}

bool GetMarkerOffs(TMemoryStream& stream, int64_t& start, int64_t& end, bool findStart) {
  end = 0;
  if (findStart) start = SearchMarkerSingle(start, stream, MARKER);
  if (findStart && start < 0) return false;
  end = SearchMarkerSingle(start + kMarkerSize, stream, MARKER);
  if (end < 0) end = stream.Size();
  return true;
}

}  // namespace vidpack
