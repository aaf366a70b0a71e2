#include <vidpack/platform/Application.h>
#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/streaming/internal/MZVPacketParser.h>
#include <vidpack/streaming/internal/MZVPayloads.h>
#include <vidpack/streaming/internal/MZVReceiverThread.h>
#include <vidpack/streaming/internal/MZVSenderPush.h>

namespace vidpack {
namespace {

constexpr int kKeepAliveMs = 1000;
// After a connection that failed, so that a missing receiver costs about one attempt a second.
constexpr int kRetryPauseMs = 1000;
// Sound keeps coming while a receiver stalls; beyond this many packets the oldest goes.
constexpr size_t kMostPendingSound = 8;
// What else may wait for a stalled receiver, for each data type: an item that would pass either
// is refused.
constexpr int64_t kMostPendingPackets = 16;
constexpr size_t kMostPendingItems = 9999;

// Connects when an item comes, and stays connected until something fails. The next item then
// connects again; after a failure, a second later.
class TZVSendStreamThread final : public TZVBaseThread {
 public:
  TZVSendStreamThread(TZVSenderCore& core, uint16_t dataType, uint16_t mediaIndex)
      : DataType(dataType), MediaIndex(mediaIndex), FCore(core), FSender(core.Sender) {}
  ~TZVSendStreamThread() override { StopAndWait(); }

  const uint16_t DataType;
  const uint16_t MediaIndex;

  TZVHandOver CopyStream(TZVSendItem item) {
    const TLockGuard lock(FMutex);
    if (Terminated() || (FIsBusy && IsOneShot()) || (DataType == kDataFile && HasWork()) ||
        !HasRoomFor(item)) {
      return zvhoRefused;
    }
    bool isLoss = std::exchange(FHasFailed, false);
    if (DataType == kDataVideo && !FPending.empty()) {
      ClearDiffTime(item.Payload, item.Info.VideoInfo.Encoding);
      isLoss = true;
    }
    if (!FPending.empty() && !CompareInfo(DataType, FPending.back().Info, item.Info)) {
      FPending.clear();
      PostClearBuffer(item.GUIDTo);
    }
    if (DataType == kDataVideo) FPending.clear();
    for (TZVSendItem& piece : SplitAtLimit(std::move(item))) Enqueue(std::move(piece));
    FIsBusy = true;
    Event.SetEvent();
    return isLoss ? zvhoAcceptedWithLoss : zvhoAccepted;
  }

  bool CanTake() const {
    const TLockGuard lock(FMutex);
    return !FIsWriting;
  }

  // From an item's arrival until the connection that it caused has ended.
  bool IsBusy() const { return FIsBusy; }

  bool IsPending() const {
    const TLockGuard lock(FMutex);
    return IsOneShot() ? IsBusy() : HasWork();
  }

 private:
  using TItems = std::deque<TZVSendItem>;

  bool IsOneShot() const {
    return FSender.SendOptions().ForDataType(DataType) == zvmvstOnlyCurrentData;
  }

  bool HasWork() const VIDPACK_REQUIRES(FMutex) { return FIsWriting || !FPending.empty(); }

  // Video keeps only its newest frame and sound its newest packets; they are never refused.
  bool HasRoomFor(const TZVSendItem& item) const VIDPACK_REQUIRES(FMutex) {
    if (DataType == kDataVideo || DataType == kDataAudio) return true;
    int64_t size = std::ssize(item.Payload);
    for (const TZVSendItem& pending : FPending) size += std::ssize(pending.Payload);
    return FPending.size() < kMostPendingItems &&
           size <= kMostPendingPackets * GetBufferSize(DataType);
  }

  void Enqueue(TZVSendItem item) VIDPACK_REQUIRES(FMutex) {
    if (FPending.empty() || !CanMerge(FPending.back(), item)) {
      if (DataType == kDataAudio && FPending.size() >= kMostPendingSound) FPending.pop_front();
      FPending.push_back(std::move(item));
    } else {
      TByteWriter(FPending.back().Payload).WriteBytes(item.Payload);
      FPending.back().CmdIndex = item.CmdIndex;
    }
  }

  bool CanMerge(const TZVSendItem& last, const TZVSendItem& next) const {
    const auto framing = [](const TZVSendItem& item) {
      return std::tie(item.GUIDFrom, item.GUIDTo, item.GUIDGroup, item.UseGUID, item.Compression);
    };
    const size_t size = last.Payload.size() + next.Payload.size();
    // Each datagram's commands are read by themselves.
    const bool fitsDatagram =
        DataType != kDataCommand || FSender.Protocol() != zvpUDP ||
        size + GetLengthHeader(last) + kPartOverhead <= FCore.WriteSize(DataType, zvpUDP);
    return framing(last) == framing(next) && fitsDatagram &&
           std::cmp_less_equal(size, GetBufferSize(DataType));
  }

  void PostClearBuffer(const TGUID& guidTo) const {
    FCore.PostCall([&sender = FSender, type = ConvertToMediaType(DataType), guidTo] {
      sender.OnSendClearBuffer(&sender, sender.GetSessionKey(), type, guidTo);
    });
  }

  void Post(int message) const { FSender.DoPostMessage(message, DataType, 0); }

  void Execute() override {
    while (!Terminated()) {
      if (!FIsBusy) {
        Event.WaitFor();
        continue;
      }
      bool succeeded = false;
      CallAndReport([&] { succeeded = RunConnection(); });
      const bool failed = !succeeded && !Terminated();
      EndConnection(succeeded && !Terminated());
      // The next item would try again at once, at a camera's frame rate: what comes meanwhile
      // waits for the next attempt.
      if (failed) Pause(kRetryPauseMs);
    }
  }

  bool RunConnection() {
    Post(WM_ZV_CONNECTING);
    const TZVRoute route = {FSender.ReceiverHost(), FSender.ReceiverPort(),
                            FSender.ProxyProperty().Settings()};
    TZVSendTarget target = {.Thread = *this, .Protocol = FSender.Protocol(), .DataType = DataType};
    const TOwnedSocket socket = Open(route, target);
    if (!socket) {
      if (!Terminated()) Post(WM_ZV_CONNECT_ERROR);
      return false;
    }
    target.Socket = socket.Get();
    const bool succeeded = (target.Protocol == zvpUDP || Greet(route, target)) && Stream(target);
    Post(WM_ZV_DISCONNECT);
    return succeeded;
  }

  TOwnedSocket Open(const TZVRoute& route, TZVSendTarget& target) {
    if (target.Protocol != zvpUDP) {
      return route.Connect(GetConnectTimeOut(FSender.ConnectionProperties()), Termination());
    }
    target.Address = route.Resolve(Termination());
    return TOwnedSocket(target.Address.Host == 0 ? kNoSocket : ZVMSocket(skUDP));
  }

  bool Greet(const TZVRoute& route, const TZVSendTarget& target) {
    Post(WM_ZV_CONNECTED);
    std::string greeting = route.ProxyLine();
    if (target.Protocol == zvpHTTP) greeting += CreateHeader(route.Host, route.Host, "", "POST");
    return FCore.SendRaw(target, AsBytes(greeting));
  }

  // Another protocol needs another socket; what is pending waits for that.
  bool Stream(const TZVSendTarget& target) {
    while (!Terminated() && target.Protocol == FSender.Protocol()) {
      if (TItems batch = TakePending(); !batch.empty()) {
        if (!SendBatch(target, batch)) return false;
        if (IsOneShot()) break;
      } else if (!Event.WaitFor(target.Protocol == zvpUDP ? kInfinite : kKeepAliveMs) &&
                 !SendKeepAlive(target)) {
        return false;
      }
    }
    return true;
  }

  TItems TakePending() {
    const TLockGuard lock(FMutex);
    FIsWriting = !FPending.empty();
    return std::exchange(FPending, {});
  }

  void FinishWriting() {
    {
      const TLockGuard lock(FMutex);
      FIsWriting = false;
    }
    if (DataType == kDataVideo) FCore.SendWaitingFrame(MediaIndex);
    WakeWaiters();
  }

  bool SendKeepAlive(const TZVSendTarget& target) {
    if (!FCore.SendRaw(target, MARKER_NULL)) {
      if (!Terminated()) Post(WM_ZV_CONNECT_ERROR);
      return false;
    }
    if (FSender.DebugDataSend()) ZVPostMessageDebug(&FSender, MARKER_NULL.size(), "");
    return true;
  }

  bool SendBatch(const TZVSendTarget& target, TItems& batch) {
    if (DataType == kDataFile) return SendFile(target, batch.front());
    if (DataType == kDataCommand) RetireCommands(batch.back().CmdIndex);
    for (TZVSendItem& item : batch) {
      TMemoryStream payload(std::move(item.Payload));
      if (!FCore.ZVSendStream(target, item, payload, FIndexPart)) return false;
      if (DataType == kDataVideo) FCore.CountFrame();
    }
    FinishWriting();
    return true;
  }

  void RetireCommands(int lastIndex) {
    auto taken = FCore.Commands.Take(MediaIndex, lastIndex);
    if (!IsOneShot()) return FCore.RaiseSentCommands(taken);
    FCore.PostCall([&core = FCore, taken = std::move(taken)] { core.RaiseSentCommands(taken); });
  }

  bool SendFile(const TZVSendTarget& target, const TZVSendItem& item) {
    int64_t size = 0;
    try {
      TFileStream file(item.Info.FileInfo.FileName, fmOpenRead);
      size = file.Size();
      if (!FCore.ZVSendStream(target, item, file, FIndexPart)) return false;
    } catch (const EStreamError&) {  // it went, or shrank, after it was handed over
      Post(WM_ZV_CONNECT_ERROR);
      return false;
    }
    FinishWriting();
    if (item.Info.FileInfo.FileOffs == 0) {
      FCore.PostFileEvent(FSender.OnSendingFile, item, size, target.Socket);
    }
    FCore.PostFileEvent(FSender.OnSentFile, item, size, target.Socket);
    return true;
  }

  void EndConnection(bool succeeded) {
    TItems lost;
    {
      const TLockGuard lock(FMutex);
      if (!succeeded) lost.swap(FPending);
      FHasFailed = !succeeded;
      FIsWriting = false;
      FIsBusy = !FPending.empty();
    }
    if (DataType == kDataCommand && !lost.empty()) {
      auto taken = FCore.Commands.Take(MediaIndex, lost.back().CmdIndex);
      FCore.PostCall([&core = FCore, taken] { core.RaiseLostCommands(taken, 0); });
    }
    WakeWaiters();
  }

  TZVSenderCore& FCore;
  TZVCamSender& FSender;
  uint16_t FIndexPart = 0;

  mutable TMutex FMutex;
  TItems FPending VIDPACK_GUARDED_BY(FMutex);  // each becomes one packet
  bool FIsWriting VIDPACK_GUARDED_BY(FMutex) = false;
  bool FHasFailed VIDPACK_GUARDED_BY(FMutex) = false;
  std::atomic<bool> FIsBusy = false;
};

class TPushTransport final : public TZVSendTransport {
 public:
  explicit TPushTransport(TZVSenderCore& core) : FCore(core) {}

  TZVHandOver HandOver(TZVSendItem item) override {
    const TLockGuard lock(FMutex);
    if (FIsClosed) return zvhoRefused;
    auto& thread = FThreads[{item.DataType, item.Info.MediaIndex}];
    if (!thread) {
      thread = std::make_unique<TZVSendStreamThread>(FCore, item.DataType, item.Info.MediaIndex);
    }
    StartThread(*thread);
    return thread->CopyStream(std::move(item));
  }

  bool IsPending(uint16_t dataType, std::optional<uint16_t> mediaIndex) const override {
    return AnyThread(dataType, [&](const TZVSendStreamThread& thread) {
      return mediaIndex.value_or(thread.MediaIndex) == thread.MediaIndex && thread.IsPending();
    });
  }

  bool CanTake(uint16_t dataType, uint16_t mediaIndex) const override {
    const TLockGuard lock(FMutex);
    const auto found = FThreads.find({dataType, mediaIndex});
    return found == FThreads.end() || found->second->CanTake();
  }

  bool IsPushing(uint16_t dataTypes) const override {
    return AnyThread(dataTypes, [](const TZVSendStreamThread& thread) { return thread.IsBusy(); });
  }

  void StopPushing(uint16_t dataTypes) override {
    std::vector<std::unique_ptr<TZVSendStreamThread>> stopping;  // joined after the lock has gone
    const TLockGuard lock(FMutex);
    for (auto& [key, thread] : FThreads) {
      if (!(key.first & dataTypes)) continue;
      thread->Abort();
      stopping.push_back(std::move(thread));
    }
    std::erase_if(FThreads, [](const auto& entry) { return !entry.second; });
  }

  void Close() override {
    FIsClosed = true;
    StopPushing(kDataTypeMask);
  }

 private:
  template <class TTest>
  bool AnyThread(uint16_t dataTypes, TTest test) const {
    const TLockGuard lock(FMutex);
    return std::ranges::any_of(FThreads, [&](const auto& entry) {
      return (entry.second->DataType & dataTypes) && test(*entry.second);
    });
  }

  TZVSenderCore& FCore;
  std::atomic<bool> FIsClosed = false;
  mutable TMutex FMutex;
  std::map<std::pair<uint16_t, uint16_t>, std::unique_ptr<TZVSendStreamThread>> FThreads
      VIDPACK_GUARDED_BY(FMutex);
};

}  // namespace

std::shared_ptr<TZVSendTransport> MakePushTransport(TZVSenderCore& core) {
  return std::make_shared<TPushTransport>(core);
}

}  // namespace vidpack
