// The vocabulary of the library: the records and event types that all folders share.
#pragma once

#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/Event.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Guid.h>
#include <vidpack/platform/Sockets.h>
#include <vidpack/platform/Streams.h>

#include <string>

namespace vidpack {

class TBitmap;
class TCanvas;
class TZVCmd;

// Raised for misuse and bad data. What can fail on a network or a device is reported instead.
class VIDPACK_EXPORT EZVMediaError : public Exception {
 public:
  using Exception::Exception;
};

using TMZVFileStream = TFileStream;
using TZVSessionKey = int32_t;
using TZVMAnsiString = std::string;
using TZVMUnicodeString = std::u16string;

// The default caption of a cell in a multi-camera view.
inline constexpr const char* mzvmsgCamera = "Camera%d";

// The host's own; the library only empties it in Finalize.
VIDPACK_EXPORT extern std::string CAMERA_GUID;

// The Status of a TZVCamDoneEvent.
inline constexpr int kStatusSuccess = 0;
inline constexpr int kStatusFailure = 1;

// --- The data-type flag word of packets and connection messages

inline constexpr uint16_t kDataVideo = 1;
inline constexpr uint16_t kDataAudio = 2;
inline constexpr uint16_t kDataUser = 4;
inline constexpr uint16_t kDataCommand = 8;
inline constexpr uint16_t kDataFile = 16;
inline constexpr uint16_t kDataTypeMask = 0x1F;

// By the low five bits; empty unless exactly one of them is set.
VIDPACK_EXPORT TZVMediaTypes ConvertToMediaTypes(uint32_t dataType);
// By the whole word; zvmtVideo for anything but the four other flags.
VIDPACK_EXPORT TZVMediaType ConvertToMediaType(uint32_t dataType);
VIDPACK_EXPORT uint16_t ConvertToDataType(TZVMediaType type);
// The first member in the order of the flag word; zvmtVideo for the empty set.
VIDPACK_EXPORT TZVMediaType ConvertSetToMediaType(TZVMediaTypes types);
VIDPACK_EXPORT std::string ConvertMediaTypeToStr(TZVMediaType type);
// "Video / CmdData"
VIDPACK_EXPORT std::string ConvertMediaTypesToStr(TZVMediaTypes types);

// --- GUIDs

constexpr TGUID EmptyGUID() { return {}; }
constexpr bool IsNull(const TGUID& guid) { return guid == EmptyGUID(); }
constexpr bool CompareGUID(const TGUID& a, const TGUID& b) { return a == b; }
// An empty text gives the empty GUID; a malformed one throws EConvertError.
VIDPACK_EXPORT TGUID StringToGUIDA(std::string_view text);
inline std::string GUIDToStringA(const TGUID& guid) { return GUIDToString(guid); }
inline TGUID ConvertGUID(std::string_view text) { return StringToGUIDA(text); }
inline std::string ConvertGUIDToStr(const TGUID& guid) { return GUIDToString(guid); }

// --- Records

using TZVMarker = std::array<uint8_t, 4>;

// Addresses the bytes that follow it. MZVWire.h reads and writes both packs.
struct VIDPACK_EXPORT TZVHeaderPack {
  TZVMarker MARKER{};
  int64_t LenPack = 0;
  TGUID GUIDTo;
  TGUID GUIDFrom;
  TGUID GUIDGroup;

  bool operator==(const TZVHeaderPack&) const = default;
};

struct VIDPACK_EXPORT TZVSessionPack {
  TZVMarker MARKER{};
  TZVSessionKey SessionKey = 0;
  int64_t DataLen = 0;
};

struct VIDPACK_EXPORT TZVVideoInfo {
  TZVEncodingType Encoding = zvetJPEG;

  bool operator==(const TZVVideoInfo&) const = default;
};

struct VIDPACK_EXPORT TZVAudioInfo {
  int SamplesPerSec = 0;
  TZVBitsPerSample BitsPerSample = zvbps8;
  int Channels = 0;

  bool operator==(const TZVAudioInfo&) const = default;
};

struct VIDPACK_EXPORT TZVFileInfo {
  std::string FileName;
  TGUID FileGUID;
  int64_t FileOffs = 0;  // where in the file the carried bytes belong
  int64_t TotalFileSize = 0;
};

// The packet's data type says which member counts.
struct VIDPACK_EXPORT TZVInfo {
  uint16_t MediaIndex = 0;
  TZVVideoInfo VideoInfo;
  TZVAudioInfo AudioInfo;
  TZVFileInfo FileInfo;
};

struct VIDPACK_EXPORT TZVHeaderInfo {
  TZVSessionKey SessionKey = 0;
  TZVSocket ClientSocket = kNoSocket;
  TGUID GUIDTo;
  TGUID GUIDFrom;
  TGUID GUIDGroup;
};

struct VIDPACK_EXPORT TZVCMDRecord {
  TZVSocket ASocket = kNoSocket;
  TZVHeaderPack HeaderPack;
  uint16_t MediaIndex = 0;
};

struct VIDPACK_EXPORT TZVUserRecord {
  TZVSessionKey SessionKey = 0;
  TMemoryStream Data;
  TZVSocket ASocket = kNoSocket;
  TZVHeaderPack HeaderPack;
  uint16_t MediaIndex = 0;
};

struct VIDPACK_EXPORT TZVFileRecord {
  TZVSessionKey SessionKey = 0;
  TZVSocket ASocket = kNoSocket;
  std::string FileName;
  int64_t TotalFileSize = 0;
  TZVHeaderPack HeaderPack;
};

// A frame counter; see ZVRecalcFPS.
struct VIDPACK_EXPORT TZVFPS {
  double LastFPS = 0;
  int64_t LastUpdate = 0;
  int nCount = 0;
};

// One capture mode of a local camera.
struct VIDPACK_EXPORT TZVCamVideoMode {
  int Index = 0;
  int Width = 0;
  int Height = 0;
  uint8_t ColorDepth = 0;
  TZVColorModel ColorModel = zvcmARGB;
  std::string VideoFormat;
  TGUID majortype;
  TGUID subtype;
  TGUID formattype;

  bool operator==(const TZVCamVideoMode&) const = default;
};

struct VIDPACK_EXPORT TZVDesktopVideoMode {
  int Width = 0;
  int Height = 0;
  uint8_t ColorDepth = 0;

  bool operator==(const TZVDesktopVideoMode&) const = default;
};

// One row of the camera model tables.
struct VIDPACK_EXPORT TZVCamFormat {
  TZVCameraTypes Device;
  std::string_view Model;
  std::string_view VideoFormat;
  std::string_view URL;
};

// --- Event types. What a handler writes to a reference argument is read back.

using TZVOnLoginEvent = TEvent<void(TObject* sender, const std::string& realm,
                                    std::string& userName, std::string& password, bool& proceed)>;
using TZVOnLoginFailedEvent = TEvent<void(TObject* sender, const std::string& url)>;
using TZVCamDoneEvent = TEvent<void(TObject* sender, int status)>;
using TZVCamProgressEvent = TEvent<void(TObject* sender, int bytesRead)>;
using TZVCamDownloadEvent = TEvent<void(TObject* sender, int size, int bytesRead)>;
using TZVDataReadDebugEvent =
    TEvent<void(TObject* sender, int64_t totalSize, const std::string& text)>;
using TZVDeviceOperationEvent = TEvent<void(TObject* sender, TZVDeviceOperation operation)>;
using TZVMGStreamerLogEvent = TEvent<void(TObject* sender, const std::string& log)>;
using TZVGetMediaStreamIndexEvent =
    TEvent<void(TObject* sender, int streamCount, int& streamIndex)>;
using TZVOnGetData = TEvent<void(TObject* sender, TMemoryStream& stream, int sourceSize)>;

using TZVFullScreenEvent = TEvent<void(TObject* sender, bool show)>;
using TZVCamPaintEvent =
    TEvent<void(TObject* sender, TBitmap& videoFrame, TCanvas& canvas, bool& canDrawFrame)>;
using TZVMultiCamPaintEvent = TEvent<void(TObject* sender, TBitmap& videoFrame, TCanvas& canvas,
                                          int offX, int offY, bool& canDrawFrame)>;
using TZVMicrophonePaintEvent = TEvent<void(TObject* sender, int level)>;

using TZVSessionEvent = TEvent<void(TObject* sender, TZVSessionKey sessionKey)>;
using TZVSocketEvent = TEvent<void(TObject* sender, TZVSessionKey sessionKey,
                                   TZVMediaTypes mediaTypes, TZVSessionKey remoteSessionKey)>;
using TZVClientEvent = TEvent<void(TObject* sender, TZVSessionKey sessionKey,
                                   TZVMediaType mediaType, const TGUID& guidTo)>;
using TZVCountConnectedChange = TEvent<void(int count)>;
using TZVDataReadEvent = TEvent<void(TObject* sender, TZVSessionKey sessionKey, TStream& data,
                                     TZVSocket socket, const TGUID& guidFrom, const TGUID& guidTo,
                                     const TGUID& guidGroup, uint16_t mediaIndex)>;
using TZVServerDataReadEvent = TEvent<void(
    TObject* sender, TZVSessionKey sessionKey, uint16_t dataType, TStream& data, TZVSocket socket,
    const TGUID& guidFrom, const TGUID& guidTo, const TGUID& guidGroup)>;
using TZVLimitBufferEvent = TEvent<void(TObject* sender, const TGUID& guidTo, uint16_t dataType,
                                        int bufferSize, int maxSize, TZVKindLimit kindLimit)>;
using TZVDataWriteEvent =
    TEvent<void(TObject* sender, TStream& data, int64_t totalSize, TZVSocket socket,
                const TGUID& guidFrom, const TGUID& guidTo, const TGUID& guidGroup)>;
using TZVFileReadEvent = TEvent<void(
    TObject* sender, TZVSessionKey sessionKey, const std::string& fileName, int64_t fileOffs,
    int64_t totalFileSize, TStream& data, TZVSocket socket, const TGUID& guidFrom,
    const TGUID& guidTo, const TGUID& guidGroup, uint16_t mediaIndex)>;
using TZVFileEvent = TEvent<void(
    TObject* sender, TZVSessionKey sessionKey, const std::string& fileName, int64_t totalFileSize,
    TZVSocket socket, const TGUID& guidFrom, const TGUID& guidTo, const TGUID& guidGroup)>;
using TZVSendDataEvent = TEvent<void(TObject* sender, TZVSessionKey sessionKey, uint16_t dataType,
                                     const TZVInfo& info, TZVSocket socket, const TGUID& guidFrom,
                                     const TGUID& guidTo, const TGUID& guidGroup)>;
using TZVLostCommandEvent =
    TEvent<void(TObject* sender, const std::vector<TZVCmd>& cmdStack, int codeError)>;
using TZVEncodeVideoEvent = TEvent<void(TObject* sender, TMemoryStream& stream, int& dataSize,
                                        uint16_t videoIndex, uint8_t imageType)>;
using TZVDecodeVideoEvent =
    TEvent<void(TObject* sender, TMemoryStream& stream, uint8_t& imageType)>;

// An event about one block of PCM, with `TMore` after its common arguments. Times are milliseconds.
template <class... TMore>
using TZVAudioBlockEvent =
    TEvent<void(TObject* sender, TMemoryStream& stream, int& dataSize, uint16_t audioIndex,
                int64_t& startTime, uint32_t& duration, int& samplesPerSec,
                TZVBitsPerSample& bitsPerSample, int& channels, TMore...)>;
using TZVAudioEvent = TZVAudioBlockEvent<>;
using TZVAudioEventEx = TZVAudioBlockEvent<bool /*allowUpdateTime*/>;
using TZVDecodeAudioEvent = TZVAudioBlockEvent<bool& /*doDefault*/>;

using TZVOpenWavFileEvent = TEvent<void(TObject* sender, int wavSampleCount, int wavSamplesPerSec,
                                        int wavBitsPerSample, int wavChanneles)>;
using TZVReadWavFileEvent = TEvent<void(TObject* sender, int curSample, int sampleCount)>;
using TZVCloseWavFileEvent = TZVReadWavFileEvent;

}  // namespace vidpack
