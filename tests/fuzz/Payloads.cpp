// The payloads of received video and sound packets: whole pictures, change frames with their
// blocks, and sound blocks. Each picture is decoded and each block drawn as a receiver does.
#include <vidpack/streaming/internal/MZVImageCoders.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

namespace {

TZVImageCoders& Coders() {
  static TZVImageCoders coders;
  return coders;
}

// A receiver reads a stream's gathered bytes again only once the newest may end a payload. Cut at
// `cut`, the second piece must say so whenever it completes one.
template <class TTake, class TMayEnd>
void CheckLastPiece(TByteView bytes, size_t cut, TTake take, TMayEnd mayEnd) {
  TByteView rest = bytes.first(cut);
  take(rest, 0);
  TBytes joined(rest.begin(), rest.end());
  const size_t seen = joined.size();
  const TByteView piece = bytes.subspan(cut);
  joined.insert(joined.end(), piece.begin(), piece.end());
  TByteView all = joined;
  if (take(all, seen) > 0 && !mayEnd(piece)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t kind = data[0];
  const TByteView bytes(data + 1, size - 1);
  // A peer forges a frame's checksum as easily as its blocks: this kind comes sealed.
  TBytes sealed;
  if (kind % 4 == 3 && bytes.size() >= 64) {
    sealed.assign(bytes.begin(), bytes.end());
    ClearDiffTime(sealed, zvetMixFormatChange);
  }
  TByteView rest = sealed.empty() ? bytes : TByteView(sealed);
  switch (sealed.empty() ? kind % 3 : 1) {
    case 0: {
      const uint8_t imageType = kind / 3 % 4 + 1;
      for (const TZVFullFrame& frame : TakeFullFrames(rest, imageType)) {
        Coders().Decode(imageType, frame.Image);
      }
      break;
    }
    case 1:
      for (const TZVChangeFrame& frame : TakeChangeFrames(rest)) {
        // A receiver takes larger ones; these keep the runs quick.
        if (!FitsPixelLimit(frame.Size.Width, frame.Size.Height, 1 << 22)) continue;
        TZVMBitmap reference(frame.Size.Width, frame.Size.Height);
        for (const TZVFrameBlock& block : frame.Blocks) {
          const TZVMBitmap decoded = Coders().Decode(block.ImageType, block.Image);
          if (!decoded.IsEmpty()) ApplyBlock(reference, block, decoded);
        }
      }
      break;
    default:
      for (const TZVSoundBlock& block : TakeSoundBlocks(rest)) {
        if (block.Samples.size() > bytes.size()) __builtin_trap();
      }
  }
  if (rest.size() > bytes.size()) __builtin_trap();

  const size_t cut = bytes.size() * data[size - 1] / 256;
  const uint8_t imageType = kind / 3 % 4 + 1;
  CheckLastPiece(
      bytes, cut,
      [&](TByteView& part, size_t seen) { return TakeFullFrames(part, imageType, seen).size(); },
      [&](TByteView piece) { return MayEndFullFrame(piece, imageType); });
  CheckLastPiece(
      bytes, cut, [](TByteView& part, size_t seen) { return TakeChangeFrames(part, seen).size(); },
      MayEndChangeFrame);
  CheckLastPiece(
      bytes, cut, [](TByteView& part, size_t seen) { return TakeSoundBlocks(part, seen).size(); },
      MayEndSoundBlock);
  return 0;
}
