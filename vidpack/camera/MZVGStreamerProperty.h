// How a camera plays through GStreamer. A change while the camera plays is pushed into the
// running player, which starts again with it.
#pragma once

#include <vidpack/engines/MZVGSTObject.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Object.h>

namespace vidpack {

class IGStreamerHost;

// Main thread. docs/gstreamer.md explains each setting. Values outside their limits are brought
// inside them.
class VIDPACK_EXPORT TZVGStreamerProperty : public TPersistent {
 public:
  // A camera's own settings reach its player through `host`; those a host makes have none.
  explicit TZVGStreamerProperty(IGStreamerHost* host = nullptr) : FParent(host) {}

  // Off destroys the camera's player; on makes one for an RTSP or HTTP camera.
  bool UseGStreamer() const { return FValues.UseGStreamer; }
  void SetUseGStreamer(bool value);

  int BufferSize() const { return FValues.BufferSize; }  // of the UDP socket, in bytes
  void SetBufferSize(int value) { Change(&TValues::BufferSize, value); }
  int Latency() const { return FValues.Latency; }  // ms
  void SetLatency(int value) { Change(&TValues::Latency, value); }
  int KBitrate() const { return FValues.KBitrate; }  // 0 to 102400
  void SetKBitrate(int value) { Change(&TValues::KBitrate, std::clamp(value, 0, 102400)); }
  int Threads() const { return FValues.Threads; }  // 0 to 4
  void SetThreads(int value) { Change(&TValues::Threads, std::clamp(value, 0, 4)); }
  bool SlicedThreads() const { return FValues.SlicedThreads; }
  void SetSlicedThreads(bool value) { Change(&TValues::SlicedThreads, value); }
  bool UseVideoScale() const { return FValues.UseVideoScale; }
  void SetUseVideoScale(bool value) { Change(&TValues::UseVideoScale, value); }
  bool UseQueue() const { return FValues.UseQueue; }
  void SetUseQueue(bool value) { Change(&TValues::UseQueue, value); }
  int DropFrameDelayThreshold() const { return FValues.DropFrameDelayThreshold; }
  void SetDropFrameDelayThreshold(int value) { Change(&TValues::DropFrameDelayThreshold, value); }
  // Frames pass the camera's own pipeline, and its Latency.
  bool UseZVCameraBuffer() const { return FValues.UseZVCameraBuffer; }
  void SetUseZVCameraBuffer(bool value) { Change(&TValues::UseZVCameraBuffer, value); }
  bool AddBorders() const { return FValues.AddBorders; }
  void SetAddBorders(bool value) { Change(&TValues::AddBorders, value); }
  bool Dither() const { return FValues.Dither; }
  void SetDither(bool value) { Change(&TValues::Dither, value); }
  // In hundredths: 100 to 500.
  int Envelope() const { return FValues.Envelope; }
  void SetEnvelope(int value) { Change(&TValues::Envelope, std::clamp(value, 100, 500)); }
  // In hundredths: 0 to 100.
  int Sharpen() const { return FValues.Sharpen; }
  void SetSharpen(int value) { Change(&TValues::Sharpen, std::clamp(value, 0, 100)); }
  // In hundredths: 50 to 150.
  int Sharpness() const { return FValues.Sharpness; }
  void SetSharpness(int value) { Change(&TValues::Sharpness, std::clamp(value, 50, 150)); }
  TZVGVideoScaleMethod Method() const { return FValues.Method; }
  void SetMethod(TZVGVideoScaleMethod value) { Change(&TValues::Method, value); }
  // The size that UseVideoScale scales to; 0 keeps the stream's.
  int VideoWidth() const { return FValues.VideoWidth; }
  void SetVideoWidth(int value) { Change(&TValues::VideoWidth, value); }
  int VideoHeight() const { return FValues.VideoHeight; }
  void SetVideoHeight(int value) { Change(&TValues::VideoHeight, value); }

  // A whole pipeline up to its converter, in GStreamer's launch syntax, in place of the one that
  // the address gives. It is taken as it stands.
  const std::string& LaunchString() const { return FLaunchString; }
  void SetLaunchString(const std::string& value) { ChangeText(FLaunchString, value); }
  // Elements that go between the decoder and the converter.
  const std::string& LaunchStringMiddle() const { return FLaunchStringMiddle; }
  void SetLaunchStringMiddle(const std::string& value) { ChangeText(FLaunchStringMiddle, value); }

  // Copies every setting, and touches no player.
  void Assign(const TZVGStreamerProperty& source);
  // Writes every setting into a player.
  void AssignToPlayer(TZVMGstreamer& player) const;

 private:
  struct TValues {
    bool UseGStreamer = true;
    int BufferSize = 524288;
    int Latency = 2000;
    int KBitrate = 2048;
    int Threads = 0;
    bool SlicedThreads = false;
    bool UseVideoScale = false;
    bool UseQueue = false;
    int DropFrameDelayThreshold = 0;
    bool UseZVCameraBuffer = false;
    bool AddBorders = false;
    bool Dither = false;
    int Envelope = 200;
    int Sharpen = 0;
    int Sharpness = 100;
    TZVGVideoScaleMethod Method = zvgvfBilinear;
    int VideoWidth = 0;
    int VideoHeight = 0;
  };

  template <class T>
  void Change(T TValues::*field, const T& value) {
    if (FValues.*field == value) return;
    FValues.*field = value;
    PushToPlayer();
  }
  void ChangeText(std::string& text, const std::string& value);
  void PushToPlayer();

  IGStreamerHost* const FParent;
  TValues FValues;
  std::string FLaunchString;
  std::string FLaunchStringMiddle;
};

}  // namespace vidpack
