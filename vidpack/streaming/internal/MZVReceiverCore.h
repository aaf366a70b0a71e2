// What TZVCamReceiver keeps behind its API: its settings as its threads read them, the session of
// its present activation, and the handling of what reaches the main thread.
#pragma once

#include <vidpack/streaming/MZVReceiver.h>
#include <vidpack/streaming/internal/Mzvsocketutil.h>

namespace vidpack {

class TZVCustomReceiverCore;
class TZVReceiverSession;

// Main thread, but for the fields that are atomic or guarded and the calls marked otherwise.
class TZVReceiverCore {
 public:
  TZVReceiverCore(TZVCamReceiver& receiver, TZVCustomReceiverCore& sound);
  ~TZVReceiverCore();

  void SetActive(bool value);
  void Restart();
  TZVSessionKey GetSessionKey() const;
  bool IsPulling() const { return TCPConnectionType == zvtcpReceiverToSender; }
  // Whether what that activation received may still be reported. Any thread.
  bool IsCurrent(TZVSessionKey sessionKey) const { return Active && sessionKey == SessionKey; }
  // Any thread. Runs `call` on the main thread, unless the receiver is being destroyed by then.
  void PostCall(std::function<void()> call);
  // Any thread.
  void CountDecodedFrame();
  void ReceiveCommand(const TZVCmd& cmd, const TZVHeaderPack& pack);

  TZVCamReceiver& Receiver;
  TZVCustomReceiverCore& Sound;

  std::atomic<bool> Active = false;
  std::atomic<TZVMState> State = zvmsDisconnect;
  std::atomic<TZVSessionKey> SessionKey = 0;
  TZVTCPConnectionType TCPConnectionType = zvtcpSenderToReceiver;
  uint16_t Port = 7777;
  TZVProtocol Protocol = zvpUDP;
  std::string GUIDMy;
  uint32_t BufferSize = 8192;
  std::atomic<int> RetryCount = 5;
  TGuarded<TZVMediaTypes> ReceiveMediaTypes = TZVMediaTypes::Range(zvmtVideo, zvmtCmdData);
  TZVConnectionProperties ConnectionProperties;
  TZVProxyProperty ProxyProperty;
  TGuarded<TZVSenderFilter> SenderFilter;
  TZVSenderCollectionEx Senders{[this] { SenderFilter.Set(TZVSenderFilter(Senders)); }};

  std::atomic<uint16_t> VideoLatency = 1000;
  std::atomic<bool> SmoothImage = false;
  std::atomic<bool> IgnoreCorruptedFrames = false;
  std::atomic<TColor> Color = clNone;
  TZVJpegIntegrity JpegIntegrity = zvjiNone;
  TZVMultiMotionDetectorProperties MotionProperties;
  TGuarded<TZVFPS> FPS;
  std::atomic<bool> SynchonizedReceiveUserData = true;
  std::atomic<int64_t> MaxReceiveFileSize = int64_t{16} << 30;
  bool FilterSystemCmd = true;

  TZVDump Dump;
  std::unique_ptr<TZVReceiverSession> Session;

 private:
  void StartSession();
  void StopSession();
  void RegisterMessageHandlers();
  void Connected();
  void ChannelClosed();
  void HandleReceiverCommand(const TZVCmd& cmd, const TZVHeaderPack& pack);
  void HandlePeerCommand(const TZVCmd& cmd, const TZVHeaderPack& pack);
  void HandleCommandToMe(const TZVCmd& cmd, const TZVHeaderPack& pack);
};

}  // namespace vidpack
