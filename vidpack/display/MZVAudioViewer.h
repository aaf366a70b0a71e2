// The base of the audio level meters: a control bound to one producer of levels (an audio source,
// an audio output or a receiver), which calls GetViewerAudio with each block's peak on whatever
// thread delivers the sound. A meter bound to a receiver falls back to nothing when the sound
// stops.
#pragma once

#include <vidpack/devices/MZVAudioOutput.h>
#include <vidpack/platform/Control.h>
#include <vidpack/platform/Export.h>
#include <vidpack/streaming/MZVCustomReceiver.h>

namespace vidpack {

class VIDPACK_EXPORT TZVAudioViewer : public TControl, public IAudioViewer {
 public:
  explicit TZVAudioViewer(TComponent* owner = nullptr);
  ~TZVAudioViewer() override;

  // Main thread. Setting one producer drops the other two.
  TZVAudioSource* AudioSource() const;
  virtual void SetAudioSource(TZVAudioSource* value);
  TCustomZVReceiver* ReceiverSource() const;
  virtual void SetReceiverSource(TCustomZVReceiver* value);
  TCustomZVAudioOutput* AudioOutput() const;
  virtual void SetAudioOutput(TCustomZVAudioOutput* value);

  // Of a receiver's streams, the one shown: its sender's GUID and its audio index.
  const std::string& GUIDFrom() const;
  void SetGUIDFrom(const std::string& value);
  int IndexFrom() const;
  virtual void SetIndexFrom(int value);

  TZVMicrophoneOrientation Orientation() const;
  virtual void SetOrientation(TZVMicrophoneOrientation value);

  // Producers skip a meter whose picture a full-screen view has taken over.
  bool FullScreen() const;
  void SetFullScreen(bool value);
  void ModifyFullScreen(bool value);
  bool IsFullScreen() const override;
  bool ShowsStream(const TGUID& guidFrom, uint16_t audioIndex) const override;

  void LockUpdates();
  void UnlockUpdates(bool allowRedraw);
  bool IsUpdateLocked() const;
  void RepaintControl();

  // 0 means no level, 128 silence, 256 the loudest.
  virtual int GetLevel() const { return 0; }
  virtual void SetLevel(int /*value*/) {}
  void GetViewerAudio(TObject* /*sender*/, uint16_t /*level*/) override {}
  virtual int64_t GetTimeOfLastData() const;
  // Draws the meter at an offset, for a control or for a view that draws it itself.
  virtual void Draw(TCanvas& canvas, int offX, int offY) = 0;

  // Main thread; a multi-camera view takes this to draw the meter itself.
  TNotifyEvent OnRepainting;
  // Set by a multi-camera view that draws the meter.
  bool IsMultiView = false;

 protected:
  void Paint() override;
  // An owner-drawn meter draws on its Color.
  bool ErasesBackground() const override { return !IsMultiView; }
  void Notification(TComponent* component) override;
  // Draws instead of the style; true when it did.
  virtual bool CustomDraw(TCanvas& /*canvas*/) { return false; }

 private:
  // The producer it is bound to, the stream it shows and the decay timer.
  struct TCore;
  const std::unique_ptr<TCore> FCore;
};

}  // namespace vidpack
