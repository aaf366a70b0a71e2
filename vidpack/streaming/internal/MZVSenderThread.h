// What the two ways of sending have in common: the item that is handed over, the routine that puts
// it on the wire, and the state that outlives a connection.
#pragma once

#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/streaming/MZVSender.h>
#include <vidpack/streaming/internal/MZVMediaSourceHost.h>
#include <vidpack/streaming/internal/Mzvsocketutil.h>

#include <map>

namespace vidpack {

struct TZVSendItem {
  uint16_t DataType = 0;
  TZVInfo Info;  // a file's has its full path
  TGUID GUIDFrom;
  TGUID GUIDTo;
  TGUID GUIDGroup;
  bool UseGUID = true;
  TZVCompressionType Compression = zvtcNone;
  TBytes Payload;     // empty for a file
  int CmdIndex = -1;  // of the last command in it
};

// The size of its media header.
int GetLengthHeader(const TZVSendItem& item);
// Cuts user data into items that a receiver takes; anything else stays whole.
std::vector<TZVSendItem> SplitAtLimit(TZVSendItem item);

enum TZVHandOver : uint8_t {
  zvhoRefused,
  zvhoAccepted,
  zvhoAcceptedWithLoss,  // some receiver will miss this item or the one before
};

// Pushing or being polled, for one activation. Any thread.
class TZVSendTransport {
 public:
  virtual ~TZVSendTransport() = default;

  virtual TZVHandOver HandOver(TZVSendItem item) = 0;
  // Whether something of that type waits or is being written; for any media index without one.
  virtual bool IsPending(uint16_t dataType, std::optional<uint16_t> mediaIndex) const = 0;
  // False while an item handed over now would wait for a write in progress, so that a newer one
  // could replace it before it is taken.
  virtual bool CanTake(uint16_t /*dataType*/, uint16_t /*mediaIndex*/) const { return true; }
  // `dataTypes` are flags. Stopping waits for the threads.
  virtual bool IsPushing(uint16_t /*dataTypes*/) const { return false; }
  virtual void StopPushing(uint16_t /*dataTypes*/) {}
  // Waits for all threads; nothing is accepted afterwards.
  virtual void Close() = 0;
};

// Where one thread writes.
struct TZVSendTarget {
  TThread& Thread;
  TZVSocket Socket = kNoSocket;
  TZVProtocol Protocol = zvpTCP;
  TSocketAddress Address;  // for UDP
  uint16_t DataType = 0;   // whose time-out a stalled send waits
};

// The commands that were queued and not yet taken, in the order of their numbers.
class TZVCmdStacks {
 public:
  // Numbers the command and calls `handOver` with that number, under the lock, so that commands
  // leave in the order of their numbers. Gives what that gives.
  bool Queue(TZVCmdInfo entry, const std::function<bool(int index)>& handOver);
  std::vector<TZVCmdInfo> Get(uint16_t mediaIndex) const;
  // Removes the commands up to that number.
  std::vector<TZVCmdInfo> Take(uint16_t mediaIndex, int lastIndex = INT32_MAX);
  void Clear();

 private:
  mutable TMutex FMutex;
  std::map<uint16_t, std::vector<TZVCmdInfo>> FStacks VIDPACK_GUARDED_BY(FMutex);
  int FNextIndex VIDPACK_GUARDED_BY(FMutex) = 0;
};

// Any thread.
// How video is coded; the sender's properties of the same names.
struct TZVEncoderSettings {
  TZVEncodingType Encoding = zvetJPEG;
  int CompressionQuality = 90;
  bool FilterBlur = false;
  uint32_t FullFrameInterval = 25;
  uint16_t FrameDifferenceInterval = 0;
  TZVMotionSettings Motion;
};

class TZVImageInfoList;
class TZVWaitingFrames;
struct TZVFrameTimes;

// The sender's state, and the functions that serve it. Its settings are atomic or guarded, so that
// the sources' and the send threads read them while the main thread sets them.
class TZVSenderCore final : public IMediaSourceHost {
 public:
  explicit TZVSenderCore(TZVCamSender& sender);
  ~TZVSenderCore();

  TZVCamSender& Sender;

  std::atomic<bool> Active = false;
  std::atomic<TZVSessionKey> SessionKey = 0;
  std::atomic<TZVTCPConnectionType> TCPConnectionType = zvtcpSenderToReceiver;
  std::atomic<TZVProtocol> Protocol = zvpUDP;
  TGuarded<std::string> ReceiverHost;
  std::atomic<uint16_t> ReceiverPort = 7777;
  uint16_t SenderPort = 0;
  std::atomic<uint32_t> BufferSize = 8192;
  TGuarded<TZVMediaTypes> SendMediaTypes = TZVMediaTypes::Range(zvmtVideo, zvmtCmdData);
  TGuarded<TZVMediaTypes> SlowedTypes;
  TZVProxyProperty ProxyProperty;
  TZVConnectionProperties ConnectionProperties;
  TZVCompressionOptions CompressionOptions;
  TZVSendOptions SendOptions;

  std::atomic<bool> UseGUID = true;
  TGuarded<std::string> GUIDFrom = GUIDToStringA(CreateGUID());
  TGuarded<std::string> GUIDTo;
  TGuarded<std::string> GUIDGroup;

  TZVMediaSourceItem OwnSources{*this};
  TZVMediaSourceCollection ExtraSources{*this};
  TGuarded<std::vector<TZVMediaSourceLink>> Sources;  // by media index, for the sources' threads

  std::atomic<TZVVideoResolution> VideoResolution = zvDefault;
  std::atomic<int64_t> StartTick = 0;
  std::atomic<int64_t> LastVideoTime = 0;
  std::atomic<bool> ShowCmd = false;
  std::atomic<bool> UsePostDebug = false;
  std::atomic<int> CmdLock = 0;

  TGuarded<TZVEncoderSettings> Encoder;
  const std::unique_ptr<TZVImageInfoList> ImageInfos;
  const std::unique_ptr<TZVWaitingFrames> WaitingFrames;
  TZVDump Dump;
  TZVCmdStacks Commands;
  TGuarded<TZVFPS> FPS;
  TGuarded<std::shared_ptr<TZVSendTransport>> Transport;

  // Main thread.
  void ChangeActive(bool value);
  void StartTransport();
  void StopTransport();
  void StopStream(uint16_t dataType);
  bool IsPushing(uint16_t dataTypes) const;

  bool Sends(TZVMediaType type) const { return Active && SendMediaTypes.Get().Contains(type); }
  TZVSendItem MakeItem(uint16_t dataType, uint16_t mediaIndex, const std::string& guidTo = "",
                       const std::string& guidGroup = "") const;
  TZVHandOver HandOver(TZVSendItem item);
  void WaitForPending(uint16_t dataType, std::optional<uint16_t> mediaIndex,
                      int64_t limitMs = kInfinite, bool ignoreDestroying = false);
  void SendSystemCmd(TZVCmd cmd, const TGUID& guidTo = {}, uint16_t mediaIndex = 0);

  // Gives the picture as it was coded.
  TZVMBitmap EncodeVideo(uint16_t mediaIndex, TZVMBitmap picture, const TZVFrameTimes& times);
  // On a video send thread once it has written what it took, and can take the next frame.
  void SendWaitingFrame(uint16_t mediaIndex);

  // Writes one packet with `payload` as its bytes. A failed write posts the connection error.
  bool ZVSendStream(const TZVSendTarget& target, const TZVSendItem& item, TStream& payload,
                    uint16_t& indexPart);
  // Writes bytes that are no packet to a TCP connection.
  bool SendRaw(const TZVSendTarget& target, TByteView bytes);
  // The size of one write or datagram.
  size_t WriteSize(uint16_t dataType, TZVProtocol protocol) const;

  void CountFrame();
  void PostCall(std::function<void()> call) const;
  void PostFileEvent(const TZVFileEvent& event, const TZVSendItem& item, int64_t size,
                     TZVSocket socket) const;
  void RaiseSentCommands(const std::vector<TZVCmdInfo>& commands) const;
  void RaiseLostCommands(std::vector<TZVCmdInfo> commands, int code) const;

  // The media source items'.
  TComponent& SenderComponent() override;
  IMediaSender& MediaSender() override;
  void SourcesChanged() override;

 private:
  bool Write(const TZVSendTarget& target, TByteView bytes);
};

}  // namespace vidpack
