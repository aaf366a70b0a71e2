#include <vidpack/streaming/internal/MZVPacketParser.h>

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <utility>

namespace vidpack {
namespace {

constexpr size_t kInflatedPortionSize = 256 << 10;
// What zlib holds for a stream that is inflated in portions: its window and state.
constexpr int64_t kInflaterSize = 48 << 10;

// True as well when the bytes end before the marker does.
bool MayBeginWith(TByteView bytes, const TZVMarker& marker) {
  return std::equal(bytes.begin(), bytes.begin() + std::min(bytes.size(), marker.size()),
                    marker.begin());
}

// Where the marker stands, or the start of one that is cut short; else the end.
size_t FindMarker(TByteView bytes, const TZVMarker& marker, size_t from) {
  // Between intact packets the next one starts right here, and a search would read all the rest.
  if (from <= bytes.size() && bytes.size() - from >= marker.size() &&
      std::equal(marker.begin(), marker.end(), bytes.begin() + from)) {
    return from;
  }
  if (const size_t found = FindBytes(bytes, marker, from); found != kNotFound) return found;
  size_t start = std::max(from, bytes.size() - std::min(bytes.size(), marker.size() - 1));
  while (!MayBeginWith(bytes.subspan(start), marker)) ++start;
  return start;
}

// Makes room at the end of `payload` for `count` more bytes, within `maxSize` in all, taking it
// from `room`; false when the budget has none.
bool MakeRoom(TBytes& payload, size_t count, size_t maxSize, TZVInputRoom& room) {
  const size_t need = payload.size() + count;
  if (need <= payload.capacity()) return true;
  // Doubles as a vector would, so that a packet that grows in many steps is copied few times.
  const size_t wanted = std::max(need, std::min(2 * payload.capacity(), maxSize));
  const size_t granted = room.Set(static_cast<int64_t>(wanted)) ? wanted : need;
  if (granted == need && !room.Set(static_cast<int64_t>(need))) return false;
  payload.reserve(granted);
  return true;
}

// Inflates `block` onto the end of `payload`, taking the room as it grows. False when the block is
// damaged, or would take the payload beyond `maxSize` bytes or the input budget.
bool InflateCounted(TByteView block, int64_t maxSize, TBytes& payload, TZVInputRoom& room) {
  const size_t most = payload.size() + static_cast<size_t>(std::max<int64_t>(maxSize, 0));
  return Inflate(block, maxSize, payload,
                 [&](size_t count) { return MakeRoom(payload, count, most, room); });
}

struct TPart {
  TZVHeaderStatus Status = zvhsInvalid;
  TByteView Data;
  bool IsDeflated = false;

  size_t Size() const { return Data.size() + kPartOverhead; }

  // False when it is damaged or holds more than `maxSize` bytes.
  bool AppendTo(TBytes& payload, int64_t maxSize) const {
    if (IsDeflated) return Inflate(Data, maxSize, payload);
    if (std::ssize(Data) > maxSize) return false;
    payload.insert(payload.end(), Data.begin(), Data.end());
    return true;
  }
  // The same, with the room taken from `room`.
  bool AppendTo(TBytes& payload, int64_t maxSize, size_t mostRoom, TZVInputRoom& room) const {
    if (IsDeflated) return InflateCounted(Data, maxSize, payload, room);
    if (std::ssize(Data) > maxSize || !MakeRoom(payload, Data.size(), mostRoom, room)) return false;
    payload.insert(payload.end(), Data.begin(), Data.end());
    return true;
  }
};

TPart ParsePart(TByteView bytes) {
  if (!MayBeginWith(bytes, MARKER_COMPRESSION_BEGIN)) return {};
  TByteReader reader(bytes);
  ReadMarker(reader);
  const int size = reader.Read<int16_t>();
  const TByteView data = reader.ReadBytes(std::abs(size));
  const TZVMarker end = ReadMarker(reader);
  if (!reader.Ok()) return {zvhsIncomplete};
  if (end != MARKER_COMPRESSION_END) return {};
  return {zvhsComplete, data, size > 0};
}

template <class TInfo>
bool Store(const std::optional<TInfo>& read, TInfo& info) {
  if (read) info = *read;
  return read.has_value();
}

bool ReadTypeInfo(TByteReader& reader, uint16_t dataType, TZVInfo& info) {
  if (dataType == kDataVideo) return Store(ReadVideoInfo(reader), info.VideoInfo);
  if (dataType == kDataAudio) return Store(ReadAudioInfo(reader), info.AudioInfo);
  return dataType != kDataFile || Store(ReadFileInfo(reader), info.FileInfo);
}

TZVCompressionType CompressionOf(uint16_t flags) {
  const int bits = flags & (kCompressedWhole | kCompressedParts);
  return bits == kCompressedWhole ? zvtcFully : bits == kCompressedParts ? zvtcParts : zvtcNone;
}

}  // namespace

TZVHeaderStatus ParsePacketHeader(TByteView bytes, TZVMediaHeader& header) {
  if (!MayBeginWith(bytes, MARKER)) return zvhsInvalid;
  TByteReader reader(bytes);
  ReadMarker(reader);
  header = {.Flags = reader.Read<uint16_t>()};
  header.DataType = header.Flags & kDataTypeMask;
  if (reader.Ok() && !std::has_single_bit(header.DataType)) return zvhsInvalid;
  header.Compression = CompressionOf(header.Flags);
  if (header.Flags & kHasGUIDFrom) header.GUIDFrom = reader.Read<TGUID>();
  if (header.Flags & kHasGUIDTo) header.GUIDTo = reader.Read<TGUID>();
  if (header.Flags & kHasGUIDGroup) header.GUIDGroup = reader.Read<TGUID>();
  header.Info.MediaIndex = reader.Read<uint16_t>();
  header.PartIndex = reader.Read<uint16_t>();
  header.Length = reader.Read<int64_t>();
  header.IsInfoSound = ReadTypeInfo(reader, header.DataType, header.Info);
  header.Size = reader.Position();
  return reader.Ok() ? zvhsComplete : zvhsIncomplete;
}

std::optional<TZVPacket> ParseDatagram(TByteView datagram, TBytes& payload) {
  TZVPacket packet = {.Wire = datagram.subspan(FindMarker(datagram, MARKER, 0))};
  const TZVMediaHeader& header = packet.Header;
  if (ParsePacketHeader(packet.Wire, packet.Header) != zvhsComplete || !header.IsInfoSound) {
    return std::nullopt;
  }
  packet.Payload = packet.Wire.subspan(header.Size);
  if (header.Compression != zvtcNone) {
    payload.clear();
    for (TByteView rest = packet.Payload; !rest.empty();) {
      const TPart part = ParsePart(rest);
      const int64_t room = GetBufferSize(header.DataType) - std::ssize(payload);
      if (part.Status != zvhsComplete || !part.AppendTo(payload, room)) return std::nullopt;
      rest = rest.subspan(part.Size());
    }
    packet.Payload = payload;
  }
  const TZVFileInfo& file = header.Info.FileInfo;
  if (header.DataType == kDataFile &&
      std::ssize(packet.Payload) > file.TotalFileSize - file.FileOffs) {
    return std::nullopt;
  }
  return packet;
}

// A zlib stream that is too large to be inflated in one piece.
class TZVPacketParser::TInflater {
 public:
  TInflater() {
    if (inflateInit(&FStream) != Z_OK) throw std::bad_alloc();
  }
  ~TInflater() { inflateEnd(&FStream); }

  // Replaces `output` by the next portion and gives the input bytes used; nothing on damage.
  std::optional<size_t> Next(TByteView input, TBytes& output) {
    input = input.first(std::min(input.size(), kInflatedPortionSize));
    output.resize(kInflatedPortionSize);
    FStream.next_in = input.data();
    FStream.avail_in = input.size();
    FStream.next_out = output.data();
    FStream.avail_out = output.size();
    const int result = inflate(&FStream, Z_NO_FLUSH);
    output.resize(output.size() - FStream.avail_out);
    FHasEnded = result == Z_STREAM_END;
    if (!FHasEnded && result != Z_OK && result != Z_BUF_ERROR) return std::nullopt;
    return input.size() - FStream.avail_in;
  }

  bool HasEnded() const { return FHasEnded; }

 private:
  z_stream FStream{};
  bool FHasEnded = false;
};

TZVPacketParser::TZVPacketParser() = default;
TZVPacketParser::~TZVPacketParser() = default;

std::optional<TZVPacket> TZVPacketParser::Next(TByteView& input) {
  GiveBackRoom();
  if (FStage != InPayload && !(Skip(input) && FindHeader(input))) return std::nullopt;
  const bool isFile = FHeader.DataType == kDataFile;
  const bool inParts = FHeader.Compression == zvtcParts;
  const bool overrunsFile = isFile && FHeader.Compression != zvtcFully && FLeft > FileRoom();
  if (!FHeader.IsInfoSound || overrunsFile) {
    return Drop(input, inParts ? SkippingParts : SkippingBytes);
  }
  if (inParts) return ReadParts(input);
  if (!isFile) return ReadWhole(input);
  return FHeader.Compression == zvtcFully && FHeader.Length > 0 ? InflateFile(input)
                                                                : ReadFile(input);
}

// What is left of a dropped packet is passed over, so that no marker in it is obeyed.
bool TZVPacketParser::Skip(TByteView& input) {
  if (FStage == SkippingBytes) {
    const int64_t count = std::min(FLeft, std::ssize(input));
    input = input.subspan(count);
    FLeft -= count;
    if (FLeft > 0) return false;
  }
  while (FStage == SkippingParts) {
    const TPart part = ParsePart(input);
    if (part.Status == zvhsIncomplete) return false;
    if (part.Status == zvhsInvalid) break;
    input = input.subspan(part.Size());
  }
  FStage = Between;
  return true;
}

bool TZVPacketParser::FindHeader(TByteView& input) {
  for (;; input = input.subspan(MARKER.size())) {
    input = input.subspan(FindMarker(input, MARKER, 0));
    const TZVHeaderStatus status = ParsePacketHeader(input, FHeader);
    if (status == zvhsIncomplete) return false;
    if (status == zvhsComplete && FHeader.IsLengthSound()) break;
  }
  FStage = InPayload;
  FIsFirst = true;
  FScanned = FHeader.Size;
  FLeft = FHeader.Length;
  FPayload.clear();
  FInflater.reset();
  return true;
}

std::optional<TZVPacket> TZVPacketParser::ReadWhole(TByteView& input) {
  if (std::ssize(input.subspan(FScanned)) < FLeft) return std::nullopt;
  const TByteView body = input.subspan(FScanned, FLeft);
  FScanned += body.size();
  if (FHeader.Compression == zvtcNone || body.empty()) return Deliver(input, body, true);
  const bool isInflated = InflateCounted(body, GetBufferSize(FHeader.DataType), FPayload, FRoom);
  Settle();
  if (!isInflated) return Drop(input, Between);
  return Deliver(input, FPayload, true);
}

std::optional<TZVPacket> TZVPacketParser::ReadParts(TByteView& input) {
  const bool isFile = FHeader.DataType == kDataFile;
  const int64_t limit = GetBufferSize(FHeader.DataType);
  if (isFile) FPayload.clear();
  while (FLeft > 0) {
    const TPart part = ParsePart(input.subspan(FScanned));
    if (part.Status == zvhsIncomplete) return std::nullopt;
    // Going on after a missing part would leave a hole, and take the next packet's parts.
    if (part.Status == zvhsInvalid) return Drop(input, Between);
    FScanned += part.Size();
    const size_t before = FPayload.size();
    const bool isTaken = std::cmp_less_equal(FScanned, 2 * limit) &&
                         part.AppendTo(FPayload, std::min(FLeft, limit), limit, FRoom);
    Settle();
    if (!isTaken) return Drop(input, SkippingParts);
    FLeft -= static_cast<int64_t>(FPayload.size() - before);
    if (isFile) break;
  }
  return Deliver(input, FPayload, FLeft == 0);
}

std::optional<TZVPacket> TZVPacketParser::ReadFile(TByteView& input) {
  const int64_t count = std::min(FLeft, std::ssize(input.subspan(FScanned)));
  if (count == 0 && FLeft > 0) return std::nullopt;
  const TByteView portion = input.subspan(FScanned, count);
  FScanned += count;
  FLeft -= count;
  return Deliver(input, portion, FLeft == 0);
}

std::optional<TZVPacket> TZVPacketParser::InflateFile(TByteView& input) {
  const int64_t room = std::max<int64_t>(FPayload.capacity(), kInflatedPortionSize) + kInflaterSize;
  if (!FRoom.Set(room)) return Drop(input, SkippingBytes);
  if (!FInflater) FInflater = std::make_unique<TInflater>();
  const TByteView rest = input.subspan(FScanned);
  const auto used = FInflater->Next(rest.first(std::min(FLeft, std::ssize(rest))), FPayload);
  if (!used || std::ssize(FPayload) > FileRoom()) return Drop(input, SkippingBytes);
  FScanned += *used;
  FLeft -= static_cast<int64_t>(*used);
  const bool hasEnded = FInflater->HasEnded();
  const bool isStuck = !hasEnded && *used == 0 && FPayload.empty();
  if (FLeft > 0 ? hasEnded : isStuck) return Drop(input, SkippingBytes);
  if (isStuck) return std::nullopt;
  return Deliver(input, FPayload, hasEnded);
}

TZVPacket TZVPacketParser::Deliver(TByteView& input, TByteView payload, bool isLast) {
  TZVPacket packet = {FHeader, payload, input.first(FScanned), FIsFirst, isLast};
  input = input.subspan(std::exchange(FScanned, 0));
  FIsFirst = false;
  FHeader.Info.FileInfo.FileOffs += std::ssize(payload);
  if (isLast) FStage = Between;
  return packet;
}

TZVPacket TZVPacketParser::Drop(TByteView& input, TStage next) {
  input = input.subspan(std::exchange(FScanned, 0));
  FStage = next;
  return {.Header = FHeader, .IsFirst = FIsFirst, .IsDamaged = true};
}

void TZVPacketParser::Settle() {
  const int64_t inflater = FInflater ? kInflaterSize : 0;
  if (FPayload.capacity() > kKeptInputRoom && FPayload.size() < FPayload.capacity() / 4) {
    FPayload = TBytes(FPayload.begin(), FPayload.end());
  }
  // Never more than was taken.
  (void)FRoom.Set(static_cast<int64_t>(FPayload.capacity()) + inflater);
}

void TZVPacketParser::GiveBackRoom() {
  if (FStage == InPayload) return;
  FInflater.reset();
  if (FPayload.capacity() > kKeptInputRoom) FPayload = TBytes();
  (void)FRoom.Set(static_cast<int64_t>(FPayload.capacity()));
}

int64_t TZVPacketParser::FileRoom() const {
  return FHeader.Info.FileInfo.TotalFileSize - FHeader.Info.FileInfo.FileOffs;
}

}  // namespace vidpack
