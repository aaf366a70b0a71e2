// What waits for a stage of the frame pipeline.
#pragma once

#include <vidpack/camera/internal/MZVStageBytes.h>
#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/Export.h>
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
  TStageBytes Bytes;
  std::optional<TRawFormat> Raw;
  TEpoch Epoch = 0;
  // Bytes were dropped before these, so a picture begun before them can never be whole.
  bool IsCut = false;
};

// Any thread. Stream bytes gather; a raw picture replaces whatever waits.
//
// A stage that falls behind keeps only the newest picture: once more than kMostContinuing bytes
// wait, it keeps them from their last start marker, up to the largest picture, and drops the rest.
// Bytes that start no picture may only continue one that the next stage holds, and that many of
// them are given up with it. A buffer that grew large is not kept once it has been dealt with.
class VIDPACK_INTERNAL TStageInput {
 public:
  static constexpr size_t kMostContinuing = 16 << 20;
  // What an empty buffer may keep of its capacity for the next bytes.
  static constexpr size_t kKeptCapacity = 4 << 20;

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
  void Append(TByteView bytes) VIDPACK_REQUIRES(FMutex);
  void Cut(size_t keptFrom) VIDPACK_REQUIRES(FMutex);

  mutable TMutex FMutex;
  TStageData FWaiting VIDPACK_GUARDED_BY(FMutex);
  // The waiting bytes before this were looked at for a start marker, and the last one found.
  size_t FSearched VIDPACK_GUARDED_BY(FMutex) = 0;
  size_t FLastStart VIDPACK_GUARDED_BY(FMutex) = kNotFound;
  bool FIsBusy VIDPACK_GUARDED_BY(FMutex) = false;
};

}  // namespace vidpack
