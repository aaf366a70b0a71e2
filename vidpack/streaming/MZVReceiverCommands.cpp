// The receiver turns the library's own commands into events.
#include <vidpack/foundation/MZVWire.h>
#include <vidpack/streaming/MZVReceiver.h>

namespace vidpack {
namespace {

// The numbers have holes where members are offline.
TStrings ListedUsers(const TZVCmd& cmd) {
  constexpr std::string_view kPrefix = "GUID";
  TStrings users;
  for (const TZVCmdParamItem& param : cmd.Params()) {
    const std::string_view name = param.Name();
    if (name.starts_with(kPrefix) && ParseInt(name.substr(kPrefix.size()))) {
      users.push_back(param.AsString());
    }
  }
  return users;
}

int64_t SizeParam(const TZVCmd& cmd, std::string_view name) {
  const TZVCmdParamItem* param = cmd.ParamByName(name);
  return param ? param->AsInteger() : 0;
}

uint16_t DataTypeParam(const TZVCmd& cmd) { return cmd.GetAsIntegerSafe("DATA_TYPE", 0); }

}  // namespace

void TZVCamReceiver::ReceiveCommand(const TZVCmd& cmd, const TZVHeaderPack& pack) {
  if (IsPulling() && !IsCurrent(cmd.SessionKey())) return;
  const bool isSystem = IsSystemCmd(cmd.Cmd());
  if (isSystem) HandleReceiverCommand(cmd, pack);
  if (isSystem && FFilterSystemCmd) return;
  OnReceiveCmdData(this, GetSessionKey(), cmd, 0, pack.GUIDFrom, pack.GUIDTo, pack.GUIDGroup,
                   cmd.MediaIndex());
}

void TZVCamReceiver::HandleReceiverCommand(const TZVCmd& cmd, const TZVHeaderPack& pack) {
  const TGUID me = ParseGUID(FGUIDMy).value_or(EmptyGUID());
  const std::string& name = cmd.Cmd();
  if (name == "ZVS_DISCONNECT") {
    OnSessionDisconnected(this, GetSessionKey());
  } else if (name == "ZVS_RESULT_LIST_USER_GROUP") {
    OnGetGroupUsers(this, GetSessionKey(), cmd.GetAsStringSafe("GUIDGroup"), ListedUsers(cmd));
  } else if (name == "ZVS_RESULT_GROUP_JOIN" && pack.GUIDFrom == me) {
    OnRequestJoinGroup(this, GetSessionKey(), cmd.GetAsStringSafe("GUIDGroup"),
                       cmd.GetAsBooleanSafe("Access", false), cmd.GetAsIntegerSafe("Error", 0));
  }
  if (pack.GUIDFrom != me) HandlePeerCommand(cmd, pack);
  if (pack.GUIDTo == me) HandleCommandToMe(cmd, pack);
}

void TZVCamReceiver::HandlePeerCommand(const TZVCmd& cmd, const TZVHeaderPack& pack) {
  const TZVSessionKey key = GetSessionKey();
  const std::string& name = cmd.Cmd();
  const std::string group = GUIDToStringA(pack.GUIDGroup);
  const std::string from = GUIDToStringA(pack.GUIDFrom);
  if (name == "ZVS_GROUP_JOIN") {
    OnUserJoinsGroup(this, key, group, from);
  } else if (name == "ZVS_RECV_CONNECT" || name == "ZVS_SENDER_CONNECT") {
    OnUserEnter(this, key, from);
    StopVideo(from);
  } else if (name == "ZVS_RECV_DISCONNECT" || name == "ZVS_SENDER_DISCONNECT") {
    OnUserExit(this, key, from);
    StopVideo(from);
  } else if (name == "ZVS_GROUP_LEAVE") {
    OnUserLeavesGroup(this, key, group, from);
    StopVideo(from);
  } else if (name == "ZVS_GROUP_USER_OFFLINE") {
    OnGroupUserOffline(this, key, group, from);
    StopVideo(from);
  } else if (name == "ZVS_REQUEST_ACCESS_MEDIA") {
    bool request = false;
    OnMediaAccessRequest(this, key, group, from, request, DataTypeParam(cmd));
  } else if (name == "ZVS_REQUEST_DENIED_MEDIA") {
    OnMediaAccessCancelRequest(this, key, group, from, DataTypeParam(cmd));
  }
}

void TZVCamReceiver::HandleCommandToMe(const TZVCmd& cmd, const TZVHeaderPack& pack) {
  const TZVSessionKey key = GetSessionKey();
  const std::string& name = cmd.Cmd();
  const std::string group = GUIDToStringA(pack.GUIDGroup);
  const std::string from = GUIDToStringA(pack.GUIDFrom);
  for (const auto& [listing, event] : {std::pair{"ZVS_RESULT_GET_ALL_GROUPS", &OnGetAllGroups},
                                       {"ZVS_RESULT_GET_ALL_USERS", &OnGetAllUsers},
                                       {"ZVS_RESULT_GET_ALL_ONLINE", &OnGetAllOnlineUsers}}) {
    if (name == listing) return (*event)(this, key, group, from, cmd);
  }
  for (const auto& [notice, event] : {std::pair{"ZVS_LIMIT_BUFFER", &OnServerLimitBuffer},
                                      {"ZVS_NOT_LIMIT_BUFFER", &OnServerNotLimitBuffer},
                                      {"ZVS_CLEAR_BUFFER", &OnServerClearBuffer}}) {
    if (name == notice)
      return (*event)(this, key, cmd.GetAsStringSafe("GUIDTo"), DataTypeParam(cmd));
  }
  const std::string fileName = HarmlessName(cmd.GetAsStringSafe("FILE_NAME"));
  if (name == "ZVS_CLEAR_AUDIOBUFFER") {
    ClearAudioBuffer(pack.GUIDFrom);
  } else if (name == "ZVS_RESULT_GET_GROUP_INFO") {
    OnGetGroupInfo(this, key, group, cmd.GetAsStringSafe("Owner"), cmd.GetAsStringSafe("USERDATA1"),
                   cmd);
  } else if (name == "ZVS_RESULT_RESTART_SERVER") {
    OnRestartServer(this, key, group, from);
  } else if (name == "ZVS_GETTING_FILE") {
    OnGettingFile(this, key, from, fileName, SizeParam(cmd, "FILE_SIZE"),
                  SizeParam(cmd, "FILE_OFFS"));
  } else if (name == "ZVS_FILE_RECEIVED") {
    OnFileReceived(this, key, from, fileName, SizeParam(cmd, "FILE_SIZE"));
  }
}

}  // namespace vidpack
