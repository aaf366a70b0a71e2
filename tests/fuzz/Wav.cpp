// A WAV file's header, and its samples as far as the header says they go.
#include <vidpack/devices/Mzvwavfile.h>
#include <vidpack/foundation/MZVType.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream(TByteView(data, size));
  int sampleCount = 0;
  int samplesPerSec = 0;
  int16_t bitsPerSample = 0;
  int16_t channels = 0;
  try {
    ReadWaveHeader(stream, sampleCount, samplesPerSec, bitsPerSample, channels);
  } catch (const EZVMediaError&) {
    return 0;
  }
  if (sampleCount < 0 || channels <= 0 || bitsPerSample <= 0) __builtin_trap();
  const int64_t bytes = int64_t{sampleCount} * (channels * bitsPerSample / 8);
  if (stream.Position() + bytes > stream.Size()) __builtin_trap();  // "really holds"
  return 0;
}
