// The playback engine: timestamped PCM blocks of any number of sources play on an output device,
// each source in step with its own clock. The audio player and a receiver without an output own
// one each.
#pragma once

#include <vidpack/devices/MZVAudioDevice.h>
#include <vidpack/devices/MZVPlayItem.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/ThreadSafety.h>

#include <memory>
#include <vector>

namespace vidpack {

// The play items, one for each source GUID and audio index. It has no lock: its owner holds one.
class VIDPACK_EXPORT TZVPlayList {
 public:
  // Each has a thread and a stream on the sound server. At the ceiling, items whose source fell
  // silent make room; without one, a new source is refused.
  static constexpr int kMostItems = 32;

  TZVPlayItem* GetGUID(const TGUID& guid, uint16_t audioIndex) const;
  // Null for a source that was refused.
  TZVPlayItem* PlayGUID(const TGUID& guid, uint16_t audioIndex, const TMemoryStream& stream,
                        int dataSize, uint16_t bufferDuration, int64_t startTime, uint32_t duration,
                        const TZVAudioInfo& format, bool allowUpdateTime, bool allowDrop);
  void Stop();
  void StopGUID(const TGUID& guid, uint16_t audioIndex);
  void DeleteGUID(const TGUID& guid, uint16_t audioIndex);
  void DeleteAll() { FItems.clear(); }
  void ClearBufferAtAudioIndex(const TGUID& guid, uint16_t audioIndex);
  void ClearBuffer(const TGUID& guid);
  uint16_t AudioLatency() const { return FAudioLatency; }
  void SetAudioLatency(uint16_t value);
  int Count() const { return static_cast<int>(FItems.size()); }

  // For new items: 0 and 0xFFFF are the default device, others an index of the render list.
  uint16_t AudioDeviceId = 0;

 private:
  uint16_t FAudioLatency = 1000;
  std::vector<std::unique_ptr<TZVPlayItem>> FItems;
};

// Any thread may call any member.
class VIDPACK_EXPORT TZVPlaySound {
  // The items, their lock, the settings and the devices (MZVSound.cpp).
  struct TCore;

 public:
  TZVPlaySound();
  ~TZVPlaySound();
  TZVPlaySound(const TZVPlaySound&) = delete;
  TZVPlaySound& operator=(const TZVPlaySound&) = delete;

  bool Mute() const;
  void SetMute(bool value);
  // Milliseconds of sound in each piece handed to the device. A change starts every item anew.
  uint16_t BufferDuration() const;
  void SetBufferDuration(uint16_t value);
  void SetAudioLatency(uint16_t value);
  void SetAudioDeviceId(uint16_t value);

  // A block of another format than its source's item had replaces that item, and what it held.
  // False when the block was ignored: muted, a format no device plays, or a source beyond the
  // ceiling of items.
  bool PlayAudio(const TGUID& guid, uint16_t audioIndex, const TMemoryStream& stream, int dataSize,
                 int64_t startTime, uint32_t duration, int samplesPerSec,
                 TZVBitsPerSample bitsPerSample, int channels, bool allowUpdateTime,
                 bool allowDrop);
  // Frames that the source's device has played; -1 without an item or a device.
  int64_t GetPosition(const TGUID& guid, uint16_t audioIndex) const;
  void ClearBuffer(const TGUID& guid);
  void DeleteGUID(const TGUID& guid, uint16_t audioIndex);
  void Stop();
  int ItemCount() const;

  TZVAudioDeviceCollection& AudioDeviceCollection();

  // The play items, under the engine's lock while the handle lives: an item that GetGUID gives
  // stays until the handle goes. Keep it for a few calls only, and take none inside another.
  class VIDPACK_EXPORT TItems {
   public:
    // Only Items() has the engine's state to hand.
    explicit TItems(TCore& core);
    TZVPlayList* operator->() const { return &FList; }
    TZVPlayList& operator*() const { return FList; }

   private:
    TUniqueLock FLock;
    TZVPlayList& FList;
  };
  TItems Items() { return TItems(*FCore); }

 private:
  const std::unique_ptr<TCore> FCore;
};

}  // namespace vidpack
