// A camera's sound track as an audio source. While it is linked to a camera, every FFmpeg object
// that the camera plays through hands it the decoded sound, and asks it how far the output has
// played, so that the picture follows the sound.
#pragma once

#include <vidpack/devices/MZVAudioSourceEx.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class TZVMFFMPEG;

// What the camera sound needs of its camera, which lives in a folder above.
class VIDPACK_EXPORT ICamSoundHost {
 public:
  virtual TComponent& CamSoundHostComponent() = 0;
  // Stops what plays, and waits until it has ended.
  virtual void Abort() = 0;
  virtual void WaitForVideoStream() = 0;
  // Throws EZVMediaError when the camera has another camera sound.
  virtual void SetCamSound(TZVAudioSource* value) = 0;

 protected:
  ~ICamSoundHost() = default;
};

class VIDPACK_EXPORT TZVCamSound : public TZVAudioSourceWithOutput {
 public:
  explicit TZVCamSound(TComponent* owner = nullptr);
  ~TZVCamSound() override;

  // The source GUID under which its blocks are played and sent; a new one for each component.
  // Braced upper-case hexadecimal; an empty text is the null GUID, a malformed one throws.
  std::string GUID() const;
  void SetGUID(const std::string& value);
  const TGUID& GUIDValue() const { return FGUIDValue; }

  // Changing it stops the camera that was linked; the host starts it again.
  ICamSoundHost* Camera() const { return FCamera; }
  void SetCamera(ICamSoundHost* value);
  // Stops a linked camera first, so that no block is on its way through the old output.
  void SetAudioOutput(TCustomZVAudioOutput* value) override;

  // For each FFmpeg object that the camera, or its file player, plays through.
  void InitFFmpegObject(TZVMFFMPEG& media);
  // Frames that the audio player has played of this sound; -1 with another output or none.
  int64_t GetPosition() const;

  // On the camera's thread: the application chooses the sound track.
  TZVGetMediaStreamIndexEvent OnGetAudioStreamIndex;

 protected:
  bool AllowDropTracks() const override { return false; }
  void Notification(TComponent* component) override;

 private:
  void DoGetAudio(TMemoryStream& stream, int& dataSize, int& samplesPerSec,
                  TZVBitsPerSample& bitsPerSample, int& channels);
  void DoAborted();

  TGUID FGUIDValue;
  ICamSoundHost* FCamera = nullptr;
};

}  // namespace vidpack
