// Cameras frame their pictures in many ways, and some wrongly. So the part headers are ignored,
// and the pictures are found by their own start and end markers.
#pragma once

#include <vidpack/platform/Bytes.h>

#include <optional>

namespace vidpack {

// Looks at each byte once, and keeps only the picture that is not complete yet.
class TJpegScanner {
 public:
  // A picture that grows beyond this is dropped.
  static constexpr size_t kLargestPicture = 64 << 20;

  // Takes the bytes and leaves the vector empty.
  void Append(TBytes& bytes);
  // The next whole picture, with both markers. It is good until the next Append.
  std::optional<TByteView> Next();
  void Clear();

 private:
  std::optional<size_t> MarkerLength(size_t at) const;

  TBytes FBytes;
  size_t FScanned = 0;  // may lie past the end, inside a segment that is passed over
  size_t FStart = kNotFound;
};

}  // namespace vidpack
