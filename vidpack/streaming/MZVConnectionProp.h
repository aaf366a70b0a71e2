// Settings that the streaming components keep for each data type. Their threads read them while
// the host changes them.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

#include <atomic>

namespace vidpack {

// Time-outs are in milliseconds. A blocking read has none: it waits for as long as the connection
// lasts. For connecting it is the other way round: ConnectTimeout counts only with its flag on.
class VIDPACK_EXPORT TZVConnectionProperties : public TPersistent {
 public:
  TZVConnectionProperties() = default;
  void Assign(const TZVConnectionProperties& source);

  int ConnectTimeout() const { return FConnect.Timeout; }
  void SetConnectTimeout(int value) { FConnect.Timeout = value; }
  int VideoTimeout() const { return FVideo.Timeout; }
  void SetVideoTimeout(int value) { FVideo.Timeout = value; }
  int AudioTimeout() const { return FAudio.Timeout; }
  void SetAudioTimeout(int value) { FAudio.Timeout = value; }
  int CmdTimeout() const { return FCmd.Timeout; }
  void SetCmdTimeout(int value) { FCmd.Timeout = value; }
  int DataTimeout() const { return FData.Timeout; }
  void SetDataTimeout(int value) { FData.Timeout = value; }
  int FileTimeout() const { return FFile.Timeout; }
  void SetFileTimeout(int value) { FFile.Timeout = value; }

  bool UseBlockingSocketsForConnect() const { return FConnect.Blocking; }
  void SetUseBlockingSocketsForConnect(bool value) { FConnect.Blocking = value; }
  bool UseBlockingSocketsForVideo() const { return FVideo.Blocking; }
  void SetUseBlockingSocketsForVideo(bool value) { FVideo.Blocking = value; }
  bool UseBlockingSocketsForAudio() const { return FAudio.Blocking; }
  void SetUseBlockingSocketsForAudio(bool value) { FAudio.Blocking = value; }
  bool UseBlockingSocketsForCmd() const { return FCmd.Blocking; }
  void SetUseBlockingSocketsForCmd(bool value) { FCmd.Blocking = value; }
  bool UseBlockingSocketsForData() const { return FData.Blocking; }
  void SetUseBlockingSocketsForData(bool value) { FData.Blocking = value; }
  bool UseBlockingSocketsForFile() const { return FFile.Blocking; }
  void SetUseBlockingSocketsForFile(bool value) { FFile.Blocking = value; }

 private:
  struct TWait {
    std::atomic<int> Timeout;
    std::atomic<bool> Blocking;
  };

  friend int GetTimeOut(const TZVConnectionProperties& properties, uint16_t dataType);
  friend bool GetUseBlocking(const TZVConnectionProperties& properties, uint16_t dataType);
  const TWait* Find(uint16_t dataType) const;

  TWait FConnect{3000, false};
  TWait FVideo{3000, false};
  TWait FAudio{3000, false};
  TWait FCmd{15000, true};
  TWait FData{10000, false};
  TWait FFile{10000, true};
};

// For connections on which a receiver polls the media server: every read may take 15 seconds.
class VIDPACK_EXPORT TZVReceiverConnectionProperties : public TZVConnectionProperties {
 public:
  TZVReceiverConnectionProperties();
};

// 0 means one plain attempt.
VIDPACK_EXPORT int GetConnectTimeOut(const TZVConnectionProperties& properties);
// 15000 and true for anything but the five data types.
VIDPACK_EXPORT int GetTimeOut(const TZVConnectionProperties& properties, uint16_t dataType);
VIDPACK_EXPORT bool GetUseBlocking(const TZVConnectionProperties& properties, uint16_t dataType);
// The two as one limit for a read; kInfinite for a blocking one.
VIDPACK_EXPORT int64_t GetReadLimit(const TZVConnectionProperties& properties, uint16_t dataType);

// One value for each of the five data types.
template <class TValue, TValue kDefault>
class VIDPACK_EXPORT TZVDataTypeOptions : public TPersistent {
 public:
  void Assign(const TZVDataTypeOptions& source) {
    for (size_t i = 0; i < std::size(FValues); ++i) FValues[i] = source.FValues[i].load();
  }

  TValue Video() const { return FValues[zvmtVideo]; }
  void SetVideo(TValue value) { FValues[zvmtVideo] = value; }
  TValue Audio() const { return FValues[zvmtAudio]; }
  void SetAudio(TValue value) { FValues[zvmtAudio] = value; }
  TValue UserData() const { return FValues[zvmtUserData]; }
  void SetUserData(TValue value) { FValues[zvmtUserData] = value; }
  TValue Cmd() const { return FValues[zvmtCmdData]; }
  void SetCmd(TValue value) { FValues[zvmtCmdData] = value; }
  TValue FileData() const { return FValues[zvmtFileData]; }
  void SetFileData(TValue value) { FValues[zvmtFileData] = value; }

  TValue ForDataType(uint16_t dataType) const { return FValues[ConvertToMediaType(dataType)]; }

 private:
  std::atomic<TValue> FValues[5] = {kDefault, kDefault, kDefault, kDefault, kDefault};
};

using TZVCompressionOptions = TZVDataTypeOptions<TZVCompressionType, zvtcNone>;

// One connection for each item, or one that stays.
enum TZVMSendType : uint8_t { zvmvstOnlyCurrentData, zvmvstStream };

using TZVSendOptions = TZVDataTypeOptions<TZVMSendType, zvmvstStream>;

}  // namespace vidpack
