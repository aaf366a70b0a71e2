// The markers, packs and media header of the streaming protocol (docs/wire-protocol.md). The
// readers take bytes from peers: they check everything, and give false for what they cannot use.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

#include <functional>
#include <optional>

namespace vidpack {

inline constexpr TZVMarker HEADER_MARKER_TCP = {'h', 'm', 'H', 'T'};
inline constexpr TZVMarker HEADER_MARKER_UDP = {'h', 'm', 'H', 'U'};
inline constexpr TZVMarker MARKER = {'m', 'd', 'B', 'D'};  // opens a media header
inline constexpr TZVMarker MARKER_COMPRESSION_BEGIN = {'m', 'c', 'B', 'D'};
inline constexpr TZVMarker MARKER_COMPRESSION_END = {'m', 'c', 'E', 'D'};
inline constexpr TZVMarker MARKER_SESSION_NODATA = {'h', 'm', 'S', 'N'};
inline constexpr TZVMarker MARKER_SESSION_BEGIN = {'h', 'm', 'S', 'B'};
inline constexpr TZVMarker MARKER_SESSION_END = {'h', 'm', 'S', 'E'};
inline constexpr TZVMarker MARKER_SESSION_DATA = {'h', 'm', 'S', 'D'};
// The keep-alive of an idle connection.
inline constexpr std::array<uint8_t, 8> MARKER_NULL = {'C', 'O', 'N', '_', 'N', 'U', 'L', 'L'};
// The bytes that follow the keep-alives at their front, which a reader between packets skips.
inline TByteView WithoutKeepAlives(TByteView bytes) {
  while (AsText(bytes).starts_with(AsText(MARKER_NULL))) bytes = bytes.subspan(MARKER_NULL.size());
  return bytes;
}
// Around a change frame.
inline constexpr TZVMarker MZV_BEGINIMG = {'D', 'M', 'I', 'B'};
inline constexpr TZVMarker MZV_ENDIMG = {'D', 'M', 'I', 'E'};

// Around a frame or a block of sound. Only their first three bytes travel.
inline constexpr TZVMarker SOI_JPEG = {'J', 'G', 'B', 0x90};
inline constexpr TZVMarker EOI_JPEG = {'J', 'G', 'E', 0x90};
inline constexpr TZVMarker SOI_HWL = {'H', 'W', 'B', 0x90};
inline constexpr TZVMarker EOI_HWL = {'H', 'W', 'E', 0x90};
inline constexpr TZVMarker SOI_BMP = {'B', 'M', 'B', 0x90};
inline constexpr TZVMarker EOI_BMP = {'B', 'M', 'E', 0x90};
inline constexpr TZVMarker SOI_PNG = {'P', 'N', 'B', 0x90};
inline constexpr TZVMarker EOI_PNG = {'P', 'N', 'E', 0x90};
inline constexpr TZVMarker SOI_AUDIO = {'A', 'U', 'B', 0x90};
inline constexpr TZVMarker EOI_AUDIO = {'A', 'U', 'E', 0x90};

// --- The packs

inline constexpr size_t kHeaderPackSize = 60;
inline constexpr size_t kSessionPackSize = 16;

VIDPACK_EXPORT void SetBeginMarker(TZVHeaderPack& pack, TZVProtocol protocol);
// 1 for the TCP marker, 2 for the UDP marker, otherwise 0.
VIDPACK_EXPORT int CheckBeginMarker(const TZVHeaderPack& pack);

// The readers leave it to the caller to ask reader.Ok() and to check the marker.
VIDPACK_EXPORT TZVMarker ReadMarker(TByteReader& reader);
VIDPACK_EXPORT void WriteHeaderPack(TByteWriter& writer, const TZVHeaderPack& pack);
VIDPACK_EXPORT TZVHeaderPack ReadHeaderPack(TByteReader& reader);
VIDPACK_EXPORT void WriteSessionPack(TByteWriter& writer, const TZVSessionPack& pack);
VIDPACK_EXPORT TZVSessionPack ReadSessionPack(TByteReader& reader);

// --- The media header

// The bits of its flag word above the data type.
inline constexpr uint16_t kHasGUIDFrom = 0x100;
inline constexpr uint16_t kHasGUIDTo = 0x200;
inline constexpr uint16_t kHasGUIDGroup = 0x400;
inline constexpr uint16_t kCompressedWhole = 0x800;
inline constexpr uint16_t kCompressedParts = 0x1000;

// Without GUIDs and type information.
inline constexpr int kShortestMediaHeader = 18;

// What a media header says, but for the type information.
struct TZVHeaderFields {
  uint16_t DataType = 0;
  TZVCompressionType Compression = zvtcNone;
  uint16_t PartIndex = 0;
  int64_t Length = 0;  // of the data after the header
  TGUID GUIDFrom;
  TGUID GUIDTo;
  TGUID GUIDGroup;
  bool UseGUIDs = true;  // false leaves all three out
  TZVProtocol Protocol = zvpTCP;
};

// Writes a media header at `offset` and gives the offset after it. Over UDP the length field
// counts from the start of the buffer and is at most the buffer's size.
VIDPACK_EXPORT int FillHeader(std::span<uint8_t> buffer, const TZVHeaderFields& fields,
                              const TZVInfo& info = {}, int64_t offset = 0);

// The type information alone; each gives the offset after it. A file's name goes without its
// folder, and cut to 127 UTF-16 units.
VIDPACK_EXPORT int64_t FillVideoToBuffer(std::span<uint8_t> buffer, const TZVVideoInfo& info,
                                         int64_t offset);
VIDPACK_EXPORT int64_t FillAudioToBuffer(std::span<uint8_t> buffer, const TZVAudioInfo& info,
                                         int64_t offset);
VIDPACK_EXPORT int64_t FillFileToBuffer(std::span<uint8_t> buffer, const TZVFileInfo& info,
                                        int64_t offset);

constexpr int GetLengthVideoHeader() { return 1; }
constexpr int GetLengthAudioHeader() { return 6; }
VIDPACK_EXPORT int GetLengthFileHeader(const TZVFileInfo& info);

struct VIDPACK_EXPORT TZVDestination {
  TGUID GUIDTo;
  TGUID GUIDGroup;
};

// Where each kind of data goes; video and sound go to Main.
struct VIDPACK_EXPORT TZVDestinations {
  TZVDestination Main;
  TZVDestination UserData;
  TZVDestination File;
  TZVDestination Command;
};

// Picks the destination for the data type in `flags`, adds the GUID bits to them, and gives the
// bytes that the GUIDs will take.
VIDPACK_EXPORT int GetGUIDs(uint16_t& flags, bool useGUIDs, const TGUID& guidFrom,
                            const TZVDestinations& destinations, TZVDestination& chosen);
// What FillHeader will write.
VIDPACK_EXPORT int GetLengthHeader(uint16_t dataType, const TZVInfo& info, bool useGUIDs,
                                   const TGUID& guidFrom, const TZVDestinations& destinations);

// Each reads the type information at the stream's position and adds its size to `length`. When it
// is cut short or makes no sense they give false and change nothing. A file's name loses any
// folder.
VIDPACK_EXPORT bool LoadVideoInfo(TZVInfo& info, TStream& stream, int64_t& length);
VIDPACK_EXPORT bool LoadAudioInfo(TZVInfo& info, TStream& stream, int64_t& length);
VIDPACK_EXPORT bool LoadFileInfo(TZVFileInfo& info, TStream& stream, int64_t& length);
// The same from memory, where reader.Ok() tells information that is cut short from nonsense.
VIDPACK_EXPORT std::optional<TZVVideoInfo> ReadVideoInfo(TByteReader& reader);
VIDPACK_EXPORT std::optional<TZVAudioInfo> ReadAudioInfo(TByteReader& reader);
VIDPACK_EXPORT std::optional<TZVFileInfo> ReadFileInfo(TByteReader& reader);

// A peer's file name, such that it cannot lead out of the folder in which the host stores the file.
VIDPACK_EXPORT std::string HarmlessName(std::string_view name);

// Whether two packets of that data type belong to one format or file.
VIDPACK_EXPORT bool CompareInfo(uint16_t dataType, const TZVInfo& a, const TZVInfo& b);

// Puts the file's description and the data's size in front of received file data.
VIDPACK_EXPORT void WriteFileHeader(TMemoryStream& stream, const TZVFileInfo& info);

// The HTTP request head that opens a tunnelled connection, followed by `body`.
VIDPACK_EXPORT std::string CreateHeader(std::string_view address, std::string_view host,
                                        std::string_view body, std::string_view method);

// --- Searching for markers

// The marker's position from `start` on, or -1. The stream is left after the last bytes compared.
VIDPACK_EXPORT int64_t SearchMarkerSingle(int64_t start, TStream& stream, const TZVMarker& marker);
// The same for either header-pack marker.
VIDPACK_EXPORT int64_t SearchMarkerProtocol(int64_t start, TStream& stream, TZVProtocol& protocol);
// Moves the position just after the marker, if at least one byte follows that.
VIDPACK_EXPORT bool SearchMarkerFast(int64_t start, TMemoryStream& stream, TByteView marker);
// From a media header (the next one, with `findStart`) to the one after it or the end.
VIDPACK_EXPORT bool GetMarkerOffs(TMemoryStream& stream, int64_t& start, int64_t& end,
                                  bool findStart);

// --- zlib

inline constexpr int kDefaultCompression = -1;
inline constexpr int kBestCompression = 9;

// Appends the compressed bytes.
VIDPACK_EXPORT void Deflate(TByteView bytes, int level, TBytes& output);
// Appends the inflated bytes. False, with `output` as it was, when the block is damaged, cut short
// or holds more than `maxSize` bytes, or when `makeRoom`, asked before each portion is added with
// its size, says no: it may reserve the room, so that the caller counts what the output takes.
VIDPACK_EXPORT bool Inflate(TByteView block, int64_t maxSize, TBytes& output,
                            const std::function<bool(size_t count)>& makeRoom = {});

// Compresses the whole stream; the position is then 0.
VIDPACK_EXPORT void PackStream(TMemoryStream& stream);
// Replaces `offset` bytes at the position, and the block after them, by the inflated bytes, and
// moves past those. A failure leaves the stream unchanged. At the end of the stream: true.
VIDPACK_EXPORT bool UnPackStream(TMemoryStream& stream, int64_t blockSize, int64_t offset,
                                 int64_t& outSize, int64_t maxOutSize);
// Appends the inflated block at the source's position to `dest`; the source does not move.
VIDPACK_EXPORT bool UnPackStreamEx(const TMemoryStream& source, TMemoryStream& dest,
                                   int64_t blockSize, int64_t maxOutSize);

VIDPACK_EXPORT uint32_t Crc32(TByteView bytes);
VIDPACK_EXPORT std::span<const uint32_t, 256> Crc32Table();

}  // namespace vidpack
