// The payloads of video and sound packets (docs/wire-protocol.md). Datagrams bring them in pieces
// and lose some, so the readers work on a run of bytes and look for the markers.
#pragma once

#include <vidpack/platform/Export.h>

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
struct VIDPACK_INTERNAL TZVFrameTimes {
  int64_t StartTime = 0;
  int64_t DiffTime = 0;
};

struct VIDPACK_INTERNAL TZVFullFrame {
  TZVFrameTimes Times;
  TByteView Image;
};

struct VIDPACK_INTERNAL TZVFrameBlock {
  TRect Rect;
  uint8_t ImageType = 0;
  uint16_t Diff = 0;  // 0 for a plain copy; otherwise it counts the frames since the key frame
  TByteView Image;
};

struct VIDPACK_INTERNAL TZVChangeFrame {
  TSize Size;
  TZVFrameTimes Times;
  uint8_t Number = 0;  // of the key frame
  std::vector<TZVFrameBlock> Blocks;
};

struct VIDPACK_INTERNAL TZVSoundBlock {
  int64_t StartTime = 0;
  uint32_t Duration = 0;
  TByteView Samples;
};

VIDPACK_INTERNAL TBytes MakeFullFrame(uint8_t imageType, const TZVFullFrame& frame);
VIDPACK_INTERNAL TBytes MakeChangeFrame(const TZVChangeFrame& frame);
VIDPACK_INTERNAL TBytes MakeSoundBlock(const TZVSoundBlock& block);
// For a frame whose predecessor was never sent.
VIDPACK_INTERNAL void ClearDiffTime(TBytes& payload, TZVEncodingType encoding);

// Each takes the complete ones from the front of `bytes`, oldest first, and leaves what may still
// become one. `seen` is the count of bytes that the call before left.
VIDPACK_INTERNAL std::vector<TZVFullFrame> TakeFullFrames(TByteView& bytes, uint8_t imageType,
                                                          size_t seen = 0);
VIDPACK_INTERNAL std::vector<TZVChangeFrame> TakeChangeFrames(TByteView& bytes, size_t seen = 0);
VIDPACK_INTERNAL std::vector<TZVSoundBlock> TakeSoundBlocks(TByteView& bytes, size_t seen = 0);

// True when the next bytes of a stream may end one of its payloads: they hold its end marker, or
// begin with the rest of one. A payload that no such bytes end is not yet whole.
VIDPACK_INTERNAL bool MayEndFullFrame(TByteView bytes, uint8_t imageType);
VIDPACK_INTERNAL bool MayEndChangeFrame(TByteView bytes);
VIDPACK_INTERNAL bool MayEndSoundBlock(TByteView bytes);

}  // namespace vidpack
