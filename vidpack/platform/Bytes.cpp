#include <vidpack/platform/Bytes.h>

#include <algorithm>

namespace vidpack {

size_t FindBytes(TByteView haystack, TByteView needle, size_t from) {
  if (from >= haystack.size() || needle.empty()) return kNotFound;
  const void* found = memmem(&haystack[from], haystack.size() - from, needle.data(), needle.size());
  return found ? static_cast<const uint8_t*>(found) - haystack.data() : kNotFound;
}

TByteWriter& TByteWriter::WriteBytes(TByteView bytes) {
  if (FGrowing) {
    FGrowing->insert(FGrowing->end(), bytes.begin(), bytes.end());
    FPosition = FGrowing->size();
    return *this;
  }
  Assert(FPosition <= FFixed.size() && bytes.size() <= FFixed.size() - FPosition);
  std::ranges::copy(bytes, FFixed.subspan(FPosition).begin());
  FPosition += bytes.size();
  return *this;
}

TByteWriter& TByteWriter::WriteZeros(size_t count) {
  for (; count > 0; --count) Write<uint8_t>(0);
  return *this;
}

}  // namespace vidpack
