// Cameras frame their pictures in many ways, and some wrongly. So the part headers are ignored,
// and the pictures are found by their own start and end markers.
#pragma once

#include <vidpack/camera/internal/MZVStageBytes.h>
#include <vidpack/platform/Export.h>

#include <vidpack/platform/Bytes.h>

#include <optional>

namespace vidpack {

// Looks at each byte about once, and keeps only the picture that is not complete yet.
class VIDPACK_INTERNAL TJpegScanner {
 public:
  // A picture that grows beyond this is dropped.
  static constexpr size_t kLargestPicture = 64 << 20;

  // Takes the bytes and leaves the vector empty.
  void Append(TStageBytes& bytes);
  void Append(TByteView bytes);
  // The next whole picture, with both markers. It is good until the next Append.
  std::optional<TByteView> Next();
  // No more bytes will come, so an Exif segment that is still open when they end was false.
  void Finish();
  void Clear();

 private:
  enum TStep { Wait, Go, Found };

  TStep Look(size_t at);
  TStep LookInsideExif(size_t at);
  void DistrustExif();

  TStageBytes FBytes;
  size_t FScanned = 0;
  size_t FStart = kNotFound;
  // The Exif segment of the picture at FStart. Its thumbnail has markers of its own, so they are
  // told apart from the picture's; but its length is believed only while the bytes agree with it.
  size_t FExifBody = kNotFound;
  size_t FExifEnd = kNotFound;
  bool FInThumbnail = false;
  bool FHadThumbnail = false;
  bool FIsFinished = false;
};

}  // namespace vidpack
