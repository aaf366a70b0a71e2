// Receives what senders or a media server publish. It is a video source: views, recorders and
// further senders register with it as with a camera. docs/streaming.md tells how to use it.
//
// Main thread only, but for the getters of plain values.
#pragma once

#include <vidpack/imaging/MZVFuncImg.h>
#include <vidpack/platform/Export.h>
#include <vidpack/streaming/MZVCmd.h>
#include <vidpack/streaming/MZVConnectionProp.h>
#include <vidpack/streaming/MZVCustomReceiver.h>
#include <vidpack/streaming/MZVSenderCollection.h>

namespace vidpack {

class TZVReceiverCore;

using TZVGetImageEvent =
    TEvent<void(TObject* sender, TZVMBitmap& img, int hClient, const TGUID& guidFrom,
                const TGUID& guidTo, uint16_t videoIndex)>;

// An event of a session, with `TMore` after its common arguments. GUIDs in texts have braces.
template <class... TMore>
using TZVSessionEventWith = TEvent<void(TObject* sender, TZVSessionKey sessionKey, TMore...)>;
using TZVText = const std::string&;

using TZVCmdReadEvent = TZVSessionEventWith<const TZVCmd&, TZVSocket, const TGUID& /*guidFrom*/,
                                            const TGUID& /*guidTo*/, const TGUID& /*guidGroup*/,
                                            uint16_t /*mediaIndex*/>;
using TZVUserEvent = TZVSessionEventWith<TZVText /*guidUser*/>;
using TZVGroupEvent = TZVSessionEventWith<TZVText /*guidGroup*/, TZVText /*guidUser*/>;
using TZVJoinGroupEvent =
    TZVSessionEventWith<TZVText /*guidGroup*/, bool /*access*/, int /*error*/>;
using TZVGroupInfoEvent = TZVSessionEventWith<TZVText /*guidGroup*/, TZVText /*guidOwner*/,
                                              TZVText /*groupName*/, const TZVCmd&>;
using TZVCmdEvent = TZVSessionEventWith<TZVText /*guidGroup*/, TZVText /*guidUser*/, const TZVCmd&>;
using TZVGetGroupUsersEvent = TZVSessionEventWith<TZVText /*guidGroup*/, const TStrings& /*users*/>;
using TZVServerBufferEvent = TZVSessionEventWith<TZVText /*guidTo*/, uint16_t /*dataType*/>;
using TZVGettingFileEvent = TZVSessionEventWith<TZVText /*guidFrom*/, TZVText /*fileName*/,
                                                int64_t /*fileSize*/, int64_t /*fileOffs*/>;
using TZVFileReceivedEvent =
    TZVSessionEventWith<TZVText /*guidFrom*/, TZVText /*fileName*/, int64_t /*fileSize*/>;
using TZVMediaAccessRequestEvent = TZVSessionEventWith<TZVText /*guidGroup*/, TZVText /*guidUser*/,
                                                       bool& /*request*/, uint16_t /*dataType*/>;
using TZVMediaAccessCancelRequestEvent =
    TZVSessionEventWith<TZVText /*guidGroup*/, TZVText /*guidUser*/, uint16_t /*dataType*/>;

class VIDPACK_EXPORT TZVCamReceiver : public TCustomZVReceiver {
 public:
  explicit TZVCamReceiver(TComponent* owner = nullptr);
  ~TZVCamReceiver() override;

  // --- The connection

  // A push receiver that cannot listen on its port (taken, or not the process's to take) raises
  // OnConnectError and is off again. It stays on when a pulled sender has gone; Restart tries
  // again.
  bool Active() const;
  void SetActive(bool value);
  void Restart();
  // Any thread, as for every source; the setter is the main thread's.
  void Abort() override;
  TZVMState State() const;
  // One higher with every activation; 0 until it is connected.
  TZVSessionKey GetSessionKey() const;

  // A change to any of these four restarts it.
  TZVTCPConnectionType TCPConnectionType() const;
  void SetTCPConnectionType(TZVTCPConnectionType value);
  uint16_t Port() const;
  void SetPort(uint16_t value);
  TZVProtocol Protocol() const;
  void SetProtocol(TZVProtocol value);
  // Packets for another GUID are dropped. A text that is no GUID makes SetActive throw.
  const std::string& GUIDMy() const;
  void SetGUIDMy(std::string value);

  // Only stored: packets and datagrams of any size are taken.
  uint32_t BufferSize() const;
  void SetBufferSize(uint32_t value);
  // Failed connects in a row after which a pulled sender is given up.
  int RetryCount() const;
  void SetRetryCount(int value);
  // In pull mode each has a channel, which opens and closes with it.
  TZVMediaTypes ReceiveMediaTypes() const;
  void SetReceiveMediaTypes(TZVMediaTypes value);
  int GetMaxChannelCount() const;
  int GetOpenChannelCount() const;
  // The channel that is opened last; empty in push mode.
  TZVMediaTypes LastMediaType() const;

  TZVConnectionProperties& ConnectionProperties();
  void SetConnectionProperties(const TZVConnectionProperties& value);
  TZVProxyProperty& ProxyProperty();
  void SetProxyProperty(const TZVProxyProperty& value);

  // The filter follows a change at once; hosts and ports count when a channel opens.
  TZVSenderCollectionEx& Senders();
  void SetSenders(const TZVSenderCollectionEx& value);
  // These edit that type's list in every entry that matches the GUID.
  bool AddSender(TZVMediaType mediaType, const std::string& guidFrom);
  bool RemoveSender(TZVMediaType mediaType, const std::string& guidFrom);

  // --- Video

  // Milliseconds by which frames are held back, so that they keep the sender's pace.
  uint16_t VideoLatency() const;
  void SetVideoLatency(uint16_t value);
  bool SmoothImage() const;
  void SetSmoothImage(bool value);
  // Draws the regions of change frames even when their key frame or a frame before was missed.
  bool IgnoreCorruptedFrames() const;
  void SetIgnoreCorruptedFrames(bool value);
  // Unless it is clNone, each change frame shows only its own regions, on this colour.
  TColor Color() const;
  void SetColor(TColor value);
  // Only stored.
  TZVJpegIntegrity JpegIntegrity() const;
  void SetJpegIntegrity(TZVJpegIntegrity value);
  TZVMultiMotionDetectorProperties& MotionDetectorProperties();
  void SetMotionDetectorProperties(const TZVMultiMotionDetectorProperties& value);
  // Frames decoded in the last second.
  double GetFPS();
  // Clears the views that show that sender, and those that show any.
  void StopVideo(const std::string& guid);

  // --- Data and commands

  // Off, OnReceiveUserData comes on the decode thread.
  bool SynchonizedReceiveUserData() const;
  void SetSynchonizedReceiveUserData(bool value);
  // Keeps the library's own commands from OnReceiveCmdData.
  bool FilterSystemCmd() const;
  void SetFilterSystemCmd(bool value);

  // --- Debugging

  // Keeps a copy of every byte read in pull mode.
  bool UseDumpMemory() const;
  void SetUseDumpMemory(bool value);
  void SaveDump(const std::string& fileName) const;
  void ClearDump();
  void DoPostMessage(int message, uintptr_t wParam, intptr_t lParam);

  // --- Events on the main thread

  TZVSocketEvent OnConnecting;
  TZVSocketEvent OnConnected;
  TZVSocketEvent OnDisconnect;
  TZVSocketEvent OnConnectError;
  // Pull mode: one channel, and all of them together.
  TZVSocketEvent OnOpenChannel;
  TZVSocketEvent OnCloseChannel;
  TZVSessionEvent OnSessionConnected;
  TZVSessionEvent OnSessionDisconnected;

  TZVCmdReadEvent OnReceiveCmdData;
  TZVDataReadEvent OnReceiveUserData;
  // A file has begun; every one of its bytes has been through OnReceiveFileData.
  TZVFileEvent OnReceivingFile;
  TZVFileEvent OnReceivedFile;

  // What the media server and other clients report.
  TZVUserEvent OnUserEnter;
  TZVUserEvent OnUserExit;
  TZVGroupEvent OnUserJoinsGroup;
  TZVGroupEvent OnUserLeavesGroup;
  TZVGroupEvent OnGroupUserOffline;
  TZVGroupEvent OnRestartServer;
  TZVJoinGroupEvent OnRequestJoinGroup;
  TZVGroupInfoEvent OnGetGroupInfo;
  TZVGetGroupUsersEvent OnGetGroupUsers;
  TZVCmdEvent OnGetAllGroups;
  TZVCmdEvent OnGetAllUsers;
  TZVCmdEvent OnGetAllOnlineUsers;
  TZVServerBufferEvent OnServerLimitBuffer;
  TZVServerBufferEvent OnServerNotLimitBuffer;
  TZVServerBufferEvent OnServerClearBuffer;
  TZVGettingFileEvent OnGettingFile;
  TZVFileReceivedEvent OnFileReceived;
  TZVMediaAccessRequestEvent OnMediaAccessRequest;
  TZVMediaAccessCancelRequestEvent OnMediaAccessCancelRequest;

  // --- Events on other threads; their handlers must not wait for the main thread

  // On the draw thread for whole frames, on the decode thread for the regions of change frames;
  // never on both at once.
  TZVDecodeVideoEvent OnDecodeVideo;
  // On the decode thread.
  TZVFileReadEvent OnReceiveFileData;
  // On the draw thread. Motion is looked for only while OnGetRegions is assigned.
  TZVGetRegionsEventEx OnGetRegions;
  TZVGetImageEvent OnGetImage;

  void UpdateProxy() override { Restart(); }
  void Loaded() override;

 protected:
  void StopThreads() override;

 private:
  const std::unique_ptr<TZVReceiverCore> FCore;
};

}  // namespace vidpack
