#include <vidpack/foundation/MZVWire.h>
#include <vidpack/platform/System.h>
#include <vidpack/platform/Text.h>

#include <algorithm>

namespace vidpack {
namespace {

constexpr size_t kLongestName = 127;  // UTF-16 units; the byte count must fit one byte
constexpr int kFileInfoWithoutName = 33;
constexpr int kLongestTypeInfo = kFileInfoWithoutName + 255;

std::u16string NameUnits(std::string_view name) {
  std::u16string units = Utf8ToUtf16(name);
  if (units.size() <= kLongestName) return units;
  const bool splitsPair = (units[kLongestName - 1] & 0xFC00) == 0xD800;
  return units.substr(0, kLongestName - splitsPair);
}

void WriteFileInfo(TByteWriter& writer, std::string_view name, const TZVFileInfo& info) {
  const std::u16string units = NameUnits(name);
  writer.Write<uint8_t>(2 * units.size());
  for (const char16_t unit : units) writer.Write<char16_t>(unit);
  writer.Write<TGUID>(info.FileGUID)
      .Write<int64_t>(info.FileOffs)
      .Write<int64_t>(info.TotalFileSize);
}

uint16_t GUIDFlags(const TGUID& from, const TGUID& to, const TGUID& group) {
  return (IsNull(from) ? 0 : kHasGUIDFrom) | (IsNull(to) ? 0 : kHasGUIDTo) |
         (IsNull(group) ? 0 : kHasGUIDGroup);
}

template <class TInfo>
bool LoadInfo(std::optional<TInfo> (*read)(TByteReader&), TInfo& info, TStream& stream,
              int64_t& length) {
  const int64_t start = stream.Position();
  std::array<uint8_t, kLongestTypeInfo> bytes;
  TByteReader reader({bytes.data(), stream.Read(bytes)});
  const std::optional<TInfo> loaded = read(reader);
  const int64_t used = loaded ? static_cast<int64_t>(reader.Position()) : 0;
  if (loaded) info = *loaded;
  stream.SetPosition(start + used);
  length += used;
  return loaded.has_value();
}

}  // namespace

std::string HarmlessName(std::string_view name) {
  name = ExtractFileName(name);
  const bool isHarmless = name != "." && name != ".." && name.find('\0') == name.npos;
  return std::string(isHarmless ? name : "");
}

void SetBeginMarker(TZVHeaderPack& pack, TZVProtocol protocol) {
  pack.MARKER = protocol == zvpUDP ? HEADER_MARKER_UDP : HEADER_MARKER_TCP;
}

int CheckBeginMarker(const TZVHeaderPack& pack) {
  return pack.MARKER == HEADER_MARKER_TCP ? 1 : pack.MARKER == HEADER_MARKER_UDP ? 2 : 0;
}

TZVMarker ReadMarker(TByteReader& reader) {
  TZVMarker marker{};
  std::ranges::copy(reader.ReadBytes(marker.size()), marker.begin());
  return marker;
}

void WriteHeaderPack(TByteWriter& writer, const TZVHeaderPack& pack) {
  writer.WriteBytes(pack.MARKER).Write<int64_t>(pack.LenPack);
  writer.Write<TGUID>(pack.GUIDTo).Write<TGUID>(pack.GUIDFrom).Write<TGUID>(pack.GUIDGroup);
}

TZVHeaderPack ReadHeaderPack(TByteReader& reader) {
  return {ReadMarker(reader), reader.Read<int64_t>(), reader.Read<TGUID>(), reader.Read<TGUID>(),
          reader.Read<TGUID>()};
}

void WriteSessionPack(TByteWriter& writer, const TZVSessionPack& pack) {
  writer.WriteBytes(pack.MARKER).Write<int32_t>(pack.SessionKey).Write<int64_t>(pack.DataLen);
}

TZVSessionPack ReadSessionPack(TByteReader& reader) {
  return {ReadMarker(reader), reader.Read<int32_t>(), reader.Read<int64_t>()};
}

int FillHeader(std::span<uint8_t> buffer, const TZVHeaderFields& fields, const TZVInfo& info,
               int64_t offset) {
  uint16_t flags = fields.DataType;
  if (fields.Compression == zvtcParts) flags |= kCompressedParts;
  if (fields.Compression == zvtcFully) flags |= kCompressedWhole;
  if (fields.UseGUIDs) flags |= GUIDFlags(fields.GUIDFrom, fields.GUIDTo, fields.GUIDGroup);

  TByteWriter writer(buffer, offset);
  writer.WriteBytes(MARKER).Write<uint16_t>(flags);
  if (flags & kHasGUIDFrom) writer.Write<TGUID>(fields.GUIDFrom);
  if (flags & kHasGUIDTo) writer.Write<TGUID>(fields.GUIDTo);
  if (flags & kHasGUIDGroup) writer.Write<TGUID>(fields.GUIDGroup);
  writer.Write<uint16_t>(info.MediaIndex).Write<uint16_t>(fields.PartIndex);

  const int64_t length = fields.Length;
  offset = static_cast<int64_t>(writer.Position() + sizeof length);
  writer.Write<int64_t>(
      fields.Protocol == zvpUDP ? offset + std::min(length, std::ssize(buffer) - offset) : length);

  if (flags & kDataVideo) {
    offset = FillVideoToBuffer(buffer, info.VideoInfo, offset);
  } else if (flags & kDataAudio) {
    offset = FillAudioToBuffer(buffer, info.AudioInfo, offset);
  } else if (flags & kDataFile) {
    offset = FillFileToBuffer(buffer, info.FileInfo, offset);
  }
  return static_cast<int>(offset);
}

int64_t FillVideoToBuffer(std::span<uint8_t> buffer, const TZVVideoInfo& info, int64_t offset) {
  TByteWriter(buffer, offset).Write<TZVEncodingType>(info.Encoding);
  return offset + GetLengthVideoHeader();
}

int64_t FillAudioToBuffer(std::span<uint8_t> buffer, const TZVAudioInfo& info, int64_t offset) {
  TByteWriter(buffer, offset)
      .Write<int32_t>(info.SamplesPerSec)
      .Write<TZVBitsPerSample>(info.BitsPerSample)
      .Write<uint8_t>(info.Channels);
  return offset + GetLengthAudioHeader();
}

int64_t FillFileToBuffer(std::span<uint8_t> buffer, const TZVFileInfo& info, int64_t offset) {
  TByteWriter writer(buffer, offset);
  WriteFileInfo(writer, ExtractFileName(info.FileName), info);
  return static_cast<int64_t>(writer.Position());
}

int GetLengthFileHeader(const TZVFileInfo& info) {
  return kFileInfoWithoutName +
         2 * static_cast<int>(NameUnits(ExtractFileName(info.FileName)).size());
}

int GetGUIDs(uint16_t& flags, bool useGUIDs, const TGUID& guidFrom,
             const TZVDestinations& destinations, TZVDestination& chosen) {
  const uint16_t type = flags & kDataTypeMask;
  chosen = type == kDataUser      ? destinations.UserData
           : type == kDataFile    ? destinations.File
           : type == kDataCommand ? destinations.Command
                                  : destinations.Main;
  if (useGUIDs) flags |= GUIDFlags(guidFrom, chosen.GUIDTo, chosen.GUIDGroup);
  const unsigned present = flags & (kHasGUIDFrom | kHasGUIDTo | kHasGUIDGroup);
  return std::popcount(present) * static_cast<int>(sizeof(TGUID));
}

int GetLengthHeader(uint16_t dataType, const TZVInfo& info, bool useGUIDs, const TGUID& guidFrom,
                    const TZVDestinations& destinations) {
  TZVDestination chosen;
  const int length =
      kShortestMediaHeader + GetGUIDs(dataType, useGUIDs, guidFrom, destinations, chosen);
  if (dataType & kDataVideo) return length + GetLengthVideoHeader();
  if (dataType & kDataAudio) return length + GetLengthAudioHeader();
  if (dataType & kDataFile) return length + GetLengthFileHeader(info.FileInfo);
  return length;
}

std::optional<TZVVideoInfo> ReadVideoInfo(TByteReader& reader) {
  const TZVVideoInfo info = {reader.Read<TZVEncodingType>()};
  return reader.Ok() ? std::optional(info) : std::nullopt;
}

std::optional<TZVAudioInfo> ReadAudioInfo(TByteReader& reader) {
  const TZVAudioInfo info = {reader.Read<int32_t>(), reader.Read<TZVBitsPerSample>(),
                             reader.Read<uint8_t>()};
  const bool isSound =
      reader.Ok() && info.SamplesPerSec >= 1 && info.Channels >= 1 && info.BitsPerSample <= zvbps16;
  return isSound ? std::optional(info) : std::nullopt;
}

std::optional<TZVFileInfo> ReadFileInfo(TByteReader& reader) {
  TByteReader nameBytes(reader.ReadBytes(reader.Read<uint8_t>()));
  std::u16string name;
  while (nameBytes.Remaining() >= sizeof(char16_t)) name += nameBytes.Read<char16_t>();
  const TZVFileInfo info = {HarmlessName(Utf16ToUtf8(name)), reader.Read<TGUID>(),
                            reader.Read<int64_t>(), reader.Read<int64_t>()};
  const bool isSound = reader.Ok() && info.FileOffs >= 0 && info.TotalFileSize >= 0;
  return isSound ? std::optional(info) : std::nullopt;
}

bool LoadVideoInfo(TZVInfo& info, TStream& stream, int64_t& length) {
  return LoadInfo(ReadVideoInfo, info.VideoInfo, stream, length);
}

bool LoadAudioInfo(TZVInfo& info, TStream& stream, int64_t& length) {
  return LoadInfo(ReadAudioInfo, info.AudioInfo, stream, length);
}

bool LoadFileInfo(TZVFileInfo& info, TStream& stream, int64_t& length) {
  return LoadInfo(ReadFileInfo, info, stream, length);
}

bool CompareInfo(uint16_t dataType, const TZVInfo& a, const TZVInfo& b) {
  switch (dataType) {
    case kDataVideo:
      return a.VideoInfo == b.VideoInfo;
    case kDataAudio:
      return a.AudioInfo == b.AudioInfo;
    case kDataFile:
      return a.FileInfo.FileName == b.FileInfo.FileName &&
             a.FileInfo.FileGUID == b.FileInfo.FileGUID;
    default:
      return true;
  }
}

void WriteFileHeader(TMemoryStream& stream, const TZVFileInfo& info) {
  TBytes prefix;
  TByteWriter writer(prefix);
  WriteFileInfo(writer, info.FileName, info);
  writer.Write<int64_t>(stream.Size());
  stream.Memory().insert(stream.Memory().begin(), prefix.begin(), prefix.end());
  stream.SetPosition(0);
}

std::string CreateHeader(std::string_view address, std::string_view host, std::string_view body,
                         std::string_view method) {
  const std::string lines[] = {
      std::string(method) + " http://" + std::string(address) + " HTTP/1.1",
      "Host: " + std::string(host),
      "User-Agent: Talmixo",
      "Referer: " + GetLocalHostAddress(),
      "Accept: */*;q=0.1",
      "Accept-Language: en-US,en;q=0.9",
      "Accept-Charset: windows-1252,utf-8;q=0.7,*;q=0.7",
      "Connection: Keep-Alive",
      "Content-Length: " + std::to_string(body.size()),
      "Content-Type: application/x-www-form-urlencoded",
      "",
  };
  std::string request;
  for (const std::string& line : lines) request.append(line).append("\r\n");
  return request.append(body);
}

}  // namespace vidpack
