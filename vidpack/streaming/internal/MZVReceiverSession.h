// One activation of a receiver: its connections, the filter on what they bring, and the threads
// that decode it. It is the sender of OnDataRead.
#pragma once

#include <vidpack/streaming/internal/MZVMultiThreads.h>
#include <vidpack/streaming/internal/MZVReceiverThread.h>
#include <vidpack/streaming/internal/MZVSocketList.h>

#include <unordered_set>

namespace vidpack {

// Lets each connection, or each address for datagrams, bring new senders at a bounded rate, so
// that a flood of made-up GUIDs costs the streams of the others nothing. Any thread.
class TZVNewSenders {
 public:
  // A burst of this many, then this many a second.
  static constexpr int kBurst = 1000;
  static constexpr int kPerSecond = 100;

  bool Admit(uint64_t source, const TGUID& sender);
  void Forget(uint64_t source);

 private:
  struct TSource {
    std::unordered_set<TGUID, TGUIDHash> Known;
    double Tokens = kBurst;
    int64_t At = 0;
  };
  // What it keeps is bounded too: the senders that each source has brought, up to a burst's worth
  // (beyond, it starts a new list), of this many sources (beyond, it forgets them all).
  static constexpr size_t kMostSources = 1024;

  TMutex FMutex;
  std::unordered_map<uint64_t, TSource> FSources VIDPACK_GUARDED_BY(FMutex);
};

// Main thread only. The destructor stops all its threads.
class TZVReceiverSession final : public TObject, private TZVStreamReader {
 public:
  TZVReceiverSession(TZVReceiverCore& core, TZVSessionKey key);
  ~TZVReceiverSession() override;

  // Push mode. False when the port cannot be opened.
  bool Listen();
  void StartListener() { StartThread(*FListener); }

  // Pull mode: one connection for each type and sender. When one gives up, all end.
  void SetChannels(TZVMediaTypes types);
  bool HasChannels() const { return !FChannels.empty(); }
  // The types whose connections have all been answered.
  int OpenChannelCount() const;
  bool HasEnded() const { return FHasEnded; }

  // After a change of the latency.
  void Reschedule() { FDraw.Event.SetEvent(); }

 private:
  class TRecvConnect;
  using TChannels = std::vector<std::unique_ptr<TZVBaseThread>>;

  void OpenChannels(TZVMediaType type);
  // These run on the reading threads.
  void DoRead(const std::shared_ptr<TZVConnection>& connection, TByteView bytes) override;
  void DeleteSocket(TZVConnection& connection) override;
  // `source` tells whose new senders are counted together.
  void Deliver(uint64_t source, const TZVHeaderPack& pack, const TZVPacket& packet);
  void DecodeCmd(const TZVHeaderPack& pack, const TZVPacket& packet);
  TZVBacklog::THold Admit(uint16_t dataType, size_t size);
  void ReportRead(TByteView bytes, TZVSocket socket, const TZVHeaderPack& pack,
                  uint16_t mediaIndex);
  void EndChannels();

  TZVReceiverCore& FCore;
  TZVCamReceiver& FReceiver;
  const TZVSessionKey FKey;
  const TGUID FGUIDMy;
  std::atomic<bool> FIsClosing = false;
  std::atomic<bool> FHasEnded = false;
  std::array<TZVBacklog, 5> FBacklogs;  // by media type
  TZVMultiDrawImage FDraw;
  TZVMultiDecode FDecode;
  TZVMultiGetData FGetData;
  TZVSocketList FSocketList;
  TZVNewSenders FNewSenders;
  std::unique_ptr<TZVListenerThread> FListener;
  std::map<TZVMediaType, TChannels> FChannels;
  TChannels FClosed;  // told to end, and not waited for
};

}  // namespace vidpack
