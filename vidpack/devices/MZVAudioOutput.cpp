/*
 * Raises the host's OnGetAudio for a block and does nothing more, so a derived output can call it
 * before its own work.
 */
#include <vidpack/devices/MZVAudioOutput.h>

namespace vidpack {

void TCustomZVAudioOutput::PlayAudio(TMemoryStream& stream, int& dataSize, const TGUID& /*guid*/,
                                     uint16_t audioIndex, int64_t& startTime, uint32_t& duration,
                                     int& samplesPerSec, TZVBitsPerSample& bitsPerSample,
                                     int& channels, bool allowUpdateTime, bool /*allowDrop*/) {
  if (!OnGetAudio) return;
  // Rewound so that the handler reads the block from its first byte.
  stream.SetPosition(0);
  OnGetAudio(this, stream, dataSize, audioIndex, startTime, duration, samplesPerSec, bitsPerSample,
             channels, allowUpdateTime);
}

}  // namespace vidpack
