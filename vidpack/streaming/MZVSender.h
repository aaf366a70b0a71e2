// Publishes the frames and sound of its sources, and the host's data, files and commands, to
// receivers or to a media server. docs/streaming.md tells how to use it.
//
// Properties are set on the main thread. The Send... calls may come from any thread.
#pragma once

#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/imaging/MZVMotionDetector.h>
#include <vidpack/platform/Export.h>
#include <vidpack/streaming/MZVCmd.h>
#include <vidpack/streaming/MZVConnectionProp.h>
#include <vidpack/streaming/MZVMediaSourceCollection.h>

namespace vidpack {

class TZVSenderCore;

using TZVCmdWriteEvent =
    TEvent<void(TObject* sender, TZVSessionKey sessionKey, const TZVCmd& cmd, const TGUID& guidFrom,
                const TGUID& guidTo, const TGUID& guidGroup, uint16_t mediaIndex)>;

struct VIDPACK_EXPORT TZVSendParam {
  uint32_t BufferSize = 0;  // of one write or datagram, headers included; 0 for the socket's own
  uint32_t Interval = 0;    // the pause after each, in milliseconds
};

class VIDPACK_EXPORT TZVCamSender : public TCustomZVSender,
                                    public IMediaSender,
                                    public IProxyProperty {
 public:
  explicit TZVCamSender(TComponent* owner = nullptr);
  ~TZVCamSender() override;

  // --- The connection

  // Switching off first lets the queued commands go out, for at most CmdTimeout. A pulled sender
  // whose port is taken stays off.
  bool Active() const;
  void SetActive(bool value);
  // Off and on again, if it is on.
  void Reconnect();
  // One higher with every activation; 0 while off.
  TZVSessionKey GetSessionKey() const;

  TZVTCPConnectionType TCPConnectionType() const;
  void SetTCPConnectionType(TZVTCPConnectionType value);
  // How to push, and where to. Host and port count from the next connection on.
  TZVProtocol Protocol() const;
  void SetProtocol(TZVProtocol value);
  std::string ReceiverHost() const;
  void SetReceiverHost(std::string value);
  uint16_t ReceiverPort() const;
  void SetReceiverPort(uint16_t value);
  // Where receivers poll.
  uint16_t SenderPort() const;
  void SetSenderPort(uint16_t value);
  // At most 65507 under UDP. Setting it restores the speed.
  uint32_t BufferSize() const;
  void SetBufferSize(uint32_t value);
  TZVMediaTypes SendMediaTypes() const;
  void SetSendMediaTypes(TZVMediaTypes value);

  TZVProxyProperty& ProxyProperty();
  void SetProxyProperty(const TZVProxyProperty& value);
  TZVConnectionProperties& ConnectionProperties();
  void SetConnectionProperties(const TZVConnectionProperties& value);
  TZVCompressionOptions& CompressionOptions();
  void SetCompressionOptions(const TZVCompressionOptions& value);
  TZVSendOptions& SendOptions();
  void SetSendOptions(const TZVSendOptions& value);

  // --- Addressing. A text that is neither empty nor a GUID throws EConvertError.

  bool UseGUID() const;
  void SetUseGUID(bool value);
  std::string GUIDFrom() const;
  void SetGUIDFrom(std::string value);
  std::string GUIDTo() const;
  void SetGUIDTo(std::string value);
  // Counts only while GUIDTo is empty.
  std::string GUIDGroup() const;
  void SetGUIDGroup(std::string value);

  // --- Sources. These have media index 0; ExtraMediaSources[i] has i + 1.

  TZVVideoSource* VideoSource() const;
  void SetVideoSource(TZVVideoSource* value);
  TZVAudioSource* AudioSource() const;
  void SetAudioSource(TZVAudioSource* value);
  const std::string& SourceGUID() const;
  void SetSourceGUID(std::string value);
  uint16_t SourceVideoIndex() const;
  void SetSourceVideoIndex(uint16_t value);
  uint16_t SourceAudioIndex() const;
  void SetSourceAudioIndex(uint16_t value);
  TZVMediaSourceCollection& ExtraMediaSources();
  void SetExtraMediaSources(const TZVMediaSourceCollection& value);
  // The media index of a source; 0 for a stranger.
  int FindVideoIndex(const TObject* source) const;
  int FindAudioIndex(const TObject* source) const;

  // --- Video coding

  TZVEncodingType Encoding() const;
  void SetEncoding(TZVEncodingType value);
  // 1 to 100.
  int CompressionQuality() const;
  void SetCompressionQuality(int value);
  TZVVideoResolution VideoResolution() const;
  void SetVideoResolution(TZVVideoResolution value);

  // The rest is for the change encodings. A key frame follows this many frames; 0 for no limit.
  uint32_t FullFrameInterval() const;
  void SetFullFrameInterval(uint32_t value);
  // Above 0, regions travel as differences, and a key frame follows this many frames.
  uint16_t FrameDifferenceInterval() const;
  void SetFrameDifferenceInterval(uint16_t value);
  bool FilterBlur() const;
  void SetFilterBlur(bool value);
  // TZVMotionSettings explains these.
  int MinChangeAreaSize() const;
  void SetMinChangeAreaSize(int value);
  int MaxChangeAreaCount() const;
  void SetMaxChangeAreaCount(int value);
  TZVChangedAreaProcessingMode ChangedAreaProcessingMode() const;
  void SetChangedAreaProcessingMode(TZVChangedAreaProcessingMode value);
  int PixelColorThreshold() const;
  void SetPixelColorThreshold(int value);
  int PixelColorThresholdR() const;
  void SetPixelColorThresholdR(int value);
  int PixelColorThresholdG() const;
  void SetPixelColorThresholdG(int value);
  int PixelColorThresholdB() const;
  void SetPixelColorThresholdB(int value);
  TZVBoundsTestMode TestMode() const;
  void SetTestMode(TZVBoundsTestMode value);

  // Makes the next frame a key frame: of every stream, or of those sent under that GUIDFrom.
  void NeedSendFullFrame();
  void NeedSendFullFrameByGUID(const std::string& guid);
  // Frames sent in the last second.
  double GetFPS();

  // --- Data, files and commands. Without a GUID of their own they go to GUIDTo or GUIDGroup.

  // True when the data was queued for pushing; in pull mode both always give false.
  bool SendUserData(const TMemoryStream& data, const std::string& guidTo = "",
                    const std::string& guidGroup = "", uint16_t mediaIndex = 0);
  // One file at a time for each media index, always from its first byte.
  bool SendFile(const std::string& fileName, int64_t fileSeek = 0, const std::string& guidTo = "",
                const std::string& guidGroup = "", uint16_t mediaIndex = 0);
  bool IsSendingFile(uint16_t mediaIndex = 0);
  void SendCmd(TZVCmd cmd, const std::string& guidTo = "", const std::string& guidGroup = "",
               uint16_t mediaIndex = 0);

  // Each returns when what is pending has been written or lost; the main thread runs synchronised
  // calls meanwhile. While the sender is being destroyed they return at once, unless told not to.
  void WaitForSendCmd(uint16_t mediaIndex = 0, bool ignoreDestroying = false);
  void WaitSendUserData(uint16_t mediaIndex = 0);
  void WaitSendFileData(uint16_t mediaIndex = 0);

  // The commands that no thread has taken yet.
  std::vector<TZVCmdInfo> GetCmdInfoStack(uint16_t mediaIndex = 0) const;
  void ClearCmdStack(uint16_t mediaIndex = 0);
  // Between the two, commands are refused.
  void BeginCmd();
  void EndCmd();
  // Switches OnSendCmd and OnSentCmd on, and OnLostCommand for refused commands.
  bool ShowCmd() const;
  void SetShowCmd(bool value);

  // --- Commands for the media server; its answers reach this program's receiver. Each call waits
  // until its command has gone out, for at most CmdTimeout.

  void GetGroupInfo(const TGUID& guidGroup);
  void GetAllGroups();
  void GetAllUsers();
  void GetAllOnlineUsers();
  void GetUsersFromGroup(const TGUID& guidGroup, bool online);
  void RestartServer();
  void JoinGroup(const TGUID& guidGroup, bool permanent = false, const std::string& groupName = "",
                 const std::string& groupPassword = "", bool onlyExistingGroup = false);
  void LeaveGroup(const TGUID& guidGroup);

  // Who may send to this client.
  void AddAllowedSender(const TGUID& guid);
  void AddAllowedSenders(std::span<const TGUID> guids);
  void RemoveAllowedSender(const TGUID& guid);
  void ClearAllowedSenders(bool allowAll);
  void HelloToAllowedSenders();
  void GoodbyeToAllowedSenders();

  // Who gets what this client sends without an address.
  void AddDefaultReceiver(const TGUID& guid);
  void RemoveDefaultReceiver(const TGUID& guid);
  void HelloToDefaultReceivers();
  void GoodbyeToDefaultReceivers();
  void AllowMediaAccess(const std::string& guid);
  void CancelMediaAccess(const std::string& guid);

  // --- Commands for one other client

  void ClearAudioBuffer(const TGUID& guid, uint16_t mediaIndex = 0);
  void GettingFile(const std::string& fileName, int64_t fileOffs, int64_t totalFileSize,
                   const TGUID& guidTo, uint16_t mediaIndex = 0);
  void FileReceived(const std::string& fileName, const TGUID& guidTo, uint16_t mediaIndex = 0);
  // These two return at once; the main thread sends them.
  void SendMediaAccessRequest(const TGUID& guid, uint16_t dataType);
  void SendMediaAccessCancelRequest(const TGUID& guid, uint16_t dataType);

  // --- Pacing, for a whole data type, as when a media server reports a full buffer. False or
  // nothing for an unknown type.

  bool SpeedDown(uint16_t dataType);
  bool SpeedUp(uint16_t dataType);
  void RestoreSpeed();
  std::optional<TZVSendParam> UpdateSendParam(uint16_t dataType) const;

  // --- Pushing connections. After a stop, the next item of that type connects again.

  void StopVideoStream();
  void StopAudioStream();
  void StopUserStream();
  void StopFileStream();
  void StopCmdStream();
  bool IsSendThreadVideo() const;
  bool IsSendThreadAudio() const;
  bool IsSendThreadUserData() const;
  bool IsSendThreadFileData() const;
  bool IsSendThreadCmdData() const;
  // Until none is left.
  void WaitForSenderStream();

  // --- Debugging

  // Keeps a copy of every byte sent, and of the polls.
  bool UseDumpMemory() const;
  void SetUseDumpMemory(bool value);
  void SaveDump(const std::string& fileName) const;
  void ClearDump();
  bool UsePostDebug() const;
  void SetUsePostDebug(bool value);
  void DoPostMessage(int message, uintptr_t wParam, intptr_t lParam);

  // --- Events on the main thread

  TZVSocketEvent OnConnecting;
  TZVSocketEvent OnConnected;
  TZVSocketEvent OnDisconnect;
  TZVSocketEvent OnConnectError;
  // Pending data was dropped, because the format of its stream changed.
  TZVClientEvent OnSendClearBuffer;
  // Both come once the file has gone out.
  TZVFileEvent OnSendingFile;
  TZVFileEvent OnSentFile;

  // --- Events on other threads

  // On the thread that calls SendCmd. The code is 5 between BeginCmd and EndCmd; it is 0 when no
  // connection took the commands, which the main thread may also report later.
  TZVCmdWriteEvent OnSendCmd;
  TZVLostCommandEvent OnLostCommand;
  // On the send thread: as it takes a command, and after each write of a file.
  TZVCmdWriteEvent OnSentCmd;
  TZVSendDataEvent OnSendFileData;
  // On the source's thread; the handler may rewrite the bytes. A frame that came while its send
  // thread was writing is coded when that thread is free, and this comes on the send thread.
  TZVEncodeVideoEvent OnEncodeVideo;
  TZVAudioEvent OnEncodeAudio;

  // --- For the sources

  int64_t GetStartTickCount();
  int64_t GetTickCountSinceStart() override;
  void SenderGetImage(TObject* sender, TZVMBitmap& frame, const TGUID& guid,
                      uint16_t videoIndex) override;
  void SenderGetAudio(TObject* sender, const TZVAudioBlock& block) override;
  void UpdateProxy() override;
  void Loaded() override;

 protected:
  void StopThreads() override;
  void Notification(TComponent* component) override;

 private:
  // The settings, the sources, the coders and the connections, with the functions that serve
  // them (streaming/internal/MZVSenderThread.h).
  const std::unique_ptr<TZVSenderCore> FCore;
};

}  // namespace vidpack
