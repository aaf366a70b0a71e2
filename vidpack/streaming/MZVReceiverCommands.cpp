// The receiver turns the library's own commands into events.
#include <vidpack/foundation/MZVWire.h>
#include <vidpack/streaming/internal/MZVCustomReceiverCore.h>
#include <vidpack/streaming/internal/MZVReceiverCore.h>

namespace vidpack {
namespace {

// The numbers have holes where members are offline.
TStrings ListedUsers(const TZVCmd& cmd) {
  constexpr std::string_view kPrefix = "GUID";
  TStrings users;
  for (const TZVCmdParamItem& param : cmd.Params()) {
    const std::string_view name = param.Name();
    // A parameter counts as a user only if a number follows the prefix: "GUID12" is taken, while
    // "GUIDGroup", which the same command carries, is not.
    if (name.starts_with(kPrefix) && ParseInt(name.substr(kPrefix.size()))) {
      users.push_back(param.AsString());
    }
  }
  return users;
}

// Sizes and offsets of files need 64 bits. A missing parameter reads as 0, so a handler cannot
// tell it from a real 0.
int64_t SizeParam(const TZVCmd& cmd, std::string_view name) {
  const TZVCmdParamItem* param = cmd.ParamByName(name);
  return param ? param->AsInteger() : 0;
}

uint16_t DataTypeParam(const TZVCmd& cmd) { return cmd.GetAsIntegerSafe("DATA_TYPE", 0); }

}  // namespace

// Runs on the main thread, some time after DecodeCmd has stamped the command with its session's
// key and queued it. In pull mode a command whose key is no longer current is dropped here.
void TZVReceiverCore::ReceiveCommand(const TZVCmd& cmd, const TZVHeaderPack& pack) {
  if (IsPulling() && !IsCurrent(cmd.SessionKey())) return;
  const bool isSystem = IsSystemCmd(cmd.Cmd());
  // The command's own event comes first. FilterSystemCmd holds back only the general
  // OnReceiveCmdData, never the specific events.
  if (isSystem) HandleReceiverCommand(cmd, pack);
  if (isSystem && FilterSystemCmd) return;
  // The socket argument is 0, because the command reaches the main thread detached from the read
  // that brought it.
  Receiver.OnReceiveCmdData(&Receiver, GetSessionKey(), cmd, 0, pack.GUIDFrom, pack.GUIDTo,
                            pack.GUIDGroup, cmd.MediaIndex());
}

void TZVReceiverCore::HandleReceiverCommand(const TZVCmd& cmd, const TZVHeaderPack& pack) {
  const TGUID me = ParseGUID(GUIDMy).value_or(EmptyGUID());
  const std::string& name = cmd.Cmd();
  if (name == "ZVS_DISCONNECT") {
    Receiver.OnSessionDisconnected(&Receiver, GetSessionKey());
  } else if (name == "ZVS_RESULT_LIST_USER_GROUP") {
    Receiver.OnGetGroupUsers(&Receiver, GetSessionKey(), cmd.GetAsStringSafe("GUIDGroup"),
                             ListedUsers(cmd));
  } else if (name == "ZVS_RESULT_GROUP_JOIN" && pack.GUIDFrom == me) {
    // Only an answer that bears this receiver's own GUID as its sender counts. Without an "Access"
    // parameter it is reported as refused.
    Receiver.OnRequestJoinGroup(&Receiver, GetSessionKey(), cmd.GetAsStringSafe("GUIDGroup"),
                                cmd.GetAsBooleanSafe("Access", false),
                                cmd.GetAsIntegerSafe("Error", 0));
  }
  // The two tests are independent. A command from another user to this GUID goes through both
  // handlers, one from another user to somebody else only through the first, and one from this
  // GUID to itself only through the second.
  if (pack.GUIDFrom != me) HandlePeerCommand(cmd, pack);
  if (pack.GUIDTo == me) HandleCommandToMe(cmd, pack);
}

void TZVReceiverCore::HandlePeerCommand(const TZVCmd& cmd, const TZVHeaderPack& pack) {
  const TZVSessionKey key = GetSessionKey();
  const std::string& name = cmd.Cmd();
  const std::string group = GUIDToStringA(pack.GUIDGroup);
  const std::string from = GUIDToStringA(pack.GUIDFrom);
  if (name == "ZVS_GROUP_JOIN") {
    Receiver.OnUserJoinsGroup(&Receiver, key, group, from);
  } else if (name == "ZVS_RECV_CONNECT" || name == "ZVS_SENDER_CONNECT") {
    Receiver.OnUserEnter(&Receiver, key, from);
    // Views are cleared on entering too, so that no picture from before the user came (back)
    // stays. Here and below the event is raised before the views are cleared.
    Receiver.StopVideo(from);
  } else if (name == "ZVS_RECV_DISCONNECT" || name == "ZVS_SENDER_DISCONNECT") {
    Receiver.OnUserExit(&Receiver, key, from);
    Receiver.StopVideo(from);
  } else if (name == "ZVS_GROUP_LEAVE") {
    Receiver.OnUserLeavesGroup(&Receiver, key, group, from);
    Receiver.StopVideo(from);
  } else if (name == "ZVS_GROUP_USER_OFFLINE") {
    Receiver.OnGroupUserOffline(&Receiver, key, group, from);
    Receiver.StopVideo(from);
  } else if (name == "ZVS_REQUEST_ACCESS_MEDIA") {
    bool request = false;
    Receiver.OnMediaAccessRequest(&Receiver, key, group, from, request, DataTypeParam(cmd));
  } else if (name == "ZVS_REQUEST_DENIED_MEDIA") {
    Receiver.OnMediaAccessCancelRequest(&Receiver, key, group, from, DataTypeParam(cmd));
  }
}

void TZVReceiverCore::HandleCommandToMe(const TZVCmd& cmd, const TZVHeaderPack& pack) {
  const TZVSessionKey key = GetSessionKey();
  const std::string& name = cmd.Cmd();
  const std::string group = GUIDToStringA(pack.GUIDGroup);
  const std::string from = GUIDToStringA(pack.GUIDFrom);
  // The first row fixes the type of all rows, a name and a pointer to a member event. A further
  // listing needs only a row, provided that its event has the same signature.
  for (const auto& [listing, event] :
       {std::pair{"ZVS_RESULT_GET_ALL_GROUPS", &TZVCamReceiver::OnGetAllGroups},
        {"ZVS_RESULT_GET_ALL_USERS", &TZVCamReceiver::OnGetAllUsers},
        {"ZVS_RESULT_GET_ALL_ONLINE", &TZVCamReceiver::OnGetAllOnlineUsers}}) {
    if (name == listing) return (Receiver.*event)(&Receiver, key, group, from, cmd);
  }
  // A second table, since these events take other arguments. GUIDTo comes from the parameter that
  // SendBufferNotice writes, not from the packet, whose GUIDTo is this receiver.
  for (const auto& [notice, event] :
       {std::pair{"ZVS_LIMIT_BUFFER", &TZVCamReceiver::OnServerLimitBuffer},
        {"ZVS_NOT_LIMIT_BUFFER", &TZVCamReceiver::OnServerNotLimitBuffer},
        {"ZVS_CLEAR_BUFFER", &TZVCamReceiver::OnServerClearBuffer}}) {
    if (name == notice)
      return (Receiver.*event)(&Receiver, key, cmd.GetAsStringSafe("GUIDTo"), DataTypeParam(cmd));
  }
  // The name was chosen by the other side and a handler may build a path from it, so both file
  // events get it only after HarmlessName.
  const std::string fileName = HarmlessName(cmd.GetAsStringSafe("FILE_NAME"));
  if (name == "ZVS_CLEAR_AUDIOBUFFER") {
    Sound.ClearAudioBuffer(pack.GUIDFrom);
  } else if (name == "ZVS_RESULT_GET_GROUP_INFO") {
    // USERDATA1 arrives as the event's group name. The whole command goes along for whatever else
    // it holds.
    Receiver.OnGetGroupInfo(&Receiver, key, group, cmd.GetAsStringSafe("Owner"),
                            cmd.GetAsStringSafe("USERDATA1"), cmd);
  } else if (name == "ZVS_RESULT_RESTART_SERVER") {
    Receiver.OnRestartServer(&Receiver, key, group, from);
  } else if (name == "ZVS_GETTING_FILE") {
    Receiver.OnGettingFile(&Receiver, key, from, fileName, SizeParam(cmd, "FILE_SIZE"),
                           SizeParam(cmd, "FILE_OFFS"));
  } else if (name == "ZVS_FILE_RECEIVED") {
    Receiver.OnFileReceived(&Receiver, key, from, fileName, SizeParam(cmd, "FILE_SIZE"));
  }
}

}  // namespace vidpack
