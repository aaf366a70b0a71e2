// The shape of PCM that the sound devices capture and play.
#pragma once

namespace vidpack {

// 8-bit unsigned or 16-bit signed little-endian samples, channels in the WAV order.
struct TWaveFormat {
  int SamplesPerSec = 0;
  int BitsPerSample = 0;
  int Channels = 0;
};

}  // namespace vidpack
