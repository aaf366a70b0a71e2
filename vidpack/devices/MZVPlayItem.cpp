#include <vidpack/devices/MZVAudioDevice.h>
#include <vidpack/devices/MZVAudioFuncs.h>
#include <vidpack/devices/MZVPlayItem.h>
#include <vidpack/foundation/MZVSenderTiming.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Application.h>

#include <vidpack/platform/internal/Math.h>

#include <algorithm>
#include <chrono>

namespace vidpack {
namespace {

constexpr int kBufferCount = 8;
constexpr uint32_t kLargestBuffer = 65536;

size_t FrameBytes(const TZVAudioInfo& format) {
  return static_cast<size_t>(std::max(format.Channels, 1)) *
         (GetBitsPerSample(format.BitsPerSample) / 8);
}

// A power of two near the buffer duration's worth, at most 64 KiB, in whole frames.
uint32_t BufferBytes(const TZVAudioInfo& format, uint16_t bufferDuration) {
  const int64_t perSecond = int64_t{GetBitsPerSample(format.BitsPerSample) / 8} * 1024 *
                            (std::max(format.SamplesPerSec, 0) >> 10);
  const int64_t wanted = perSecond * bufferDuration / 1000;
  int64_t size = std::min<int64_t>(
      GetMaxPower2(static_cast<int>(std::min<int64_t>(wanted, 1 << 30)), true), kLargestBuffer);
  const auto frame = static_cast<int64_t>(FrameBytes(format));
  size -= size % frame;
  return static_cast<uint32_t>(std::max(size, frame));
}

}  // namespace

TZVPlayItem::TZVPlayItem(const TGUID& guid, uint16_t audioIndex, uint16_t audioDeviceId,
                         uint16_t bufferDuration, const TZVAudioInfo& format, bool allowDrop)
    : GUIDMy(guid),
      AudioIndex(audioIndex),
      Format(format),
      AllowDrop(allowDrop),
      FFedTime(ZVMGetTickCount()) {
  FBufSize = BufferBytes(format, bufferDuration);
  // The engine's id 0 is the first device in the list, which is the default one.
  const std::string device = audioDeviceId == 0 || audioDeviceId == 0xFFFF
                                 ? std::string()
                                 : TZVAudioDeviceCollection(afRender).ServerName(audioDeviceId);
  const bool opened = FWaveOut.Open(device,
                                    {.SamplesPerSec = format.SamplesPerSec,
                                     .BitsPerSample = GetBitsPerSample(format.BitsPerSample),
                                     .Channels = format.Channels},
                                    [this] {
                                      ++FreeBuffer;
                                      if (Application().Terminated()) return;  // no more wake-ups
                                      {
                                        const TLockGuard wake(FWakeMutex);
                                        FWoken = true;
                                      }
                                      FWake.notify_one();
                                    });
  if (!opened) return;
  FreeBuffer = kBufferCount;
  FActive = true;
  FWorker = std::thread([this] { Work(); });
}

TZVPlayItem::~TZVPlayItem() {
  FActive = false;
  {
    const TLockGuard wake(FWakeMutex);
    FStopping = true;
  }
  FWake.notify_one();
  if (FWorker.joinable()) FWorker.join();
  FWaveOut.Close();
}

void TZVPlayItem::Work() {
  TUniqueLock wake(FWakeMutex);
  for (;;) {
    const int64_t deadline = FDeadline;
    if (deadline < 0) {
      if (!AwaitStir(wake, FFedTime + kSilentMs, deadline)) {
        wake.unlock();
        if (CloseIfSilent()) return;
        wake.lock();
        continue;
      }
    } else {
      AwaitStir(wake, deadline, deadline);
    }
    if (FStopping) return;
    const bool timedOut = !FWoken;
    if (timedOut && (FDeadline != deadline || deadline < 0 || ZVMGetTickCount() < deadline)) {
      continue;  // armed anew, or early
    }
    FWoken = false;
    if (timedOut) FDeadline = -1;
    if (Application().Terminated()) continue;  // a program that is quitting plays nothing more
    wake.unlock();
    {
      const TLockGuard lock(FMutex);
      // A timer that fired arms again for the same track, should that still not be due.
      if (timedOut) FNextStartTime = 0;
      PlayTracks();
    }
    wake.lock();
  }
}

bool TZVPlayItem::AwaitStir(TUniqueLock& wake, int64_t until, int64_t deadline) {
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(std::max<int64_t>(until - ZVMGetTickCount(), 0));
  while (!IsStirred(deadline)) {
    if (wake.WaitUntil(FWake, end) == std::cv_status::timeout) return IsStirred(deadline);
  }
  return true;
}

bool TZVPlayItem::CloseIfSilent() {
  const TLockGuard lock(FMutex);
  const bool isSilent = FActive && FTracks.empty() && Pending() == 0 &&
                        FreeBuffer == kBufferCount && ZVMGetTickCount() - FFedTime >= kSilentMs;
  if (!isSilent) return false;
  FLastPosition = FFirstPosition + FWaveOut.Position();
  FActive = false;
  FIsSilent = true;
  FWaveOut.Close();
  FBuffer = {};
  FRead = 0;
  FSpare.clear();
  return true;
}

void TZVPlayItem::WakeAt(int64_t tick) {
  {
    const TLockGuard wake(FWakeMutex);
    FDeadline = tick;
  }
  FWake.notify_one();
}

void TZVPlayItem::SetAudioLatency(int64_t value) {
  const TLockGuard lock(FMutex);
  FAudioLatency = value;
}

int TZVPlayItem::BufferSize() const {
  const TLockGuard lock(FMutex);
  return static_cast<int>(FBufferSize);
}

int TZVPlayItem::PendingBytes() const {
  const TLockGuard lock(FMutex);
  return static_cast<int>(Pending());
}

void TZVPlayItem::ClearBuffer() {
  const TLockGuard lock(FMutex);
  FBuffer.clear();
  FRead = 0;
}

int64_t TZVPlayItem::GetPosition() const {
  const TLockGuard lock(FMutex);  // the item may close its device
  if (FIsSilent) return FLastPosition;
  return FWaveOut.IsOpen() ? FFirstPosition + FWaveOut.Position() : -1;
}

void TZVPlayItem::CountOnFrom(int64_t position) {
  const TLockGuard lock(FMutex);
  FFirstPosition = position;
}

void TZVPlayItem::Stop() {
  FActive = false;
  WakeAt(-1);
  ClearGuidInfo(GUIDMy);
  const TLockGuard lock(FMutex);
  FWaveOut.Pause();
  while (!FTracks.empty()) RemovePlayedTrack();
}

void TZVPlayItem::AddToBuffer(const TMemoryStream& stream, int dataSize, int64_t startTime,
                              uint32_t duration, bool allowUpdateTime) {
  if (!FActive) return;
  const size_t frame = FrameBytes(Format);
  size_t size = std::clamp<int64_t>(dataSize, 0, stream.Size());
  size -= size % frame;
  const TLockGuard lock(FMutex);
  if (!FActive) return;
  FFedTime = ZVMGetTickCount();
  if (FBufferSize >= kMostQueuedBytes) {
    RemoveForData(std::max<int64_t>(FBufferSize - static_cast<int64_t>(size), 0));
  }
  GetGUIDInfoWithCreate(GUIDMy, startTime, allowUpdateTime);
  const int64_t delay = std::max<int64_t>(FAudioLatency - int64_t{duration}, kSlackMs);
  const int64_t start = SaturatingAdd(startTime, delay);

  TZVTrackData& track = GetFreeTrackItem();
  track.UserGUID = GUIDMy;
  track.Data.Memory().assign(stream.Memory().begin(),
                             stream.Memory().begin() + static_cast<ptrdiff_t>(size));
  track.StartTime = start;
  track.MSecTime = duration;
  track.AudioInfo = Format;
  FBufferSize += static_cast<int64_t>(size);
  // After every track that starts no later.
  auto owned = std::move(FSpare.back());
  FSpare.pop_back();
  const auto place = std::find_if(FTracks.rbegin(), FTracks.rend(), [&](const auto& queued) {
                       return queued->StartTime <= start;
                     }).base();
  FTracks.insert(place, std::move(owned));
  PlayTracks();
}

TZVTrackData& TZVPlayItem::GetFreeTrackItem() {
  if (FSpare.empty()) FSpare.push_back(std::make_unique<TZVTrackData>());
  return *FSpare.back();
}

void TZVPlayItem::RemovePlayedTrack() {
  FBufferSize -= FTracks.front()->SizeData();
  FSpare.push_back(std::move(FTracks.front()));
  FTracks.pop_front();
}

void TZVPlayItem::RemoveForData(int64_t size) {
  for (int64_t dropped = 0; dropped < size && !FTracks.empty();) {
    dropped += FTracks.front()->SizeData();
    RemovePlayedTrack();
  }
}

void TZVPlayItem::PlayTracks() {
  if (!FActive) return;
  const auto info = GetGUIDInfo(GUIDMy);
  if (!FTracks.empty() && info && CanStartTrack(*info)) MoveDueTracksToBuffer(*info);
  // Due bytes go out whatever waits behind them.
  WriteBufferToWaveOut();
  if (!FTracks.empty()) UpdateTimer();
}

bool TZVPlayItem::CanStartTrack(const TZVGUIDInfoItem& info) const {
  const int64_t elapsed = ZVMGetTickCount() - info.ReceiveTime;
  return std::ranges::any_of(FTracks, [&](const auto& track) {
    return track->StartTime - info.StartTime <= elapsed + kSlackMs ||
           std::abs(track->StartTime - info.PlaybackEndTime) <= kSlackMs;
  });
}

void TZVPlayItem::MoveDueTracksToBuffer(TZVGUIDInfoItem& info) {
  while (!FTracks.empty()) {
    TZVTrackData& track = *FTracks.front();
    if (std::abs(track.StartTime - info.PlaybackEndTime) > kSlackMs) {
      const int64_t relative = track.StartTime - info.StartTime;
      const int64_t elapsed = ZVMGetTickCount() - info.ReceiveTime;
      if (relative > elapsed + kSlackMs) break;
      if (AllowDrop && relative < elapsed - FAudioTimeInterval) {
        RemovePlayedTrack();
        continue;
      }
    }
    if (FRead > 0 && FRead * 2 >= FBuffer.size()) {
      FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<ptrdiff_t>(FRead));
      FRead = 0;
    }
    const TBytes& bytes = track.Data.Memory();
    FBuffer.insert(FBuffer.end(), bytes.begin(), bytes.end());
    FNewestBlock = bytes.size();
    info.PlaybackEndTime = track.StartTime + track.MSecTime;
    RemovePlayedTrack();
  }
  // A peer that sends faster than the device plays would grow the due bytes for ever.
  if (AllowDrop && Pending() > kMostQueuedBytes) {
    const size_t frame = FrameBytes(Format);
    size_t drop =
        std::min(Pending() - kMostQueuedBytes, Pending() - std::min(Pending(), FNewestBlock));
    drop -= drop % frame;
    FRead += drop;
  }
}

void TZVPlayItem::WriteBufferToWaveOut() {
  while (Pending() > 0 && FreeBuffer > 0) {
    const size_t count = std::min<size_t>(Pending(), FBufSize);
    const bool written = FWaveOut.Write(TByteView(FBuffer).subspan(FRead, count));
    FRead += count;
    if (FRead == FBuffer.size()) {
      FBuffer.clear();
      FRead = 0;
    }
    if (!written) return;
    --FreeBuffer;
  }
}

void TZVPlayItem::UpdateTimer() {
  const TZVTrackData& first = *FTracks.front();
  if (first.StartTime == FNextStartTime) return;
  const auto info = GetGUIDInfo(GUIDMy);
  if (!info) return;
  FNextStartTime = first.StartTime;
  const int64_t due = first.StartTime - info->StartTime + info->ReceiveTime;
  // It plays once it is due within the slack.
  WakeAt(std::max(due - kSlackMs, ZVMGetTickCount()));
}

}  // namespace vidpack
