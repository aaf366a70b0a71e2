#pragma once

#include <vidpack/platform/Bytes.h>

#include <cmath>
#include <numbers>
#include <string>

namespace vidpack::test {

inline constexpr int kToneRate = 8000;
inline constexpr int kTonePitch = 440;

// 16-bit samples `first` to `first + count` of an endless tone.
inline TBytes Tone(int first, int count, int channels = 1) {
  TBytes pcm;
  for (int i = 0; i < count * channels; ++i) {
    const double angle = 2 * std::numbers::pi * kTonePitch * (first + i / channels) / kToneRate;
    const auto sample = static_cast<int16_t>(10000 * std::sin(angle));
    pcm.insert(pcm.end(), {static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8)});
  }
  return pcm;
}

// The periods in 16-bit mono sound.
inline int CountPeriods(const std::string& pcm) {
  int periods = 0;
  bool isHigh = false;
  for (size_t i = 1; i < pcm.size(); i += 2) {
    const auto level = static_cast<int8_t>(pcm[i]);
    if (isHigh ? level < -10 : level > 10) periods += isHigh = !isHigh;
  }
  return periods;
}

}  // namespace vidpack::test
