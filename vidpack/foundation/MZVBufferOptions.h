// Where the media server keeps the data that wait for a client, and how much of them.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

#include <atomic>

namespace vidpack {

// May be read on any thread. Sizes are bytes.
class VIDPACK_EXPORT TZVBufferOptions : public TPersistent {
 public:
  explicit TZVBufferOptions(TPersistent* owner = nullptr) : FOwner(owner) {}

  TPersistent* GetOwner() const { return FOwner; }
  void Assign(const TZVBufferOptions& source);

  // By the data-type flag; any other value throws EZVMediaError.
  TZVStreamType GetStreamType(uint16_t dataType) const { return OptionsOf(dataType).Type; }
  uint32_t GetMaxBufferSize(uint16_t dataType) const { return OptionsOf(dataType).Size; }

  TZVStreamType Video() const { return FOptions[zvmtVideo].Type; }
  void SetVideo(TZVStreamType value) { FOptions[zvmtVideo].Type = value; }
  uint32_t VideoBufferSize() const { return FOptions[zvmtVideo].Size; }
  void SetVideoBufferSize(uint32_t value) { FOptions[zvmtVideo].Size = value; }

  TZVStreamType Audio() const { return FOptions[zvmtAudio].Type; }
  void SetAudio(TZVStreamType value) { FOptions[zvmtAudio].Type = value; }
  uint32_t AudioBufferSize() const { return FOptions[zvmtAudio].Size; }
  void SetAudioBufferSize(uint32_t value) { FOptions[zvmtAudio].Size = value; }

  TZVStreamType UserData() const { return FOptions[zvmtUserData].Type; }
  void SetUserData(TZVStreamType value) { FOptions[zvmtUserData].Type = value; }
  uint32_t UserDataBufferSize() const { return FOptions[zvmtUserData].Size; }
  void SetUserDataBufferSize(uint32_t value) { FOptions[zvmtUserData].Size = value; }

  TZVStreamType Cmd() const { return FOptions[zvmtCmdData].Type; }
  void SetCmd(TZVStreamType value) { FOptions[zvmtCmdData].Type = value; }
  uint32_t CmdBufferSize() const { return FOptions[zvmtCmdData].Size; }
  void SetCmdBufferSize(uint32_t value) { FOptions[zvmtCmdData].Size = value; }

  TZVStreamType FileData() const { return FOptions[zvmtFileData].Type; }
  void SetFileData(TZVStreamType value) { FOptions[zvmtFileData].Type = value; }
  uint32_t FileDataBufferSize() const { return FOptions[zvmtFileData].Size; }
  void SetFileDataBufferSize(uint32_t value) { FOptions[zvmtFileData].Size = value; }

  // Which buffers the sizes apply to.
  TZVBufferLimitType LimitType() const { return FLimitType; }
  void SetLimitType(TZVBufferLimitType value) { FLimitType = value; }

 private:
  struct TOptions {
    std::atomic<TZVStreamType> Type;
    std::atomic<uint32_t> Size;
  };

  const TOptions& OptionsOf(uint16_t dataType) const;

  TPersistent* FOwner;
  TOptions FOptions[5] = {
      {zvstMemory, 819'200},    // video
      {zvstMemory, 1'638'400},  // audio
      {zvstMemory, 8'192'000},  // user data
      {zvstFile, 10'485'760},   // files
      {zvstMemory, 819'200},    // commands
  };
  std::atomic<TZVBufferLimitType> FLimitType = zvbltLimitMemory;
};

}  // namespace vidpack
