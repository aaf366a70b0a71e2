// Hands blocks to an audio output the way a source does.
#pragma once

#include <vidpack/devices/MZVAudioOutput.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/foundation/Mzvformatinfo.h>

namespace vidpack::test {

inline void Deliver(TCustomZVAudioOutput& output, TMemoryStream& block, const TGUID& guid, int rate,
                    TZVBitsPerSample bits, int channels = 1) {
  int size = static_cast<int>(block.Size());
  int64_t start = ZVMGetTickCountSinceStart();
  auto duration = static_cast<uint32_t>(GetTrackMSec(size, rate, bits, channels));
  output.PlayAudio(block, size, guid, 0, start, duration, rate, bits, channels, false, true);
}

}  // namespace vidpack::test
