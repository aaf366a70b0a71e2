// Sound arrives in blocks of any size, and encoders and devices want pieces of theirs.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

inline constexpr int kMostTrackChannels = 8;

// One for each channel; null where there is none.
using TZVAudioStreamArray = std::array<const TMemoryStream*, kMostTrackChannels>;
using TZVAudioBufferArray = std::array<uint8_t*, kMostTrackChannels>;

// A queue of PCM whose channels share one length; interleaved sound is one channel. A channel that
// an addition leaves out gets zeros. It has no lock.
class VIDPACK_EXPORT TZVMTrack {
 public:
  // 1 to 8; any other count throws EZVMediaError.
  explicit TZVMTrack(int channels = 1);

  // The bytes in each channel.
  int DataSize() const { return static_cast<int>(FEnd - FStart); }
  int ChannelCount() const { return static_cast<int>(FChannels.size()); }
  TByteView Data(int channel) const;

  // The memory is kept.
  void Clear();
  void Assign(const TZVMTrack& source) { *this = source; }

  // Writing to a channel that the track lacks makes it.
  void Add(const TZVMTrack& source);
  void AddData(TByteView bytes, int channel = 0);
  void AddData(const TMemoryStream& stream, int channel = 0) { AddData(stream.Memory(), channel); }
  void AddAllData(const TZVAudioStreamArray& streams, int dataSize);
  void AddAllDataFromBuffers(const TZVAudioBufferArray& buffers, int dataSize);

  // Fills `buffer` from one channel. Asking for more than is held is an assertion failure.
  void ExtractData(std::span<uint8_t> buffer, int channel = 0);
  // False, with nothing taken, when fewer bytes are held.
  bool ExtractDataToBuffers(const TZVAudioBufferArray& buffers, int dataSize);

 private:
  void Put(int channel, TByteView bytes);
  void Grow(size_t size);
  void Consume(size_t size);

  std::vector<TBytes> FChannels;
  // Taking only moves FStart; the bytes before it go once they are the larger part.
  size_t FStart = 0;
  size_t FEnd = 0;
};

// One block in the queue of the playback engine.
struct VIDPACK_EXPORT TZVTrackData {
  TGUID UserGUID;  // the sender
  TMemoryStream Data;
  int64_t StartTime = 0;  // when it is due: milliseconds on the sender's clock
  uint32_t MSecTime = 0;  // its length
  uint16_t AudioDeviceId = 0;
  TZVAudioInfo AudioInfo;

  int SizeData() const { return static_cast<int>(Data.Size()); }
  void Assign(const TZVTrackData& source) { *this = source; }
};

}  // namespace vidpack
