#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/MZVFFMpegProperty.h>
#include <vidpack/engines/MZVFFMPEGObject.h>

namespace vidpack {

void TZVFFMpegProperty::ResetFFMpeg() {
  if (FIsCanResetFFMpeg && FParent && FParent->IsVideoPlaying() && FParent->IsSupportedFFMPEG()) {
    FParent->Abort();
    FParent->WaitForVideoStream();
    FParent->PlayVideoStream();
  }
}

void TZVFFMpegProperty::AssignToFFmpegObject(TZVMFFMPEG& engine) const {
  engine.CountThreads = FValues.Threads;
  engine.IsVideo = FValues.Video;
  engine.IsAudio = FValues.Audio;
  engine.MaxDelay = FValues.MaxDelay;
  engine.STimeout = FValues.STimeout;
  engine.RecvBufferSize = FValues.RecvBufferSize;
  engine.IsTcpNodelay = FValues.TcpNodelay;
  engine.UdpFifoBufferSize = FValues.UdpFifoBufferSize;
  engine.RTSPFlags = FValues.RTSPFlags;
  engine.IsOverrunNonfatal = FValues.OverrunNonfatal;
  engine.UseVideoScale = FValues.UseVideoScale;
  engine.RTSPTransport = FValues.RTSPTransport;
  engine.TimeOut = FValues.TimeOut;
  engine.VideoWidth = FValues.VideoWidth;
  engine.VideoHeight = FValues.VideoHeight;
  engine.VideoFilter = FValues.VideoFilter;
  engine.ProbeSize = FValues.ProbeSize;
  engine.FrameDrop = FValues.FrameDrop;
  engine.UseFFMpegProperty = FValues.UseFFMpegProperty;
  engine.SetCustomProperties(FValues.CustomProperties);
  engine.AudioCodecName = FAudioCodecName;
  engine.VideoCodecName = FVideoCodecName;
}

}  // namespace vidpack
