// What waits for a stage of the frame pipeline.
#pragma once

#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/ThreadSafety.h>

#include <optional>

namespace vidpack {

// Counts the times that the pipeline was cleared. Everything in it carries the epoch in which it
// entered, and a stage refuses what is older than the last clearing. So clearing never has to wait
// for a stage that is busy.
using TEpoch = uint64_t;

struct TRawFormat {
  int BitsPerPixel = 0;
  int Width = 0;
  int Height = 0;
};

// A piece of a JPEG stream, or one raw top-down picture.
struct TStageData {
  TBytes Bytes;
  std::optional<TRawFormat> Raw;
  TEpoch Epoch = 0;
};

// Any thread. Stream bytes gather; a raw picture replaces whatever waits.
class TStageInput {
 public:
  void Put(TByteView bytes, std::optional<TRawFormat> raw);
  // Swaps buffers where it can, and leaves the bytes of `data` empty.
  void Put(TStageData& data);

  // Exchanges the empty buffer of `data` for what waits. Call Done when that is dealt with.
  bool Take(TStageData& data);
  void Done();

  void Clear(TEpoch epoch);
  size_t Size() const;
  // Nothing waits and nothing is being dealt with.
  bool IsIdle() const;

 private:
  void MakeRoom(std::optional<TRawFormat> raw) VIDPACK_REQUIRES(FMutex);

  mutable TMutex FMutex;
  TStageData FWaiting VIDPACK_GUARDED_BY(FMutex);
  bool FIsBusy VIDPACK_GUARDED_BY(FMutex) = false;
};

}  // namespace vidpack
