// The receiver's pull mode: a thread for each sender and data type connects and polls.
#include <vidpack/platform/Application.h>
#include <vidpack/streaming/internal/MZVPullProtocol.h>
#include <vidpack/streaming/internal/MZVReceiverSession.h>

namespace vidpack {
namespace {

constexpr int kReconnectPauseMs = 100;
// After this many empty answers in a row, a channel polls at the slowest rate.
constexpr int kIdlePolls = 100;
constexpr int kSlowestPollMs = 1000;

// Milliseconds between polls while the answers are empty. Video waits 100 up to the 99th empty
// answer in a row and 1000 from the 100th on; a file channel waits 1000 from the start.
int PollInterval(uint16_t dataType, int emptyAnswers) {
  if (emptyAnswers >= kIdlePolls || dataType == kDataFile) return kSlowestPollMs;
  return dataType == kDataVideo || dataType == kDataAudio ? 100 : 500;
}

}  // namespace

// One channel: a thread that connects to one sender, polls it for one data type and hands the
// packets to the session on this same thread. It holds references to the session, which must
// therefore outlive it.
class TZVReceiverSession::TRecvConnect final : public TZVBaseThread {
 public:
  TRecvConnect(TZVReceiverSession& session, uint16_t dataType, TZVRoute route)
      : FSession(session),
        FCore(session.FCore),
        FReceiver(session.FReceiver),
        FDataType(dataType),
        FRoute(std::move(route)) {}
  // Waits here, while the members that Execute uses still exist; in the base's destructor it would
  // be too late.
  ~TRecvConnect() override { StopAndWait(); }

  bool IsConnected() const { return FIsConnected; }

 private:
  // Broken costs only the connection, and the loop connects again. Failed gives the channel up.
  // Stopped ends it without a connect error.
  enum TOutcome { Stopped, Broken, Failed };
  using TReply = TZVPullReplyReader;

  void Execute() override {
    Post(WM_ZV_OPEN_CHANNEL_CONNECTION);
    Post(WM_ZV_CONNECTING);
    // An exception leaves this value in place, so it is reported as a connect error.
    TOutcome outcome = Failed;
    CallAndReport([&] { outcome = ReadDataFromChannel(); });
    FIsConnected = false;
    FSession.FNewSenders.Forget(FSource);
    // Read once: the session that this ends aborts this thread too, on the main thread.
    const bool stopped = Terminated();
    if (!stopped) EndSession();
    if (FDataType == kDataVideo) {
      // Posted, because views belong to the main thread. It captures the receiver and not this
      // thread, which may be gone by the time the call runs.
      FCore.PostCall([&receiver = FReceiver] { receiver.StopVideo(""); });
    }
    Post(outcome == Failed && !stopped ? WM_ZV_CONNECT_ERROR : WM_ZV_DISCONNECT);
    FReceiver.DoPostMessage(WM_ZV_CLOSE_CHANNEL_CONNECTION, FDataType, 0);
  }

  // A channel that ends by itself takes the others with it. The key is compared because a new
  // session may have replaced this one before the call runs.
  void EndSession() const {
    FCore.PostCall([&core = FCore, key = FSession.FKey] {
      if (core.Session && core.Session->FKey == key) core.Session->EndChannels();
    });
  }

  // The key is 0 until the first answer, so the messages on opening carry 0.
  void Post(int message) const { FReceiver.DoPostMessage(message, FDataType, FServerSessionKey); }

  // Counts failed connects in a row. With a RetryCount of 3, two failures are each followed by a
  // pause and the third ends the channel; one success in between starts the count at 0 again.
  TOutcome ReadDataFromChannel() {
    int failures = 0;
    while (failures < FReceiver.RetryCount() && !Application().Terminated()) {
      const TOwnedSocket socket =
          FRoute.Connect(GetConnectTimeOut(FReceiver.ConnectionProperties()), Termination());
      failures = socket ? 0 : failures + 1;
      if (socket && Poll(socket.Get()) == Failed) return Failed;
      if (!Pause(kReconnectPauseMs)) return Stopped;
    }
    return failures > 0 ? Failed : Stopped;
  }

  // Polls over one connection until it ends. A stop request also comes out as Broken here; the
  // caller's Pause then turns it into Stopped.
  TOutcome Poll(TZVSocket socket) {
    if (!ZVMSendAll(socket, AsBytes(FRoute.ProxyLine()), Termination())) return Broken;
    TZVSocketReader input(socket, Termination(), &FCore.Dump);
    TReply reply([&](const TZVHeaderPack& pack, const TZVPacket& packet) {
      FSession.Deliver(FSource, pack, packet);
      FSession.ReportRead(packet.Wire, socket, pack, packet.Header.Info.MediaIndex);
    });
    for (int emptyAnswers = 0;;) {
      const int64_t pollTime = TickCount();
      // True until the first answer of this channel's life. After a reconnect it stays false, so
      // the new connection does not start with a clearing poll.
      const bool isClear = !FIsConnected;
      const TBytes poll = MakePoll({FDataType, isClear, FSession.FGUIDMy, FSession.FKey});
      if (!ZVMSendAll(socket, poll, Termination())) return Broken;

      // The HTTP head is skipped once for each connection, as the reply reader is new with each.
      // Later rounds start with 1 just to enter the loop, which first takes what is unread.
      int result = reply.ServerSessionKey() ? 1 : input.SkipHttpHead(ReadLimit());
      TReply::TStatus status = TReply::NeedsMore;
      while (result > 0) {
        status = reply.Read(input.Unread());
        input.Skip(input.Unread().size());
        if (reply.ServerSessionKey()) Answered(*reply.ServerSessionKey());
        if (status != TReply::NeedsMore) break;
        result = input.Read(ReadLimit());
      }
      // An end between replies gives the channel up, while an error or an end inside a reply leads
      // to a reconnect.
      if (result <= 0) return result < 0 || reply.IsInReply() ? Broken : Failed;
      if (status == TReply::BadAnswer) return Failed;
      if (status == TReply::Malformed) return Broken;

      // The clearing poll says nothing about what is pending.
      if (status == TReply::Complete || isClear) {
        emptyAnswers = 0;
      } else {
        emptyAnswers = std::min(emptyAnswers + 1, kIdlePolls);
        // The interval counts from the sending of the poll: if the answer took 30 of 100 ms, 70
        // remain. After data there is no pause at all.
        Pause(pollTime + PollInterval(FDataType, emptyAnswers) - TickCount());
      }
    }
  }

  void Answered(TZVSessionKey key) {
    FServerSessionKey = key;
    if (!FIsConnected.exchange(true)) Post(WM_ZV_CONNECTED);
  }

  int64_t ReadLimit() const { return GetReadLimit(FReceiver.ConnectionProperties(), FDataType); }

  TZVReceiverSession& FSession;
  TZVReceiverCore& FCore;
  TZVCamReceiver& FReceiver;
  const uint16_t FDataType;
  const TZVRoute FRoute;
  TZVSessionKey FServerSessionKey = 0;
  std::atomic<bool> FIsConnected = false;  // stays set over a reconnect
  // Whose new senders are counted together.
  const uint64_t FSource = uint64_t{1} << 62 | reinterpret_cast<uintptr_t>(this);
};

// Brings the open channels in line with the wanted types; types that stay are not touched. After
// EndChannels it still closes channels but opens none.
void TZVReceiverSession::SetChannels(TZVMediaTypes types) {
  std::erase_if(FClosed, [](const auto& channel) { return channel->IsFinished(); });
  for (const TZVMediaType type : TZVMediaTypes::Range(zvmtVideo, zvmtCmdData).Members()) {
    if (types.Contains(type)) {
      if (!FHasEnded && !FChannels.contains(type)) OpenChannels(type);
    } else if (auto removed = FChannels.extract(type)) {
      // Destroying a channel waits for its thread, so it is only aborted and set aside. A later
      // call removes it once it has finished.
      for (auto& channel : removed.mapped()) FClosed.emplace_back(std::move(channel))->Abort();
    }
  }
}

// Each sender gets its own thread. The route is built now, so a later change to a host or port
// does not reach an open channel.
void TZVReceiverSession::OpenChannels(TZVMediaType type) {
  for (const auto& sender : FReceiver.Senders()) {
    const TZVRoute route = {sender->SenderHost(), sender->SenderPort(),
                            FReceiver.ProxyProperty().Settings()};
    StartThread(*FChannels[type].emplace_back(
        std::make_unique<TRecvConnect>(*this, ConvertToDataType(type), route)));
  }
}

// A type counts only when all its senders have answered: with two video senders and one answer,
// video is not open yet.
int TZVReceiverSession::OpenChannelCount() const {
  const auto isConnected = [](const auto& channel) {
    return static_cast<const TRecvConnect&>(*channel).IsConnected();
  };
  return std::ranges::count_if(
      FChannels, [&](const auto& entry) { return std::ranges::all_of(entry.second, isConnected); });
}

void TZVReceiverSession::EndChannels() {
  FHasEnded = true;
  for (const auto& [type, channels] : FChannels) {
    for (const auto& channel : channels) channel->Abort();
  }
}

}  // namespace vidpack
