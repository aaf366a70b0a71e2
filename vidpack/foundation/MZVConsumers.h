// What a source may call on those who registered with it. The consumers live in folders above.
//
// Frames, sound and levels come on the thread that delivers them, under the source's display lock:
// copy what you keep, and never wait for the main thread. The notices come on the main thread.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

// One block of PCM. Data is good only during the call.
struct VIDPACK_EXPORT TZVAudioBlock {
  TByteView Data;
  TZVAudioInfo Format;
  TGUID GUID;  // of the block's source
  uint16_t AudioIndex = 0;
  int64_t StartTime = 0;  // milliseconds
  uint32_t Duration = 0;  // milliseconds
};

class VIDPACK_EXPORT IVideoViewer {
 public:
  // A view that has handed its picture to a full-screen copy of itself gets no frames.
  virtual bool IsFullScreen() const { return false; }
  // Main thread. The GUID of the one sender that it shows of a receiver; empty for any.
  virtual std::string GUIDFilter() const { return {}; }
  // `isCamera` tells the view to take the frame whatever its GUID and index.
  virtual void ViewerGetImageBMP(TObject* sender, const TZVMBitmap& frame, const TGUID& guid,
                                 uint16_t videoIndex, bool isCamera) = 0;

  virtual void ViewerBeginVideoStream(TObject* /*sender*/) {}
  virtual void ViewerDoneVideoStream(TObject* /*sender*/, int /*status*/) {}
  virtual void ClearLastFrame(bool /*isCallEvent*/) {}
  virtual void ViewerSearchCamera(TObject* /*sender*/) {}
  virtual void ViewerSearchAnimationTimer() {}
  virtual void ViewerDoneSearchCamera(TObject* /*sender*/, int /*status*/) {}
  virtual void ViewerDoneControl(TObject* /*sender*/, int /*status*/) {}

 protected:
  ~IVideoViewer() = default;
};

// The level of silence.
inline constexpr int kSilenceLevel = 128;

class VIDPACK_EXPORT IAudioViewer {
 public:
  virtual bool IsFullScreen() const { return false; }
  // A receiver carries many streams, and asks on its sound thread which of them this meter shows.
  virtual bool ShowsStream(const TGUID& guidFrom, uint16_t audioIndex) const {
    return IsNull(guidFrom) && audioIndex == 0;
  }
  virtual void GetViewerAudio(TObject* sender, uint16_t level) = 0;

 protected:
  ~IAudioViewer() = default;
};

class VIDPACK_EXPORT IMediaSender {
 public:
  // The sender's own clock, on which its sound is stamped.
  virtual int64_t GetTickCountSinceStart() = 0;
  // A sender that scales or blurs the frame leaves it so for the consumers after it.
  virtual void SenderGetImage(TObject* sender, TZVMBitmap& frame, const TGUID& guid,
                              uint16_t videoIndex) = 0;
  virtual void SenderGetAudio(TObject* sender, const TZVAudioBlock& block) = 0;

  virtual void SenderBeginVideoStream(TObject* /*sender*/) {}
  virtual void SenderDoneVideoStream(TObject* /*sender*/, int /*status*/) {}
  virtual void SenderSearchCamera(TObject* /*sender*/) {}
  virtual void SenderDoneSearchCamera(TObject* /*sender*/, int /*status*/) {}
  virtual void SenderDoneControl(TObject* /*sender*/, int /*status*/) {}

 protected:
  ~IMediaSender() = default;
};

class VIDPACK_EXPORT IMediaRecorder {
 public:
  virtual void RecorderGetImage(TObject* sender, const TZVMBitmap& frame, const TGUID& guid,
                                uint16_t videoIndex) = 0;
  virtual void RecorderGetAudio(TObject* sender, const TZVAudioBlock& block) = 0;

 protected:
  ~IMediaRecorder() = default;
};

class TComponent;
class TZVVideoSource;

// A joystick, which steers the cameras that name it as their CameraControl. Main thread.
class VIDPACK_EXPORT ICameraControl {
 public:
  // For the free notification.
  virtual TComponent& AsComponent() = 0;
  virtual void RegisterCamera(TZVVideoSource& camera) = 0;
  virtual void UnRegisterCamera(TZVVideoSource& camera) = 0;

 protected:
  ~ICameraControl() = default;
};

}  // namespace vidpack
