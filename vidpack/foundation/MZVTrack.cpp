#include <vidpack/foundation/MZVTrack.h>
#include <vidpack/foundation/Mzvstr.h>

#include <algorithm>

namespace vidpack {

TZVMTrack::TZVMTrack(int channels) {
  if (channels < 1 || channels > kMostTrackChannels)
    throw EZVMediaError(mzvmsgErrorWrongParameters);
  FChannels.resize(channels);
}

TByteView TZVMTrack::Data(int channel) const {
  CheckIndex(channel, FChannels.size());
  return TByteView(FChannels[channel]).subspan(FStart);
}

void TZVMTrack::Clear() { Consume(DataSize()); }

void TZVMTrack::Add(const TZVMTrack& source) {
  Assert(&source != this);
  for (int channel = 0; channel < source.ChannelCount(); ++channel)
    Put(channel, source.Data(channel));
  Grow(source.DataSize());
}

void TZVMTrack::AddData(TByteView bytes, int channel) {
  Put(channel, bytes);
  Grow(bytes.size());
}

void TZVMTrack::AddAllData(const TZVAudioStreamArray& streams, int dataSize) {
  if (dataSize <= 0) return;
  for (int channel = 0; channel < kMostTrackChannels; ++channel) {
    if (streams[channel]) Put(channel, streams[channel]->Memory());
  }
  Grow(dataSize);
}

void TZVMTrack::AddAllDataFromBuffers(const TZVAudioBufferArray& buffers, int dataSize) {
  if (dataSize <= 0) return;
  for (int channel = 0; channel < kMostTrackChannels; ++channel) {
    if (buffers[channel]) Put(channel, {buffers[channel], static_cast<size_t>(dataSize)});
  }
  Grow(dataSize);
}

void TZVMTrack::ExtractData(std::span<uint8_t> buffer, int channel) {
  Assert(std::ssize(buffer) <= DataSize());
  std::ranges::copy(Data(channel).first(buffer.size()), buffer.begin());
  Consume(buffer.size());
}

bool TZVMTrack::ExtractDataToBuffers(const TZVAudioBufferArray& buffers, int dataSize) {
  if (dataSize < 0 || dataSize > DataSize()) return false;
  for (int channel = 0; channel < ChannelCount(); ++channel) {
    if (buffers[channel]) std::ranges::copy(Data(channel).first(dataSize), buffers[channel]);
  }
  Consume(dataSize);
  return true;
}

void TZVMTrack::Put(int channel, TByteView bytes) {
  CheckIndex(channel, kMostTrackChannels);
  if (channel >= ChannelCount()) FChannels.resize(channel + 1, TBytes(FEnd));
  FChannels[channel].insert(FChannels[channel].end(), bytes.begin(), bytes.end());
}

void TZVMTrack::Grow(size_t size) {
  FEnd += size;
  for (TBytes& channel : FChannels) channel.resize(FEnd);
}

void TZVMTrack::Consume(size_t size) {
  FStart += size;
  if (FStart < FEnd - FStart) return;
  for (TBytes& channel : FChannels)
    channel.erase(channel.begin(), channel.begin() + static_cast<ptrdiff_t>(FStart));
  FEnd -= std::exchange(FStart, 0);
}

}  // namespace vidpack
