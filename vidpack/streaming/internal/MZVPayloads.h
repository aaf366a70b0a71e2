// The payloads of video and sound packets (docs/wire-protocol.md). Datagrams bring them in pieces
// and lose some, so the readers work on a run of bytes and look for the markers.
#pragma once

#include <vidpack/foundation/MZVWire.h>
#include <vidpack/platform/Geometry.h>

namespace vidpack {

// How one picture is coded; OnEncodeVideo and OnDecodeVideo name these.
inline constexpr uint8_t kImageJPEG = 1;
inline constexpr uint8_t kImageHWL = 2;
inline constexpr uint8_t kImageBMP = 3;
inline constexpr uint8_t kImagePNG = 4;

constexpr bool IsChangeEncoding(TZVEncodingType encoding) { return encoding % 2 != 0; }
// 0 for the mixed encodings.
constexpr uint8_t ImageTypeOf(TZVEncodingType encoding) {
  return encoding < zvetMixFormat ? encoding / 2 + 1 : 0;
}
constexpr TZVEncodingType FullEncodingOf(uint8_t imageType) {
  return static_cast<TZVEncodingType>((imageType - 1) * 2);
}

// Milliseconds: on the sender's clock, and since its frame before.
struct TZVFrameTimes {
  int64_t StartTime = 0;
  int64_t DiffTime = 0;
};

struct TZVFullFrame {
  TZVFrameTimes Times;
  TByteView Image;
};

struct TZVFrameBlock {
  TRect Rect;
  uint8_t ImageType = 0;
  uint16_t Diff = 0;  // 0 for a plain copy; otherwise it counts the frames since the key frame
  TByteView Image;
};

struct TZVChangeFrame {
  TSize Size;
  TZVFrameTimes Times;
  uint8_t Number = 0;  // of the key frame
  std::vector<TZVFrameBlock> Blocks;
};

struct TZVSoundBlock {
  int64_t StartTime = 0;
  uint32_t Duration = 0;
  TByteView Samples;
};

TBytes MakeFullFrame(uint8_t imageType, const TZVFullFrame& frame);
TBytes MakeChangeFrame(const TZVChangeFrame& frame);
TBytes MakeSoundBlock(const TZVSoundBlock& block);
// For a frame whose predecessor was never sent.
void ClearDiffTime(TBytes& payload, TZVEncodingType encoding);

// Each takes the complete ones from the front of `bytes`, oldest first, and leaves what may still
// become one. `seen` is the count of bytes that the call before left.
std::vector<TZVFullFrame> TakeFullFrames(TByteView& bytes, uint8_t imageType, size_t seen = 0);
std::vector<TZVChangeFrame> TakeChangeFrames(TByteView& bytes, size_t seen = 0);
std::vector<TZVSoundBlock> TakeSoundBlocks(TByteView& bytes, size_t seen = 0);

}  // namespace vidpack
