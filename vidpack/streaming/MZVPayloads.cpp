#include <vidpack/streaming/internal/MZVPacketParser.h>
#include <vidpack/streaming/internal/MZVPayloads.h>

#include <algorithm>
#include <cstring>

namespace vidpack {
namespace {

constexpr size_t kShortMarkerSize = 3;
constexpr size_t kFullDiffTimeOffset = 15;
constexpr size_t kChangeCrcOffset = 4;
constexpr size_t kChangeDiffTimeOffset = 24;
constexpr size_t kShortestChangeFrame = 37;

// What tells one kind of payload from the bytes around it.
struct TEnvelope {
  TByteView Begin;
  TByteView End;
  size_t SizeOffset;  // of the 32-bit size field
  size_t Overhead;    // the payload's size, less what that field counts
  size_t Shortest;
  int64_t Longest;
  bool RepeatsSize;  // just before the end marker
};

constexpr TEnvelope ShortMarked(const TZVMarker& begin, const TZVMarker& end, size_t overhead,
                                uint16_t dataType) {
  return {TByteView(begin).first(kShortMarkerSize),
          TByteView(end).first(kShortMarkerSize),
          kShortMarkerSize,
          overhead,
          overhead + 1,
          GetBufferSize(dataType),
          true};
}

constexpr TEnvelope kFullFrames[] = {
    ShortMarked(SOI_JPEG, EOI_JPEG, 30, kDataVideo), ShortMarked(SOI_HWL, EOI_HWL, 30, kDataVideo),
    ShortMarked(SOI_BMP, EOI_BMP, 30, kDataVideo), ShortMarked(SOI_PNG, EOI_PNG, 30, kDataVideo)};
constexpr TEnvelope kSoundBlock = ShortMarked(SOI_AUDIO, EOI_AUDIO, 26, kDataAudio);
constexpr TEnvelope kChangeFrame = {
    MZV_BEGINIMG, MZV_ENDIMG, 8, 0, kShortestChangeFrame, GetBufferSize(kDataVideo), false};

const TEnvelope& FullFrameEnvelope(uint8_t imageType) {
  CheckIndex(imageType - 1, std::size(kFullFrames));
  return kFullFrames[imageType - 1];
}

bool IsClosed(TByteView payload, const TEnvelope& envelope) {
  if (!std::ranges::equal(payload.last(envelope.End.size()), envelope.End)) return false;
  return !envelope.RepeatsSize ||
         std::ranges::equal(payload.subspan(envelope.SizeOffset, 4),
                            payload.last(envelope.End.size() + 4).first(4));
}

// A payload that lost a piece looks unfinished; a complete one after it shows that it is not.
std::vector<TByteView> TakePayloads(TByteView& bytes, const TEnvelope& envelope, size_t seen) {
  std::vector<TByteView> payloads;
  size_t keep = kNotFound;
  size_t from = 0;
  for (size_t at; (at = FindBytes(bytes, envelope.Begin, from)) != kNotFound;) {
    from = at + 1;
    TByteReader reader(bytes.subspan(at));
    reader.Skip(envelope.SizeOffset);
    const size_t size = reader.Read<uint32_t>() + envelope.Overhead;
    if (reader.Ok() && (size < envelope.Shortest || std::cmp_greater(size, envelope.Longest))) {
      continue;
    }
    if (!reader.Ok() || size > bytes.size() - at) {
      // Spares a large frame a search of all its bytes for each of its datagrams.
      if (at == 0 &&
          FindBytes(bytes, envelope.End, seen - std::min(seen, envelope.End.size())) == kNotFound)
        return {};
      keep = std::min(keep, at);
    } else if (IsClosed(bytes.subspan(at, size), envelope)) {
      payloads.push_back(bytes.subspan(at, size));
      keep = kNotFound;
      from = at + size;
    }
  }
  const size_t tail = bytes.size() - std::min(bytes.size(), envelope.Begin.size() - 1);
  bytes = bytes.subspan(std::min(keep, std::max(from, tail)));
  return payloads;
}

// Looks through a datagram's worth of bytes for each datagram, on the thread that reads them; a
// search for the first byte is several times quicker there than memmem.
bool HasMarker(TByteView bytes, TByteView marker) {
  for (size_t at = 0; at + marker.size() <= bytes.size(); ++at) {
    const void* found =
        std::memchr(bytes.data() + at, marker[0], bytes.size() - marker.size() + 1 - at);
    if (!found) return false;
    at = static_cast<const uint8_t*>(found) - bytes.data();
    if (std::equal(marker.begin(), marker.end(), bytes.begin() + at)) return true;
  }
  return false;
}

bool MayEnd(TByteView bytes, const TEnvelope& envelope) {
  // A whole packet, as TCP brings them, ends with its payload.
  if (bytes.size() >= envelope.End.size() &&
      std::ranges::equal(bytes.last(envelope.End.size()), envelope.End)) {
    return true;
  }
  if (HasMarker(bytes, envelope.End)) return true;
  for (size_t cut = 1; cut < envelope.End.size(); ++cut) {
    const TByteView rest = envelope.End.subspan(cut);
    if (bytes.size() >= rest.size() && std::ranges::equal(bytes.first(rest.size()), rest)) {
      return true;
    }
  }
  return false;
}

void WriteTimes(TByteWriter& writer, const TZVFrameTimes& times) {
  writer.Write<int64_t>(times.StartTime).Write<int64_t>(times.DiffTime);
}

TZVFrameTimes ReadTimes(TByteReader& reader) {
  return {reader.Read<int64_t>(), reader.Read<int64_t>()};
}

// The check value is taken while it and the size are 0.
void SealChangeFrame(TBytes& payload) {
  TByteWriter(payload, kChangeCrcOffset).WriteZeros(8);
  const uint32_t crc = Crc32(payload);
  TByteWriter(payload, kChangeCrcOffset).Write<uint32_t>(crc).Write<uint32_t>(payload.size());
}

std::optional<TZVChangeFrame> ReadChangeFrame(TByteView payload) {
  TByteReader reader(payload.first(payload.size() - MZV_ENDIMG.size()));
  reader.Skip(kChangeFrame.SizeOffset + sizeof(uint32_t));
  TZVChangeFrame frame = {{reader.Read<uint16_t>(), reader.Read<uint16_t>()},
                          ReadTimes(reader),
                          reader.Read<uint8_t>()};
  while (reader.Remaining() > 0) {
    const TPoint corner = {reader.Read<uint16_t>(), reader.Read<uint16_t>()};
    const TSize size = {reader.Read<uint16_t>(), reader.Read<uint16_t>()};
    frame.Blocks.push_back({Bounds(corner.X, corner.Y, size.Width, size.Height),
                            reader.Read<uint8_t>(), reader.Read<uint16_t>(),
                            reader.ReadBytes(reader.Read<uint32_t>())});
    if (frame.Blocks.back().Image.empty()) return std::nullopt;
  }
  return frame;
}

}  // namespace

TBytes MakeFullFrame(uint8_t imageType, const TZVFullFrame& frame) {
  const TEnvelope& envelope = FullFrameEnvelope(imageType);
  TBytes payload;
  payload.reserve(frame.Image.size() + envelope.Overhead);
  TByteWriter writer(payload);
  WriteTimes(writer.WriteBytes(envelope.Begin).Write<uint32_t>(frame.Image.size()), frame.Times);
  writer.WriteBytes(frame.Image).Write<uint32_t>(frame.Image.size()).WriteBytes(envelope.End);
  return payload;
}

TBytes MakeChangeFrame(const TZVChangeFrame& frame) {
  TBytes payload;
  TByteWriter writer(payload);
  writer.WriteBytes(MZV_BEGINIMG).WriteZeros(8);
  writer.Write<uint16_t>(frame.Size.Width).Write<uint16_t>(frame.Size.Height);
  WriteTimes(writer, frame.Times);
  writer.Write<uint8_t>(frame.Number);
  for (const auto& [rect, imageType, diff, image] : frame.Blocks) {
    writer.Write<uint16_t>(rect.Left).Write<uint16_t>(rect.Top);
    writer.Write<uint16_t>(rect.Width()).Write<uint16_t>(rect.Height());
    writer.Write<uint8_t>(imageType).Write<uint16_t>(diff);
    writer.Write<uint32_t>(image.size()).WriteBytes(image);
  }
  writer.WriteBytes(MZV_ENDIMG);
  SealChangeFrame(payload);
  return payload;
}

TBytes MakeSoundBlock(const TZVSoundBlock& block) {
  TBytes payload;
  TByteWriter writer(payload);
  writer.WriteBytes(kSoundBlock.Begin).Write<uint32_t>(block.Samples.size());
  writer.Write<int64_t>(block.StartTime).Write<uint32_t>(block.Duration).WriteBytes(block.Samples);
  writer.Write<uint32_t>(block.Samples.size()).WriteBytes(kSoundBlock.End);
  return payload;
}

void ClearDiffTime(TBytes& payload, TZVEncodingType encoding) {
  const bool isChange = IsChangeEncoding(encoding);
  TByteWriter(payload, isChange ? kChangeDiffTimeOffset : kFullDiffTimeOffset).Write<int64_t>(0);
  if (isChange) SealChangeFrame(payload);
}

std::vector<TZVFullFrame> TakeFullFrames(TByteView& bytes, uint8_t imageType, size_t seen) {
  std::vector<TZVFullFrame> frames;
  for (const TByteView payload : TakePayloads(bytes, FullFrameEnvelope(imageType), seen)) {
    TByteReader reader(payload.subspan(kShortMarkerSize));
    const auto size = reader.Read<uint32_t>();
    frames.push_back({ReadTimes(reader), reader.ReadBytes(size)});
  }
  return frames;
}

std::vector<TZVChangeFrame> TakeChangeFrames(TByteView& bytes, size_t seen) {
  std::vector<TZVChangeFrame> frames;
  for (const TByteView payload : TakePayloads(bytes, kChangeFrame, seen)) {
    if (auto frame = ReadChangeFrame(payload)) frames.push_back(std::move(*frame));
  }
  return frames;
}

std::vector<TZVSoundBlock> TakeSoundBlocks(TByteView& bytes, size_t seen) {
  std::vector<TZVSoundBlock> blocks;
  for (const TByteView payload : TakePayloads(bytes, kSoundBlock, seen)) {
    TByteReader reader(payload.subspan(kShortMarkerSize));
    const auto size = reader.Read<uint32_t>();
    blocks.push_back({reader.Read<int64_t>(), reader.Read<uint32_t>(), reader.ReadBytes(size)});
  }
  return blocks;
}

bool MayEndFullFrame(TByteView bytes, uint8_t imageType) {
  return MayEnd(bytes, FullFrameEnvelope(imageType));
}

bool MayEndChangeFrame(TByteView bytes) { return MayEnd(bytes, kChangeFrame); }

bool MayEndSoundBlock(TByteView bytes) { return MayEnd(bytes, kSoundBlock); }

}  // namespace vidpack
