/*
 * Turns time-stamped blocks into a stream of bytes for one output device. AddToBuffer sorts a
 * block into FTracks by its start time plus latency; PlayTracks moves what is due into FBuffer and
 * writes it in pieces of up to FBufSize while the device has room. The worker thread runs
 * PlayTracks again when its timer fires or the device hands a buffer back, and closes the device
 * after a silence. FMutex guards the audio state and FWakeMutex the worker's signals; code that
 * needs both takes FMutex first. An info entry, looked up by GUIDMy, ties the source's clock to
 * the local one.
 */
#include <vidpack/devices/MZVAudioDevice.h>
#include <vidpack/devices/MZVAudioFuncs.h>
#include <vidpack/devices/MZVPlayItem.h>
#include <vidpack/foundation/MZVSenderTiming.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Application.h>

#include <vidpack/platform/internal/Math.h>

#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/platform/WaveOut.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

namespace vidpack {
namespace {

// The most pieces that may be on the device at once. FreeBuffer back at this number means that the
// device has finished everything it was given.
constexpr int kBufferCount = 8;
constexpr uint32_t kLargestBuffer = 65536;

// Bytes of one sample across all channels: 16-bit stereo gives 4. A channel count of 0 or less
// counts as 1.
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
  // 16 bits and 6 channels make frames of 12 bytes, so 65536 becomes 65532. A piece that ended
  // inside a frame would shift the channels of the next one. The max below keeps at least one
  // frame when the duration or the rate is tiny.
  size -= size % frame;
  return static_cast<uint32_t>(std::max(size, frame));
}

}  // namespace

// The item's queue, device and thread.
class TZVPlayItem::TCore {
 public:
  TCore(const TGUID& guid, uint16_t audioDeviceId, uint16_t bufferDuration,
        const TZVAudioInfo& format, bool allowDrop);
  ~TCore();

  const TGUID GUIDMy;
  const TZVAudioInfo Format;
  const bool AllowDrop;

  void AddToBuffer(const TMemoryStream& stream, int dataSize, int64_t startTime, uint32_t duration,
                   bool allowUpdateTime);
  void Stop();
  int64_t GetPosition() const;
  void CountOnFrom(int64_t position);
  void ClearBuffer();
  void SetAudioLatency(int64_t value);
  int BufferSize() const;
  int PendingBytes() const;
  bool Active() const { return FActive; }
  bool IsSilent() const { return FIsSilent; }
  int64_t FedTime() const { return FFedTime; }
  uint32_t BufSize() const { return FBufSize; }

 private:
  void Work();
  // Until the item is stopped, woken or armed anew, or until the tick `until`; false when none of
  // those came.
  bool AwaitStir(TUniqueLock& wake, int64_t until, int64_t deadline) VIDPACK_REQUIRES(FWakeMutex);
  bool IsStirred(int64_t deadline) const VIDPACK_REQUIRES(FWakeMutex) {
    return FStopping || FWoken || FDeadline != deadline;
  }
  // True when the item closed.
  bool CloseIfSilent();
  void WakeAt(int64_t tick);
  void PlayTracks() VIDPACK_REQUIRES(FMutex);
  bool CanStartTrack(const TZVGUIDInfoItem& info) const VIDPACK_REQUIRES(FMutex);
  void MoveDueTracksToBuffer(TZVGUIDInfoItem& info) VIDPACK_REQUIRES(FMutex);
  void WriteBufferToWaveOut() VIDPACK_REQUIRES(FMutex);
  void UpdateTimer() VIDPACK_REQUIRES(FMutex);
  void RemoveForData(int64_t size) VIDPACK_REQUIRES(FMutex);
  void RemovePlayedTrack() VIDPACK_REQUIRES(FMutex);
  TZVTrackData& GetFreeTrackItem() VIDPACK_REQUIRES(FMutex);
  size_t Pending() const VIDPACK_REQUIRES(FMutex) { return FBuffer.size() - FRead; }

  mutable TMutex FMutex;
  std::deque<std::unique_ptr<TZVTrackData>> FTracks VIDPACK_GUARDED_BY(FMutex);  // by start time
  std::vector<std::unique_ptr<TZVTrackData>> FSpare VIDPACK_GUARDED_BY(FMutex);
  // The sum of the sizes of the blocks in FTracks. Bytes that have moved on to FBuffer no longer
  // count here; Pending tells those.
  int64_t FBufferSize VIDPACK_GUARDED_BY(FMutex) = 0;
  TBytes FBuffer VIDPACK_GUARDED_BY(FMutex);  // due bytes from FRead on
  size_t FRead VIDPACK_GUARDED_BY(FMutex) = 0;
  size_t FNewestBlock VIDPACK_GUARDED_BY(FMutex) = 0;
  // The start time of the track the timer was last armed for, so that UpdateTimer does not arm it
  // again at each call; Work sets it to 0 once the timer has fired.
  int64_t FNextStartTime VIDPACK_GUARDED_BY(FMutex) = 0;
  int64_t FAudioLatency VIDPACK_GUARDED_BY(FMutex) = 1000;
  int64_t FAudioTimeInterval VIDPACK_GUARDED_BY(FMutex) = 10000;
  uint32_t FBufSize = 0;  // set by the constructor

  std::atomic<bool> FActive = false;
  std::atomic<bool> FIsSilent = false;
  // Atomic since the worker reads it in Work without FMutex.
  std::atomic<int64_t> FFedTime;  // the local clock
  int64_t FFirstPosition VIDPACK_GUARDED_BY(FMutex) = 0;
  int64_t FLastPosition VIDPACK_GUARDED_BY(FMutex) = -1;  // once silent
  std::atomic<int> FreeBuffer = 0;
  TWaveOut FWaveOut VIDPACK_GUARDED_BY(FMutex);

  // FWakeMutex is taken after FMutex and never before it.
  TMutex FWakeMutex;
  std::condition_variable FWake;
  bool FWoken VIDPACK_GUARDED_BY(FWakeMutex) = false;
  bool FStopping VIDPACK_GUARDED_BY(FWakeMutex) = false;
  int64_t FDeadline VIDPACK_GUARDED_BY(FWakeMutex) = -1;  // a tick, or -1
  std::thread FWorker;
};

TZVPlayItem::TCore::TCore(const TGUID& guid, uint16_t audioDeviceId, uint16_t bufferDuration,
                          const TZVAudioInfo& format, bool allowDrop)
    : GUIDMy(guid), Format(format), AllowDrop(allowDrop), FFedTime(ZVMGetTickCount()) {
  FBufSize = BufferBytes(format, bufferDuration);
  // The engine's id 0 is the first device in the list, which is the default one.
  const std::string device = audioDeviceId == 0 || audioDeviceId == 0xFFFF
                                 ? std::string()
                                 : TZVAudioDeviceCollection(afRender).ServerName(audioDeviceId);
  // The callback takes FWakeMutex alone. It must not take FMutex, which is held while pieces are
  // written to the device, and so it only signals the worker, which does the writing.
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
  // Without a device there is no thread either, and FActive stays false, so AddToBuffer ignores
  // every block.
  if (!opened) return;
  FreeBuffer = kBufferCount;
  FActive = true;
  FWorker = std::thread([this] { Work(); });
}

TZVPlayItem::TCore::~TCore() {
  FActive = false;
  {
    const TLockGuard wake(FWakeMutex);
    FStopping = true;
  }
  FWake.notify_one();
  if (FWorker.joinable()) FWorker.join();
  // Closed only after the join, since the worker writes to the device. It can't be left to the
  // member's own destructor: members go in reverse order, so FWake and FWakeMutex, which the
  // device's callback uses, would be gone before FWaveOut.
  FWaveOut.Close();
}

void TZVPlayItem::TCore::Work() {
  TUniqueLock wake(FWakeMutex);
  for (;;) {
    const int64_t deadline = FDeadline;
    // No timer is armed, so the wait ends at the latest when the source has been quiet for
    // kSilentMs.
    if (deadline < 0) {
      if (!AwaitStir(wake, FFedTime + kSilentMs, deadline)) {
        // CloseIfSilent takes FMutex, which must never be taken while FWakeMutex is held.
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
    // Both signals are used up under the lock, so one that comes during PlayTracks is kept for the
    // next round. A wake from the device leaves the deadline armed, since its track is still
    // waiting.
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

// The tick is turned into a steady clock time once, so spurious wake-ups do not lengthen the wait.
// After a timeout the state is looked at once more, since a signal may have come at the same
// moment. FStopping and FWoken may be set before the call; then it does not wait at all.
bool TZVPlayItem::TCore::AwaitStir(TUniqueLock& wake, int64_t until, int64_t deadline) {
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(std::max<int64_t>(until - ZVMGetTickCount(), 0));
  while (!IsStirred(deadline)) {
    if (wake.WaitUntil(FWake, end) == std::cv_status::timeout) return IsStirred(deadline);
  }
  return true;
}

bool TZVPlayItem::TCore::CloseIfSilent() {
  const TLockGuard lock(FMutex);
  // Checked afresh under FMutex, since a block may have come between the end of the wait and this
  // lock. Nothing may be queued, due or still on the device.
  const bool isSilent = FActive && FTracks.empty() && Pending() == 0 &&
                        FreeBuffer == kBufferCount && ZVMGetTickCount() - FFedTime >= kSilentMs;
  if (!isSilent) return false;
  // Read before the close, as the count comes from the open device. With 48000 frames carried over
  // and 96000 played here, GetPosition answers 144000 from now on.
  FLastPosition = FFirstPosition + FWaveOut.Position();
  FActive = false;
  FIsSilent = true;
  FWaveOut.Close();
  FBuffer = {};
  FRead = 0;
  FSpare.clear();
  return true;
}

// Arms the worker's timer for a tick, or disarms it with -1. UpdateTimer calls this with FMutex
// held, which the lock order allows.
void TZVPlayItem::TCore::WakeAt(int64_t tick) {
  {
    const TLockGuard wake(FWakeMutex);
    FDeadline = tick;
  }
  FWake.notify_one();
}

void TZVPlayItem::TCore::SetAudioLatency(int64_t value) {
  const TLockGuard lock(FMutex);
  FAudioLatency = value;
}

int TZVPlayItem::TCore::BufferSize() const {
  const TLockGuard lock(FMutex);
  return static_cast<int>(FBufferSize);
}

int TZVPlayItem::TCore::PendingBytes() const {
  const TLockGuard lock(FMutex);
  return static_cast<int>(Pending());
}

void TZVPlayItem::TCore::ClearBuffer() {
  const TLockGuard lock(FMutex);
  FBuffer.clear();
  FRead = 0;
}

int64_t TZVPlayItem::TCore::GetPosition() const {
  const TLockGuard lock(FMutex);  // the item may close its device
  if (FIsSilent) return FLastPosition;
  return FWaveOut.IsOpen() ? FFirstPosition + FWaveOut.Position() : -1;
}

void TZVPlayItem::TCore::CountOnFrom(int64_t position) {
  const TLockGuard lock(FMutex);
  FFirstPosition = position;
}

void TZVPlayItem::TCore::Stop() {
  // Cleared before FMutex is taken, so that a PlayTracks that gets the lock first already returns
  // without writing.
  FActive = false;
  WakeAt(-1);
  ClearGuidInfo(GUIDMy);
  const TLockGuard lock(FMutex);
  FWaveOut.Pause();
  while (!FTracks.empty()) RemovePlayedTrack();
}

void TZVPlayItem::TCore::AddToBuffer(const TMemoryStream& stream, int dataSize, int64_t startTime,
                                     uint32_t duration, bool allowUpdateTime) {
  if (!FActive) return;
  const size_t frame = FrameBytes(Format);
  // A negative size counts as 0 and one beyond the stream as the stream's size. The next line cuts
  // a partial frame: 1001 bytes of 16-bit stereo become 1000.
  size_t size = std::clamp<int64_t>(dataSize, 0, stream.Size());
  size -= size % frame;
  const TLockGuard lock(FMutex);
  // Asked again, since the item may have been stopped or fallen silent while this thread waited
  // for the lock.
  if (!FActive) return;
  FFedTime = ZVMGetTickCount();
  // A full queue is cut down to the size of the new block at most, not just below the limit: with
  // 409600 bytes queued and 4096 coming, the oldest tracks go until at least 405504 bytes are
  // dropped. This holds whatever AllowDrop says.
  if (FBufferSize >= kMostQueuedBytes) {
    RemoveForData(std::max<int64_t>(FBufferSize - static_cast<int64_t>(size), 0));
  }
  GetGUIDInfoWithCreate(GUIDMy, startTime, allowUpdateTime);
  // A block of 40 ms under the latency of 1000 is put off by 960, so a stamp of 5000 becomes a
  // start of 5960. A block of 950 ms would leave 50 and gets the least delay, kSlackMs, instead.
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
  // Only the emptied pointer goes; the track itself stays where it was in memory and now belongs
  // to `owned`.
  FSpare.pop_back();
  // The search runs from the back, where a block that comes in order belongs. Among starts of 100,
  // 200 and 300 a new 200 goes behind the old 200, so equal starts keep the order in which they
  // came.
  const auto place = std::find_if(FTracks.rbegin(), FTracks.rend(), [&](const auto& queued) {
                       return queued->StartTime <= start;
                     }).base();
  FTracks.insert(place, std::move(owned));
  PlayTracks();
}

// The track stays the last of FSpare until the caller takes it out; nothing may be added to FSpare
// in between.
TZVTrackData& TZVPlayItem::TCore::GetFreeTrackItem() {
  if (FSpare.empty()) FSpare.push_back(std::make_unique<TZVTrackData>());
  return *FSpare.back();
}

// Needs a track at the front. The track goes back to FSpare, to be filled again by a later block.
void TZVPlayItem::TCore::RemovePlayedTrack() {
  FBufferSize -= FTracks.front()->SizeData();
  FSpare.push_back(std::move(FTracks.front()));
  FTracks.pop_front();
}

void TZVPlayItem::TCore::RemoveForData(int64_t size) {
  for (int64_t dropped = 0; dropped < size && !FTracks.empty();) {
    dropped += FTracks.front()->SizeData();
    RemovePlayedTrack();
  }
}

void TZVPlayItem::TCore::PlayTracks() {
  if (!FActive) return;
  const auto info = GetGUIDInfo(GUIDMy);
  // Without an info entry no track can be placed on the local clock, so the tracks wait, but bytes
  // already due are still written below.
  if (!FTracks.empty() && info && CanStartTrack(*info)) MoveDueTracksToBuffer(*info);
  // Due bytes go out whatever waits behind them.
  WriteBufferToWaveOut();
  if (!FTracks.empty()) UpdateTimer();
}

// A track may start when it is due within the slack, or when it joins the end of what was last
// moved. MoveDueTracksToBuffer then judges the tracks one by one from the front.
bool TZVPlayItem::TCore::CanStartTrack(const TZVGUIDInfoItem& info) const {
  const int64_t elapsed = ZVMGetTickCount() - info.ReceiveTime;
  return std::ranges::any_of(FTracks, [&](const auto& track) {
    return track->StartTime - info.StartTime <= elapsed + kSlackMs ||
           std::abs(track->StartTime - info.PlaybackEndTime) <= kSlackMs;
  });
}

void TZVPlayItem::TCore::MoveDueTracksToBuffer(TZVGUIDInfoItem& info) {
  while (!FTracks.empty()) {
    TZVTrackData& track = *FTracks.front();
    // A track that joins the last one skips the clock, so an unbroken run moves in one pass. With
    // an end of 6000, a track of 40 ms at 6020 is 20 away and moves; the end becomes 6060, and a
    // track at 6060 follows at once.
    if (std::abs(track.StartTime - info.PlaybackEndTime) > kSlackMs) {
      const int64_t relative = track.StartTime - info.StartTime;
      const int64_t elapsed = ZVMGetTickCount() - info.ReceiveTime;
      if (relative > elapsed + kSlackMs) break;
      // More than 10000 ms late is too late to play: a track due at 2000 is dropped at an elapsed
      // time of 12500 but still plays at 12000.
      if (AllowDrop && relative < elapsed - FAudioTimeInterval) {
        RemovePlayedTrack();
        continue;
      }
    }
    // Bytes already written are erased only once they fill half of the buffer, so that the rest is
    // not moved down for each block.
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
    // The oldest due bytes go, but never any of the newest block. With 500000 pending and a newest
    // block of 4096, 90400 are skipped, down to the limit; a newest block of 450000 would allow
    // only 50000.
    size_t drop =
        std::min(Pending() - kMostQueuedBytes, Pending() - std::min(Pending(), FNewestBlock));
    // Whole frames only, or the channels would change places.
    drop -= drop % frame;
    FRead += drop;
  }
}

void TZVPlayItem::TCore::WriteBufferToWaveOut() {
  while (Pending() > 0 && FreeBuffer > 0) {
    const size_t count = std::min<size_t>(Pending(), FBufSize);
    const bool written = FWaveOut.Write(TByteView(FBuffer).subspan(FRead, count));
    // The piece counts as used even when the write failed; it is not tried again, and FreeBuffer
    // then keeps its value.
    FRead += count;
    if (FRead == FBuffer.size()) {
      FBuffer.clear();
      FRead = 0;
    }
    if (!written) return;
    --FreeBuffer;
  }
}

// Needs a track in the queue. Without an info entry it returns before FNextStartTime is set, so
// the next call tries again.
void TZVPlayItem::TCore::UpdateTimer() {
  const TZVTrackData& first = *FTracks.front();
  if (first.StartTime == FNextStartTime) return;
  const auto info = GetGUIDInfo(GUIDMy);
  if (!info) return;
  FNextStartTime = first.StartTime;
  // From the source's clock to the local one: if stamp 5000 came at tick 80000, a start of 5960 is
  // due at 80960, and the worker wakes at 80860. A tick already past becomes now.
  const int64_t due = first.StartTime - info->StartTime + info->ReceiveTime;
  // It plays once it is due within the slack.
  WakeAt(std::max(due - kSlackMs, ZVMGetTickCount()));
}

TZVPlayItem::TZVPlayItem(const TGUID& guid, uint16_t audioIndex, uint16_t audioDeviceId,
                         uint16_t bufferDuration, const TZVAudioInfo& format, bool allowDrop)
    : GUIDMy(guid),
      AudioIndex(audioIndex),
      Format(format),
      AllowDrop(allowDrop),
      FCore(std::make_unique<TCore>(guid, audioDeviceId, bufferDuration, format, allowDrop)) {}

// Defined here, where TCore is complete, as the unique_ptr needs to delete it.
TZVPlayItem::~TZVPlayItem() = default;

void TZVPlayItem::AddToBuffer(const TMemoryStream& stream, int dataSize, int64_t startTime,
                              uint32_t duration, bool allowUpdateTime) {
  FCore->AddToBuffer(stream, dataSize, startTime, duration, allowUpdateTime);
}
void TZVPlayItem::Stop() { FCore->Stop(); }
int64_t TZVPlayItem::GetPosition() const { return FCore->GetPosition(); }
void TZVPlayItem::CountOnFrom(int64_t position) { FCore->CountOnFrom(position); }
void TZVPlayItem::ClearBuffer() { FCore->ClearBuffer(); }
bool TZVPlayItem::Active() const { return FCore->Active(); }
bool TZVPlayItem::IsSilent() const { return FCore->IsSilent(); }
int64_t TZVPlayItem::FedTime() const { return FCore->FedTime(); }
void TZVPlayItem::SetAudioLatency(int64_t value) { FCore->SetAudioLatency(value); }
uint32_t TZVPlayItem::BufSize() const { return FCore->BufSize(); }
int TZVPlayItem::BufferSize() const { return FCore->BufferSize(); }
int TZVPlayItem::PendingBytes() const { return FCore->PendingBytes(); }

}  // namespace vidpack
