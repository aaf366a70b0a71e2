// Blocks of PCM and WAV files made for the tests, and what the tests read out of them.
#pragma once

#include <vidpack/platform/Streams.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace vidpack::test {

// Stores the low byte first, so 258 becomes 02 01 and -32768 becomes 00 80. A value outside the
// 16-bit range wraps instead of saturating: 32768 comes out as -32768, so callers must keep within
// range.
inline TBytes Samples16(const std::vector<int>& values) {
  TBytes bytes;
  for (const int value : values) {
    const auto sample = static_cast<int16_t>(value);
    bytes.insert(bytes.end(), {static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8)});
  }
  return bytes;
}

// Inverse of Samples16 on a little-endian host. The condition i + 1 < size leaves out an odd last
// byte, and an empty view gives an empty list. Copying through memcpy avoids reading a 16-bit
// value from an unaligned address.
inline std::vector<int> Values16(TByteView bytes) {
  std::vector<int> values;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    int16_t sample = 0;
    std::memcpy(&sample, bytes.data() + i, 2);
    values.push_back(sample);
  }
  return values;
}
inline std::vector<int> Values16(const TMemoryStream& stream) { return Values16(stream.Memory()); }
inline std::vector<int> Values16(const std::string& text) { return Values16(AsBytes(text)); }
// Gives the raw bytes as 0 to 255; the 128 that stands for silence is not subtracted.
inline std::vector<int> Values8(const TMemoryStream& stream) {
  return {stream.Memory().begin(), stream.Memory().end()};
}

inline TBytes Sine16(double frequency, int rate, int count, double amplitude = 16000) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) {
    // The amplitude must stay within 32767, since Samples16 wraps what is larger.
    values.push_back(static_cast<int>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate))));
  }
  return Samples16(values);
}

inline TBytes Sine8(double frequency, int rate, int count) {
  TBytes bytes;
  for (int i = 0; i < count; ++i) {
    // Swings by 100 around the centre, so the bytes stay within 28 and 228.
    bytes.push_back(static_cast<uint8_t>(
        128 + std::lround(100 * std::sin(2 * std::numbers::pi * frequency * i / rate))));
  }
  return bytes;
}

// From the rising zero crossings of 16-bit sound.
inline double DominantFrequency(TByteView bytes, int rate) {
  const std::vector<int> values = Values16(bytes);
  int first = -1;
  int last = -1;
  int crossings = 0;
  for (size_t i = 1; i < values.size(); ++i) {
    if (values[i - 1] < 0 && values[i] >= 0) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
      ++crossings;
    }
  }
  // N crossings span N - 1 periods. A 500 Hz tone at 8000 crosses at samples 16, 32 and 48, which
  // gives 2 * 8000 / 32 = 500. With fewer than two crossings there is no period to measure, and
  // the early 0 also avoids dividing by zero.
  return crossings < 2 ? 0 : (crossings - 1) * double(rate) / (last - first);
}
inline double DominantFrequency(const TMemoryStream& stream, int rate) {
  return DominantFrequency(stream.Memory(), rate);
}

inline uint32_t ReadLE32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  // The caller must make sure that four bytes exist at the offset; nothing is checked here.
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

inline void PutLE(TBytes& bytes, uint32_t value, int size) {
  // Lowest byte first. The size must not exceed 4, because shifting a 32-bit value by 32 or more
  // is undefined.
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutId(TBytes& bytes, const char* id) { bytes.insert(bytes.end(), id, id + 4); }

// A chunk of `size` bytes, padded to an even length.
inline TBytes Chunk(const char* id, uint32_t size) {
  TBytes bytes;
  PutId(bytes, id);
  PutLE(bytes, size, 4);
  // The stated length leaves the pad byte out: a size of 3 states 3 and is followed by four filler
  // bytes. A size of 0 leaves the bare 8-byte header.
  bytes.resize(bytes.size() + size + (size & 1), 0xEE);
  return bytes;
}

struct TWavOptions {
  TBytes Before;  // chunks between the format and the data
  // Stated length of the format chunk. Above 16 adds filler; below 16 still writes the sixteen
  // bytes.
  uint32_t InfoLen = 16;
  uint16_t WaveType = 1;
  uint16_t Channels = 2;
  uint16_t Bits = 8;
  uint32_t Rate = 8000;
  // Changes only the stated length; the twenty sample bytes are written regardless.
  uint32_t DataLen = 20;
  bool NoData = false;
  uint32_t JunkLen = 0;  // a length to state for the first chunk in Before instead of its own
};

// 8-bit samples 1, 2, ... 20.
inline TBytes WavBytes(const TWavOptions& options) {
  TBytes bytes;
  PutId(bytes, "RIFF");
  PutLE(bytes, 0, 4);
  PutId(bytes, "WAVE");
  PutId(bytes, "fmt ");
  PutLE(bytes, options.InfoLen, 4);
  PutLE(bytes, options.WaveType, 2);
  PutLE(bytes, options.Channels, 2);
  PutLE(bytes, options.Rate, 4);
  PutLE(bytes, options.Rate * options.Channels, 4);
  PutLE(bytes, options.Channels, 2);
  PutLE(bytes, options.Bits, 2);
  if (options.InfoLen > 16) bytes.resize(bytes.size() + options.InfoLen - 16, 0xDD);
  TBytes before = options.Before;
  if (options.JunkLen && before.size() >= 8) {
    // Bytes 4 to 7 of Before are the length field of its first chunk, right after the four-letter
    // id.
    for (int i = 0; i < 4; ++i) before[4 + i] = static_cast<uint8_t>(options.JunkLen >> (8 * i));
  }
  bytes.insert(bytes.end(), before.begin(), before.end());
  if (options.NoData) return bytes;
  PutId(bytes, "data");
  PutLE(bytes, options.DataLen, 4);
  for (int i = 1; i <= 20; ++i) bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

}  // namespace vidpack::test
