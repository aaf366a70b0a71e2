#include <vidpack/devices/Mzvwavfile.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/foundation/Mzvstr.h>

#include <cstring>

namespace vidpack {
namespace {

constexpr std::array<char, 4> Id(const char (&text)[5]) {
  return {text[0], text[1], text[2], text[3]};
}

void Fail(const char* message) { throw EZVMediaError(message); }

std::array<char, 4> ReadId(TByteReader& reader) {
  std::array<char, 4> id{};
  const TByteView bytes = reader.ReadBytes(4);
  if (reader.Ok()) std::memcpy(id.data(), bytes.data(), 4);
  return id;
}

}  // namespace

void CreateWaveHeader(int sampleCount, int samplesPerSec, int16_t bitsPerSample, int16_t channels,
                      TWaveHeader& waveHeader, TDataHeader& dataHeader) {
  if (sampleCount < 0 || samplesPerSec < 1) Fail(mzvmsgErrorWrongParameters);
  const int64_t dataLen = int64_t{bitsPerSample} * sampleCount / 8 * channels;
  waveHeader = {
      .idRiff = Id("RIFF"),
      .RiffLen = static_cast<uint32_t>(dataLen + 36),
      .idWave = Id("WAVE"),
      .idFmt = Id("fmt "),
      .InfoLen = 16,
      .WaveType = 1,
      .Ch = static_cast<uint16_t>(channels),
      .Freq = static_cast<uint32_t>(samplesPerSec),
      .BytesPerSec = static_cast<uint32_t>(channels * (int64_t{bitsPerSample} * samplesPerSec / 8)),
      .align = static_cast<uint16_t>(bitsPerSample * channels / 8),
      .Bits = static_cast<uint16_t>(bitsPerSample)};
  dataHeader = {.idData = Id("data"), .DataLen = static_cast<uint32_t>(dataLen)};
}

void WriteWaveHeader(TStream& stream, const TWaveHeader& header, const TDataHeader& data) {
  TBytes bytes;
  TByteWriter writer(bytes);
  writer.WriteBytes(AsBytes({header.idRiff.data(), 4}))
      .Write<uint32_t>(header.RiffLen)
      .WriteBytes(AsBytes({header.idWave.data(), 4}))
      .WriteBytes(AsBytes({header.idFmt.data(), 4}))
      .Write<uint32_t>(header.InfoLen)
      .Write<uint16_t>(header.WaveType)
      .Write<uint16_t>(header.Ch)
      .Write<uint32_t>(header.Freq)
      .Write<uint32_t>(header.BytesPerSec)
      .Write<uint16_t>(header.align)
      .Write<uint16_t>(header.Bits)
      .WriteBytes(AsBytes({data.idData.data(), 4}))
      .Write<uint32_t>(data.DataLen);
  stream.WriteBuffer(bytes);
}

void SaveSound(TStream& stream, int sampleCount, int samplesPerSec, int16_t bitsPerSample,
               int16_t channels, const TZVWaveSampleCallback& callback) {
  if ((bitsPerSample != 8 && bitsPerSample != 16) || channels < 1 || channels > 2) {
    Fail(mzvmsgErrorWrongParameters);
  }
  TWaveHeader header;
  TDataHeader data;
  CreateWaveHeader(sampleCount, samplesPerSec, bitsPerSample, channels, header, data);
  WriteWaveHeader(stream, header, data);
  const size_t sampleBytes = bitsPerSample / 8;
  TBytes samples;
  samples.reserve(static_cast<size_t>(sampleCount) * sampleBytes * channels);
  std::array<uint8_t, 2> buffer{};
  for (int i = 0; i < sampleCount; ++i) {
    for (int16_t channel = 0; channel < channels; ++channel) {
      buffer = {};
      callback(channel, i, buffer);
      samples.insert(samples.end(), buffer.begin(), buffer.begin() + sampleBytes);
    }
  }
  stream.WriteBuffer(samples);
}

void ReadWaveHeader(TStream& stream, int& sampleCount, int& samplesPerSec, int16_t& bitsPerSample,
                    int16_t& channels) {
  TBytes head(36);
  head.resize(stream.Read(head));
  TByteReader reader(head);
  const auto riff = ReadId(reader);
  reader.Skip(4);
  const auto wave = ReadId(reader);
  const auto fmt = ReadId(reader);
  const uint32_t infoLen = reader.Read<uint32_t>();
  const auto waveType = static_cast<int16_t>(reader.Read<uint16_t>());
  const uint16_t ch = reader.Read<uint16_t>();
  const uint32_t freq = reader.Read<uint32_t>();
  reader.Skip(6);
  const uint16_t bits = reader.Read<uint16_t>();
  if (riff != Id("RIFF")) Fail(mzvmsgErrorWrongIdRIFF);
  if (wave != Id("WAVE")) Fail(mzvmsgErrorWrongIdWAVE);
  if (fmt != Id("fmt ")) Fail(mzvmsgErrorWrongIdFmt);
  // Both are handed on as 16-bit signed numbers.
  const int64_t frameBytes = int64_t{ch} * bits / 8;
  if (!reader.Ok() || (waveType != 1 && waveType > 0) || infoLen < 16 || freq < 1 ||
      freq > kHighestWaveRate || frameBytes < 1 || ch > INT16_MAX || bits > INT16_MAX) {
    Fail(mzvmsgErrorUnknownWAVFormat);
  }
  channels = static_cast<int16_t>(ch);
  samplesPerSec = static_cast<int>(freq);
  bitsPerSample = static_cast<int16_t>(bits);

  // Real files have a few chunks before their samples; millions of empty ones would hold the
  // caller, which is the main thread, for as long as it takes to read them.
  constexpr int kMostChunks = 1024;
  int64_t position = stream.Position() + (int64_t{infoLen} - 16) + (infoLen & 1);
  for (int chunks = 0;; ++chunks) {
    if (position + 8 > stream.Size() || chunks == kMostChunks) Fail(mzvmsgErrorWrongIdData);
    stream.SetPosition(position);
    std::array<uint8_t, 8> chunk{};
    stream.ReadBuffer(chunk);
    TByteReader chunkReader(chunk);
    const auto id = ReadId(chunkReader);
    const uint32_t length = chunkReader.Read<uint32_t>();
    position += 8;
    if (id == Id("data")) {
      const int64_t available = std::min<int64_t>(length, stream.Size() - position);
      sampleCount = static_cast<int>(std::min<int64_t>(available / frameBytes, INT32_MAX));
      return;
    }
    position += int64_t{length} + (length & 1);
  }
}

}  // namespace vidpack
