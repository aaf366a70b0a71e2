#include <vidpack/platform/Application.h>
#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/streaming/internal/MZVPullProtocol.h>
#include <vidpack/streaming/internal/MZVReceiverThread.h>
#include <vidpack/streaming/internal/MZVSenderPull.h>

namespace vidpack {
namespace {

// One item as the packets that carry it; all clients share it.
using TSharedItem = std::shared_ptr<const std::vector<TZVSendItem>>;

class TZVCamSenderServer final : public TZVBaseThread {
 public:
  TZVCamSenderServer(TZVSenderCore& core, TOwnedSocket socket)
      : FCore(core), FSender(core.Sender), FSocket(std::move(socket)) {}
  ~TZVCamSenderServer() override { StopAndWait(); }

  // False when the client should have had the item, but has not fetched the one before.
  bool Offer(const TSharedItem& packets) {
    const TZVSendItem& item = packets->front();
    const TLockGuard lock(FMutex);
    if (item.DataType != FPoll.DataType || (!IsNull(item.GUIDTo) && item.GUIDTo != FPoll.GUID)) {
      return true;
    }
    if (FPending) return false;
    FPending = packets;
    FFetched = 0;
    if (item.DataType == kDataVideo) FCore.CountFrame();
    return true;
  }

  // Whether it would keep a frame offered now.
  bool CanTakeVideo() const {
    const TLockGuard lock(FMutex);
    return FPoll.DataType == kDataVideo && !FPending;
  }

  bool IsPending(uint16_t dataType) const {
    const TLockGuard lock(FMutex);
    return FPoll.DataType == dataType && (FPending || FIsWriting);
  }

 private:
  void Execute() override {
    CallAndReport([this] { ServePolls(); });
    FSocket.Close();
    FSender.DoPostMessage(WM_ZV_DISCONNECT, FPoll.DataType, FPoll.SessionKey);
    Remember({});
    WakeWaiters();
  }

  void ServePolls() {
    TZVSocketReader input(FSocket.Get(), Termination(), &FCore.Dump);
    if (input.SkipHttpHead(ReadLimit()) <= 0) return;
    while (!Terminated() && input.Need(kPollSize, ReadLimit()) > 0) {
      const std::optional<TZVPoll> poll = ParsePoll(input.Unread());
      input.Skip(kPollSize);
      if (!poll) continue;
      if (Remember(*poll).DataType == 0) {
        FSender.DoPostMessage(WM_ZV_CONNECTED, poll->DataType, poll->SessionKey);
      }
      const bool isAnswered = poll->IsClear ? SendNoData() : SendData();
      FIsWriting = false;
      WakeWaiters();
      if (!isAnswered) return;
    }
  }

  // Until its first poll a client has the time-out of an unknown type, even though reads block.
  int64_t ReadLimit() const {
    const TZVConnectionProperties& properties = FSender.ConnectionProperties();
    if (FPoll.DataType == 0) return std::max(GetTimeOut(properties, 0), 1);
    return GetReadLimit(properties, FPoll.DataType);
  }

  // Gives the poll before.
  TZVPoll Remember(const TZVPoll& poll) {
    const TLockGuard lock(FMutex);
    if (poll.DataType != FPoll.DataType || poll.GUID != FPoll.GUID) FPending = nullptr;
    return std::exchange(FPoll, poll);
  }

  std::shared_ptr<const TZVSendItem> TakePending() {
    const TLockGuard lock(FMutex);
    if (!FPending) return nullptr;
    FIsWriting = true;
    std::shared_ptr<const TZVSendItem> item(FPending, &(*FPending)[FFetched]);
    if (++FFetched == FPending->size()) FPending = nullptr;
    return item;
  }

  TZVSendTarget Target() {
    return {.Thread = *this, .Socket = FSocket.Get(), .DataType = FPoll.DataType};
  }
  bool Send(TByteView bytes) { return FCore.SendRaw(Target(), bytes); }

  bool SendNoData() { return Send(MakeSessionPack(MARKER_SESSION_NODATA, FSessionKey, 0)); }

  bool SendData() {
    const auto item = TakePending();
    if (!item) return SendNoData();
    if (item->DataType == kDataFile) return SendFile(*item);
    TMemoryStream payload(item->Payload);
    return SendReply(*item, payload);
  }

  bool SendFile(const TZVSendItem& item) {
    std::optional<TFileStream> file;
    try {
      file.emplace(item.Info.FileInfo.FileName, fmOpenRead);
      if (!SendReply(item, *file)) return false;
    } catch (const EStreamError&) {
      return !file && SendNoData();
    }
    FCore.PostFileEvent(FSender.OnSentFile, item, file->Size(), FSocket.Get());
    return true;
  }

  bool SendReply(const TZVSendItem& item, TStream& payload) {
    const int64_t lenPack = GetLengthHeader(item) + payload.Size();
    const int64_t dataLen = lenPack + kHeaderPackSize;
    TBytes opening = MakeSessionPack(MARKER_SESSION_BEGIN, FSessionKey, dataLen);
    TByteWriter writer(opening);
    WriteHeaderPack(writer,
                    {HEADER_MARKER_TCP, lenPack, item.GUIDTo, item.GUIDFrom, item.GUIDGroup});
    uint16_t indexPart = 0;
    return Send(opening) && FCore.ZVSendStream(Target(), item, payload, indexPart) &&
           Send(MakeSessionPack(MARKER_SESSION_END, FSessionKey, dataLen));
  }

  TZVSenderCore& FCore;
  TZVCamSender& FSender;
  const TZVSessionKey FSessionKey = FSender.GetSessionKey();
  TOwnedSocket FSocket;

  mutable TMutex FMutex;
  TZVPoll FPoll;  // only this thread changes it
  TSharedItem FPending VIDPACK_GUARDED_BY(FMutex);
  size_t FFetched VIDPACK_GUARDED_BY(FMutex) = 0;
  std::atomic<bool> FIsWriting = false;
};

class TZVSenderListenerThread final : public TZVAcceptThread {
 public:
  TZVSenderListenerThread(TZVSenderCore& core, TOwnedSocket socket)
      : FCore(core), FSocket(std::move(socket)) {}
  ~TZVSenderListenerThread() override { StopAndWait(); }

  template <class TCall>
  void ForEachServer(TCall call) const {
    ForEachClient([&](TZVBaseThread& client) { call(static_cast<TZVCamSenderServer&>(client)); });
  }

 private:
  void Execute() override {
    AcceptClients(FSocket.Get());
    FSocket.Close();
  }

  std::unique_ptr<TZVBaseThread> MakeClient(TOwnedSocket socket) override {
    FCore.Sender.DoPostMessage(WM_ZV_CONNECTING, 0, 0);
    return std::make_unique<TZVCamSenderServer>(FCore, std::move(socket));
  }

  TZVSenderCore& FCore;
  TOwnedSocket FSocket;
};

class TPullTransport final : public TZVSendTransport {
 public:
  TPullTransport(TZVSenderCore& core, TOwnedSocket socket) : FListener(core, std::move(socket)) {
    StartThread(FListener);
  }

  TZVHandOver HandOver(TZVSendItem item) override {
    const auto shared = std::make_shared<std::vector<TZVSendItem>>(SplitAtLimit(std::move(item)));
    bool isLoss = false;
    FListener.ForEachServer([&](TZVCamSenderServer& server) { isLoss |= !server.Offer(shared); });
    return isLoss ? zvhoAcceptedWithLoss : zvhoAccepted;
  }

  bool IsPending(uint16_t dataType, std::optional<uint16_t>) const override {
    bool isPending = false;
    FListener.ForEachServer(
        [&](TZVCamSenderServer& server) { isPending |= server.IsPending(dataType); });
    return isPending;
  }

  // A frame that every client would drop, keeping the one it has not fetched, is not coded.
  bool CanTake(uint16_t dataType, uint16_t /*mediaIndex*/) const override {
    if (dataType != kDataVideo) return true;
    bool canTake = false;
    FListener.ForEachServer(
        [&](TZVCamSenderServer& server) { canTake = canTake || server.CanTakeVideo(); });
    return canTake;
  }

  void Close() override { FListener.WaitFinish(); }

 private:
  TZVSenderListenerThread FListener;
};

}  // namespace

std::shared_ptr<TZVSendTransport> MakePullTransport(TZVSenderCore& core, uint16_t port) {
  TOwnedSocket socket = OpenListeningSocket(zvpTCP, port, "sender");
  return socket ? std::make_shared<TPullTransport>(core, std::move(socket)) : nullptr;
}

}  // namespace vidpack
