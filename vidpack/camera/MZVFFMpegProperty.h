// How a camera plays through FFmpeg. The engine reads these when it opens a stream, so changing one
// while the camera plays restarts the stream.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Text.h>

#include <algorithm>

namespace vidpack {

class TZVCamera;
class TZVMFFMPEG;

// Main thread. docs/ffmpeg.md explains each setting.
class VIDPACK_EXPORT TZVFFMpegProperty : public TPersistent {
 public:
  explicit TZVFFMpegProperty(TZVCamera* owner = nullptr) : FParent(owner) {}

  bool UseFFMpeg() const { return FValues.UseFFMpeg; }
  void SetUseFFMpeg(bool value) { Change(FValues.UseFFMpeg, value); }
  int Threads() const { return FValues.Threads; }
  void SetThreads(int value) { Change(FValues.Threads, value); }
  bool Video() const { return FValues.Video; }
  void SetVideo(bool value) { Change(FValues.Video, value); }
  bool Audio() const { return FValues.Audio; }
  void SetAudio(bool value) { Change(FValues.Audio, value); }
  int MaxDelay() const { return FValues.MaxDelay; }
  void SetMaxDelay(int value) { Change(FValues.MaxDelay, value); }
  int STimeout() const { return FValues.STimeout; }
  void SetSTimeout(int value) { Change(FValues.STimeout, value); }
  int RecvBufferSize() const { return FValues.RecvBufferSize; }
  void SetRecvBufferSize(int value) { Change(FValues.RecvBufferSize, value); }
  bool TcpNodelay() const { return FValues.TcpNodelay; }
  void SetTcpNodelay(bool value) { Change(FValues.TcpNodelay, value); }
  int UdpFifoBufferSize() const { return FValues.UdpFifoBufferSize; }
  void SetUdpFifoBufferSize(int value) { Change(FValues.UdpFifoBufferSize, value); }
  TZVRTSPFlags RTSPFlags() const { return FValues.RTSPFlags; }
  void SetRTSPFlags(TZVRTSPFlags value) { Change(FValues.RTSPFlags, value); }
  bool OverrunNonfatal() const { return FValues.OverrunNonfatal; }
  void SetOverrunNonfatal(bool value) { Change(FValues.OverrunNonfatal, value); }
  bool UseVideoScale() const { return FValues.UseVideoScale; }
  void SetUseVideoScale(bool value) { Change(FValues.UseVideoScale, value); }
  TZVProtocolsEx RTSPTransport() const { return FValues.RTSPTransport; }
  void SetRTSPTransport(TZVProtocolsEx value) { Change(FValues.RTSPTransport, value); }
  int TimeOut() const { return FValues.TimeOut; }
  void SetTimeOut(int value) { Change(FValues.TimeOut, value); }
  int VideoWidth() const { return FValues.VideoWidth; }
  void SetVideoWidth(int value) { Change(FValues.VideoWidth, value); }
  int VideoHeight() const { return FValues.VideoHeight; }
  void SetVideoHeight(int value) { Change(FValues.VideoHeight, value); }
  TZVFFMpegFilter VideoFilter() const { return FValues.VideoFilter; }
  void SetVideoFilter(TZVFFMpegFilter value) { Change(FValues.VideoFilter, value); }
  int64_t ProbeSize() const { return FValues.ProbeSize; }
  // At least 32.
  void SetProbeSize(int64_t value) { Change(FValues.ProbeSize, std::max<int64_t>(value, 32)); }
  bool FrameDrop() const { return FValues.FrameDrop; }
  void SetFrameDrop(bool value) { Change(FValues.FrameDrop, value); }
  bool UseFFMpegProperty() const { return FValues.UseFFMpegProperty; }
  void SetUseFFMpegProperty(bool value) { Change(FValues.UseFFMpegProperty, value); }

  // Empty for the stream's usual decoder.
  const std::string& DecodeAudioCodecName() const { return FAudioCodecName; }
  void SetDecodeAudioCodecName(const std::string& value) { Change(FAudioCodecName, value); }
  const std::string& DecodeVideoCodecName() const { return FVideoCodecName; }
  void SetDecodeVideoCodecName(const std::string& value) { Change(FVideoCodecName, value); }

  // Further options as "name=value". They restart nothing.
  TStrings& CustomProperties() { return FValues.CustomProperties; }
  void SetCustomProperties(TStrings value) { FValues.CustomProperties = std::move(value); }

  // Between the two a change restarts nothing; call ResetFFMpeg afterwards.
  void Lock() { FIsCanResetFFMpeg = false; }
  void Unlock() { FIsCanResetFFMpeg = true; }
  void ResetFFMpeg();

  // All but the two codec names, and with no restart.
  void Assign(const TZVFFMpegProperty& source) { FValues = source.FValues; }
  void AssignToFFmpegObject(TZVMFFMPEG& engine) const;

 private:
  struct TValues {
    bool UseFFMpeg = true;
    int Threads = 0;
    bool Video = true;
    bool Audio = true;
    int MaxDelay = 0;  // microseconds
    int STimeout = 0;  // microseconds
    int RecvBufferSize = 65535;
    bool TcpNodelay = false;
    int UdpFifoBufferSize = 1000000;
    TZVRTSPFlags RTSPFlags = {zvfPreferTCP};
    bool OverrunNonfatal = true;
    bool UseVideoScale = false;
    TZVProtocolsEx RTSPTransport = {zvpeTCP, zvpeUDP};
    int TimeOut = -1;  // -1: not passed
    int VideoWidth = 0;
    int VideoHeight = 0;
    TZVFFMpegFilter VideoFilter = zvffBilinear;
    int64_t ProbeSize = 5000000;
    bool FrameDrop = false;
    bool UseFFMpegProperty = true;
    TStrings CustomProperties;
  };

  template <class T>
  void Change(T& setting, const T& value) {
    if (setting == value) return;
    setting = value;
    ResetFFMpeg();
  }

  TZVCamera* const FParent;
  TValues FValues;
  std::string FAudioCodecName;
  std::string FVideoCodecName;
  bool FIsCanResetFFMpeg = true;
};

}  // namespace vidpack
