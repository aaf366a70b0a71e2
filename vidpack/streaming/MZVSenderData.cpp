// The sender's user data, files and commands.
#include <vidpack/platform/System.h>
#include <vidpack/streaming/internal/MZVSenderThread.h>

namespace vidpack {
namespace {

// The codes of OnLostCommand.
constexpr int kNotTaken = 0;
// SendCmd tests these three in this order, so a command that fails for several reasons is reported
// with the first: with the type switched off and the sender inactive, the code is 3, not 4.
constexpr int kTypeSwitchedOff = 3;
constexpr int kNotActive = 4;
constexpr int kCommandsLocked = 5;

// Opens the file rather than only looking for it, because a file can exist and still refuse to
// open; that case throws EStreamError and gives false. An empty file passes. The stream is closed
// again on return, so the answer holds only for this moment.
bool IsReadable(const std::string& fileName) {
  try {
    return FileExists(fileName) && TFileStream(fileName, fmOpenRead).Size() >= 0;
  } catch (const EStreamError&) {
    return false;
  }
}

TZVCmd AboutGroup(const char* name, const TGUID& guid) {
  return TZVCmd(name).AddString("GUIDGroup", GUIDToStringA(guid));
}

TZVCmd AboutUser(const char* name, const TGUID& guid) {
  return TZVCmd(name).AddString("GUIDUser", GUIDToStringA(guid));
}

// Only the bare name goes out: the receiver learns nothing of the folder the file lies in.
TZVCmd AboutFile(const char* name, const std::string& fileName) {
  return TZVCmd(name).AddString("FILE_NAME", ExtractFileName(fileName));
}

}  // namespace

// The first address that is given wins, so a packet never has both.
TZVSendItem TZVSenderCore::MakeItem(uint16_t dataType, uint16_t mediaIndex,
                                    const std::string& guidTo, const std::string& guidGroup) const {
  // One explicit address switches off both defaults. With guidTo empty and guidGroup given, the
  // packet goes to that group even if the GUIDTo property is set; without this test the property
  // would win. With neither given, GUIDTo is tried first and GUIDGroup only if it is empty.
  const bool isAddressed = !guidTo.empty() || !guidGroup.empty();
  const std::string to = isAddressed ? guidTo : GUIDTo.Get();
  return {
      .DataType = dataType,
      .Info = {.MediaIndex = mediaIndex},
      .GUIDFrom = StringToGUIDA(GUIDFrom.Get()),
      .GUIDTo = StringToGUIDA(to),
      .GUIDGroup = to.empty() ? StringToGUIDA(isAddressed ? guidGroup : GUIDGroup.Get()) : TGUID(),
      .UseGUID = UseGUID,
      .Compression = CompressionOptions.ForDataType(dataType)};
}

TZVHandOver TZVSenderCore::HandOver(TZVSendItem item) {
  // Read once, so that the test and the call use the same transport even if another thread
  // replaces it in between.
  const auto transport = Transport.Get();
  return transport ? transport->HandOver(std::move(item)) : zvhoRefused;
}

bool TZVCamSender::SendUserData(const TMemoryStream& data, const std::string& guidTo,
                                const std::string& guidGroup, uint16_t mediaIndex) {
  if (!FCore->Sends(zvmtUserData)) return false;
  TZVSendItem item = FCore->MakeItem(kDataUser, mediaIndex, guidTo, guidGroup);
  item.Payload = data.Memory();
  // False does not prove that nothing was sent: in connection types other than
  // zvtcpSenderToReceiver the item is handed over all the same, and the result is still false.
  return FCore->HandOver(std::move(item)) != zvhoRefused &&
         FCore->TCPConnectionType == zvtcpSenderToReceiver;
}

bool TZVCamSender::SendFile(const std::string& fileName, int64_t fileSeek,
                            const std::string& guidTo, const std::string& guidGroup,
                            uint16_t mediaIndex) {
  if (!FCore->Sends(zvmtFileData) || !IsReadable(fileName)) return false;
  TZVSendItem item = FCore->MakeItem(kDataFile, mediaIndex, guidTo, guidGroup);
  // The item carries the path, the offset and a new GUID, not the bytes, so the file has to stay
  // in place after this call. The GUID tells two sendings of the same file apart.
  item.Info.FileInfo = {fileName, CreateGUID(), fileSeek};
  return FCore->HandOver(std::move(item)) != zvhoRefused &&
         FCore->TCPConnectionType == zvtcpSenderToReceiver;
}

// True only for files sent as a stream from sender to receiver. In any other mode the answer is
// false, even while a file is pending.
bool TZVCamSender::IsSendingFile(uint16_t mediaIndex) {
  const auto transport = FCore->Transport.Get();
  return transport && FCore->Sends(zvmtFileData) &&
         FCore->TCPConnectionType == zvtcpSenderToReceiver &&
         FCore->SendOptions.FileData() == zvmvstStream &&
         transport->IsPending(kDataFile, mediaIndex);
}

void TZVCamSender::SendCmd(TZVCmd cmd, const std::string& guidTo, const std::string& guidGroup,
                           uint16_t mediaIndex) {
  // A command stopped here vanishes without OnSendCmd or a lost command being raised.
  if (!FCore->Sends(zvmtCmdData)) return;
  TZVSendItem item = FCore->MakeItem(kDataCommand, mediaIndex, guidTo, guidGroup);
  item.Compression = GetCmdCompression(cmd.Cmd(), item.Compression);
  // Has to come before the command is moved into the queue entry below.
  item.Payload = MakeCmdPayload(cmd);
  cmd.SetMediaIndex(mediaIndex);
  // Raised before the outcome is known, so a command shown here may still be reported as lost.
  if (FCore->ShowCmd) {
    OnSendCmd(this, GetSessionKey(), cmd, item.GUIDFrom, item.GUIDTo, item.GUIDGroup, mediaIndex);
  }

  // Worked out after OnSendCmd, so a BeginCmd in its handler already applies to this command.
  const int code = !SendMediaTypes().Contains(zvmtCmdData) ? kTypeSwitchedOff
                   : !FCore->Active                        ? kNotActive
                   : FCore->CmdLock != 0                   ? kCommandsLocked
                                                           : kNotTaken;
  const auto transport = FCore->Transport.Get();
  int number = 0;
  // The entry takes its copies of the GUIDs before the callback runs, since the callback moves the
  // item away. The callback stamps the index it is given on the item, and its result tells the
  // queue whether the transport has the command. With a code other than kNotTaken the transport is
  // not even asked.
  const bool isTaken = FCore->Commands.Queue(
      {0, std::move(cmd), item.GUIDFrom, item.GUIDTo, item.GUIDGroup}, [&](int index) {
        number = item.CmdIndex = index;
        return code == kNotTaken && transport &&
               transport->HandOver(std::move(item)) != zvhoRefused;
      });
  if (!isTaken) {
    // Taken without a number, as in ClearCmdStack, so commands queued earlier for this media index
    // can be reported as lost together with this one.
    auto lost = FCore->Commands.Take(mediaIndex);
    // With ShowCmd off, only a refusal by the transport is reported; commands dropped because of
    // the type, the inactive sender or the lock go silently.
    if (FCore->ShowCmd || code == kNotTaken) FCore->RaiseLostCommands(std::move(lost), code);
  } else if (FCore->TCPConnectionType == zvtcpReceiverToSender) {
    // In this mode handing over already counts as sent, so the command is taken out by its number
    // at once. In the other modes it stays in the queue when this method returns.
    FCore->RaiseSentCommands(FCore->Commands.Take(mediaIndex, number));
  }
}

std::vector<TZVCmdInfo> TZVCamSender::GetCmdInfoStack(uint16_t mediaIndex) const {
  return FCore->Commands.Get(mediaIndex);
}

// What is taken is thrown away, and no lost command is raised for it.
void TZVCamSender::ClearCmdStack(uint16_t mediaIndex) { FCore->Commands.Take(mediaIndex); }

// Counts, so pairs may nest: after two BeginCmd calls it takes two EndCmd calls to unlock.
// Commands sent meanwhile are not kept for later; SendCmd gives them up with kCommandsLocked. Any
// count but 0 locks, so calls must be paired exactly.
void TZVCamSender::BeginCmd() { ++FCore->CmdLock; }
void TZVCamSender::EndCmd() { --FCore->CmdLock; }
bool TZVCamSender::ShowCmd() const { return FCore->ShowCmd; }
void TZVCamSender::SetShowCmd(bool value) { FCore->ShowCmd = value; }

// Has no time limit. With ignoreDestroying the wait goes on even while the sender is being
// destroyed.
void TZVCamSender::WaitForSendCmd(uint16_t mediaIndex, bool ignoreDestroying) {
  FCore->WaitForPending(kDataCommand, mediaIndex, kInfinite, ignoreDestroying);
}

void TZVCamSender::WaitSendUserData(uint16_t mediaIndex) {
  FCore->WaitForPending(kDataUser, mediaIndex);
}

void TZVCamSender::WaitSendFileData(uint16_t mediaIndex) {
  FCore->WaitForPending(kDataFile, mediaIndex);
}

// Returns nothing, so a caller cannot tell a finished transfer from a timeout, a lost transport or
// a type that was switched off.
void TZVSenderCore::WaitForPending(uint16_t dataType, std::optional<uint16_t> mediaIndex,
                                   int64_t limitMs, bool ignoreDestroying) {
  const auto isOver = [&] {
    // Fetched anew at each check, so that a wait ends when the transport goes away.
    const auto transport = Transport.Get();
    return !transport || !Sends(ConvertToMediaType(dataType)) ||
           (Sender.IsDestroying() && !ignoreDestroying) ||
           !transport->IsPending(dataType, mediaIndex);
  };
  if (!isOver()) WaitUntil(isOver, limitMs);
}

// --- System commands

void TZVSenderCore::SendSystemCmd(TZVCmd cmd, const TGUID& guidTo, uint16_t mediaIndex) {
  // A null GUID becomes an empty string, which makes MakeItem fall back on the sender's own GUIDTo
  // or GUIDGroup.
  Sender.SendCmd(std::move(cmd), IsNull(guidTo) ? "" : GUIDToStringA(guidTo), "", mediaIndex);
  // Blocks the caller until no command of this media index is pending, not just this one, or until
  // the timeout is over. A negative timeout counts as 0.
  WaitForPending(kDataCommand, mediaIndex, std::max(ConnectionProperties.CmdTimeout(), 0));
}

void TZVCamSender::GetGroupInfo(const TGUID& guidGroup) {
  FCore->SendSystemCmd(AboutGroup("ZVS_GET_GROUP_INFO", guidGroup));
}

void TZVCamSender::GetAllGroups() { FCore->SendSystemCmd(TZVCmd("ZVS_GET_ALL_GROUPS")); }
void TZVCamSender::GetAllUsers() { FCore->SendSystemCmd(TZVCmd("ZVS_GET_ALL_USERS")); }
void TZVCamSender::GetAllOnlineUsers() { FCore->SendSystemCmd(TZVCmd("ZVS_GET_ALL_ONLINE")); }
void TZVCamSender::RestartServer() { FCore->SendSystemCmd(TZVCmd("ZVS_RESTART_SERVER")); }

void TZVCamSender::GetUsersFromGroup(const TGUID& guidGroup, bool online) {
  FCore->SendSystemCmd(
      AboutGroup(online ? "ZVS_LIST_USER_GROUP_ONLINE" : "ZVS_LIST_USER_GROUP", guidGroup));
}

void TZVCamSender::JoinGroup(const TGUID& guidGroup, bool permanent, const std::string& groupName,
                             const std::string& groupPassword, bool onlyExistingGroup) {
  TZVCmd cmd("ZVS_GROUP_JOIN");
  cmd.AddInteger("STATUS", 0).AddString("GUIDGroup", GUIDToStringA(guidGroup));
  cmd.AddBoolean("Permanent", permanent);
  // An empty name or password is left out of the command altogether.
  if (!groupName.empty()) cmd.AddString("USERDATA1", groupName);
  if (!groupPassword.empty()) cmd.AddString("Password", groupPassword);
  FCore->SendSystemCmd(cmd.AddBoolean("OnlyExistingGroup", onlyExistingGroup));
}

void TZVCamSender::LeaveGroup(const TGUID& guidGroup) {
  FCore->SendSystemCmd(AboutGroup("ZVS_GROUP_LEAVE", guidGroup));
}

void TZVCamSender::AddAllowedSender(const TGUID& guid) {
  FCore->SendSystemCmd(AboutUser("ZVS_ADD_RECV_USER", guid));
}

// Splits a long list over several commands, each waited for before the next. The loop tests at its
// end, so an empty list still sends one command, with a GUIDCount of 0.
void TZVCamSender::AddAllowedSenders(std::span<const TGUID> guids) {
  do {
    // One parameter is spent on GUIDCount. If kMaxParams were 10, 20 GUIDs would go out as 9, 9
    // and 2.
    const size_t count = std::min<size_t>(guids.size(), TZVCmd::kMaxParams - 1);
    TZVCmd cmd("ZVS_ADD_RECV_USERS");
    cmd.AddInteger("GUIDCount", count);
    for (size_t i = 0; i < count; ++i) {
      // The numbers start again at 1 in each command.
      cmd.AddString("GUIDUser" + std::to_string(i + 1), GUIDToStringA(guids[i]));
    }
    FCore->SendSystemCmd(std::move(cmd));
    guids = guids.subspan(count);
  } while (!guids.empty());
}

void TZVCamSender::RemoveAllowedSender(const TGUID& guid) {
  FCore->SendSystemCmd(AboutUser("ZVS_DEL_RECV_USER", guid));
}

void TZVCamSender::ClearAllowedSenders(bool allowAll) {
  FCore->SendSystemCmd(TZVCmd("ZVS_DEL_RECV_ALL").AddInteger("AllowAll", allowAll));
}

void TZVCamSender::HelloToAllowedSenders() {
  FCore->SendSystemCmd(TZVCmd("ZVS_RECV_CONNECT").AddInteger("STATUS", 0));
}

void TZVCamSender::GoodbyeToAllowedSenders() {
  FCore->SendSystemCmd(TZVCmd("ZVS_RECV_DISCONNECT"));
}

void TZVCamSender::AddDefaultReceiver(const TGUID& guid) {
  FCore->SendSystemCmd(AboutUser("ZVS_ADD_SENDER_USER", guid));
}

void TZVCamSender::RemoveDefaultReceiver(const TGUID& guid) {
  FCore->SendSystemCmd(AboutUser("ZVS_DEL_SENDER_USER", guid));
}

void TZVCamSender::HelloToDefaultReceivers() {
  FCore->SendSystemCmd(TZVCmd("ZVS_SENDER_CONNECT").AddInteger("STATUS", 0));
}

void TZVCamSender::GoodbyeToDefaultReceivers() {
  FCore->SendSystemCmd(TZVCmd("ZVS_SENDER_DISCONNECT"));
}

void TZVCamSender::AllowMediaAccess(const std::string& guid) {
  AddDefaultReceiver(StringToGUIDA(guid));
  if (Encoding() == zvetJPEGChange || Encoding() == zvetHWLChange) NeedSendFullFrameByGUID(guid);
}

void TZVCamSender::CancelMediaAccess(const std::string& guid) {
  RemoveDefaultReceiver(StringToGUIDA(guid));
  NeedSendFullFrameByGUID(guid);
}

void TZVCamSender::ClearAudioBuffer(const TGUID& guid, uint16_t mediaIndex) {
  FCore->SendSystemCmd(TZVCmd("ZVS_CLEAR_AUDIOBUFFER"), guid, mediaIndex);
}

void TZVCamSender::GettingFile(const std::string& fileName, int64_t fileOffs, int64_t totalFileSize,
                               const TGUID& guidTo, uint16_t mediaIndex) {
  TZVCmd cmd = AboutFile("ZVS_GETTING_FILE", fileName);
  cmd.AddInteger("FILE_OFFS", fileOffs).AddInteger("FILE_SIZE", totalFileSize);
  FCore->SendSystemCmd(std::move(cmd), guidTo, mediaIndex);
}

void TZVCamSender::FileReceived(const std::string& fileName, const TGUID& guidTo,
                                uint16_t mediaIndex) {
  // The size is read from the disk by the full path, so the file must still be there.
  FCore->SendSystemCmd(
      AboutFile("ZVS_FILE_RECEIVED", fileName).AddInteger("FILE_SIZE", GetFileSize(fileName)),
      guidTo, mediaIndex);
}

void TZVCamSender::SendMediaAccessRequest(const TGUID& guid, uint16_t dataType) {
  if (!FCore->Active) return;
  // Posted, because SendSystemCmd waits and would hold up the caller. The GUID and type are
  // captured by value, as the caller's reference may be gone by then. SendCmd tests Active again
  // when the call runs.
  FCore->PostCall([this, guid, dataType] {
    FCore->SendSystemCmd(TZVCmd("ZVS_REQUEST_ACCESS_MEDIA").AddInteger("DATA_TYPE", dataType),
                         guid);
  });
}

void TZVCamSender::SendMediaAccessCancelRequest(const TGUID& guid, uint16_t dataType) {
  if (!FCore->Active) return;
  FCore->PostCall([this, guid, dataType] {
    FCore->SendSystemCmd(TZVCmd("ZVS_REQUEST_DENIED_MEDIA").AddInteger("DATA_TYPE", dataType),
                         guid);
  });
}

}  // namespace vidpack
