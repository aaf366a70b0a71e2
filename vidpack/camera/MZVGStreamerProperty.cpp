#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/MZVGStreamerProperty.h>
#include <vidpack/camera/internal/MZVGStreamerHost.h>

namespace vidpack {

void TZVGStreamerProperty::SetUseGStreamer(bool value) {
  FValues.UseGStreamer = value;
  if (!FParent) return;
  if (!value) {
    if (FParent->GStreamerPlayer()) FParent->DestroyDevice();
    return;
  }
  const TZVCamera& camera = FParent->Camera();
  const TZVDeviceType deviceType = camera.DeviceType();
  if ((deviceType == zvdtRTSP || deviceType == zvdtHTTP) && camera.IsSupportedGStreamer())
    FParent->InitDevice(deviceType, camera.VideoFormat());
}

void TZVGStreamerProperty::Assign(const TZVGStreamerProperty& source) {
  FValues = source.FValues;
  FLaunchString = source.FLaunchString;
  FLaunchStringMiddle = source.FLaunchStringMiddle;
}

void TZVGStreamerProperty::AssignToPlayer(TZVMGstreamer& player) const {
  player.UDPBufferSize = FValues.BufferSize;
  player.Latency = FValues.Latency;
  player.KBitrate = FValues.KBitrate;
  player.Threads = FValues.Threads;
  player.SlicedThreads = FValues.SlicedThreads;
  player.UseVideoScale = FValues.UseVideoScale;
  player.UseZVCameraBuffer = FValues.UseZVCameraBuffer;
  player.UseQueue = FValues.UseQueue;
  player.DropFrameDelayThreshold = FValues.DropFrameDelayThreshold;
  player.AddBorders = FValues.AddBorders;
  player.Dither = FValues.Dither;
  player.Envelope = FValues.Envelope / 100.0;
  player.Sharpen = FValues.Sharpen / 100.0;
  player.Sharpness = FValues.Sharpness / 100.0;
  player.Method = FValues.Method;
  if (FValues.UseVideoScale && FValues.VideoWidth != 0 && FValues.VideoHeight != 0) {
    for (TGuarded<TZVGVideoFormat>* format : {&player.SourceVideoFormat, &player.DestVideoFormat}) {
      format->With([this](TZVGVideoFormat& value) {
        value.FrameWidth = FValues.VideoWidth;
        value.FrameHeight = FValues.VideoHeight;
      });
    }
  }
  player.LaunchString = FLaunchString;
  player.LaunchStringMiddle = FLaunchStringMiddle;
}

void TZVGStreamerProperty::PushToPlayer() {
  if (!FParent || !FParent->Camera().IsSupportedGStreamer()) return;
  TZVMGstreamer* const player = FParent->GStreamerPlayer();
  if (!player) return;
  const bool wasPlaying = player->IsPlaying() && player->StopAndWaitFor(true);
  AssignToPlayer(*player);
  FParent->Camera().ClearVideo();
  if (wasPlaying) player->PlayVideoStream();
}

void TZVGStreamerProperty::ChangeText(std::string& text, const std::string& value) {
  if (text == value) return;
  text = value;
  if (!FParent || !FParent->Camera().IsSupportedGStreamer()) return;
  TZVMGstreamer* const player = FParent->GStreamerPlayer();
  if (!player) return;
  const TZVDeviceType deviceType = FParent->Camera().DeviceType();
  const bool restarts = (deviceType == zvdtRTSP || deviceType == zvdtHTTP) && player->IsPlaying() &&
                        player->StopAndWaitFor(true);
  player->LaunchString = FLaunchString;
  player->LaunchStringMiddle = FLaunchStringMiddle;
  if (restarts) player->PlayVideoStream();
}

}  // namespace vidpack
