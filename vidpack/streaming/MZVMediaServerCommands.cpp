#include <vidpack/foundation/MZVWire.h>
#include <vidpack/platform/internal/Hash.h>
#include <vidpack/streaming/internal/MZVMediaServerCore.h>

#include <charconv>
#include <thread>

namespace vidpack {
namespace {

constexpr int kWrongPasswordPauseMs = 100;
constexpr int kMaxGroupValues = 99;
// A command has at most 255 parameters; a listing keeps one for its count.
constexpr size_t kMostListedGUIDs = 254;
constexpr size_t kMostListedMembers = 253;

// What only the server itself says; a client that sends it is lying.
bool IsServerOnlyName(std::string_view name) {
  return name.starts_with("ZVS_RESULT_") || name == "ZVS_DISCONNECT" ||
         name == "ZVS_LIMIT_BUFFER" || name == "ZVS_NOT_LIMIT_BUFFER" ||
         name == "ZVS_CLEAR_BUFFER" || name == "ZVS_GROUP_USER_OFFLINE";
}

// Nothing for a missing, empty or malformed one.
std::optional<TGUID> GUIDParam(const TZVCmd& cmd, std::string_view name) {
  const TZVCmdParamItem* param = cmd.ParamByName(name);
  if (!param) return std::nullopt;
  try {
    const TGUID guid = StringToGUIDA(param->AsString());
    if (!IsNull(guid)) return guid;
  } catch (const EConvertError&) {
  }
  return std::nullopt;
}

// The number after `prefix`, for names such as "GUIDUser12".
std::optional<int> NumberAfter(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
  int number = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data() + prefix.size(), end, number);
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

bool ConstantTimeEqual(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return false;
  uint8_t difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

std::array<uint8_t, 32> SaltedHash(const std::array<uint8_t, 16>& salt, std::string_view password) {
  TBytes input(salt.begin(), salt.end());
  input.insert(input.end(), password.begin(), password.end());
  return Sha256(input);
}

TZVCmd WithoutPassword(const TZVCmd& cmd) {
  TZVCmd copy;
  copy.SetCmd(cmd.Cmd());
  for (const TZVCmdParamItem& param : cmd.Params()) {
    if (param.Name() != "Password") copy.Params().Add() = param;
  }
  return copy;
}

}  // namespace

TZVPasswordHash TZVPasswordHash::Make(std::string_view password) {
  TZVPasswordHash made;
  made.Salt = CreateGUID().Bytes;
  made.Hash = SaltedHash(made.Salt, password);
  return made;
}

bool TZVPasswordHash::Matches(std::string_view password) const {
  return ConstantTimeEqual(SaltedHash(Salt, password), Hash);
}

bool TZVGUIDList::Add(const TGUID& guid) {
  if (Contains(guid) || FItems.size() >= kMaxCount) return false;
  FItems.push_back(guid);
  return true;
}

bool TZVGUIDList::Remove(const TGUID& guid) {
  const auto found = std::ranges::find(FItems, guid);
  if (found == FItems.end()) return false;
  FItems.erase(found);
  return true;
}

void TZVMediaServerCore::RaiseServerCmd(const TGUID& from, const std::string& to,
                                        const std::string& group, TZVCmd& cmd) {
  if (!Server.OnServerCmd) return;
  Server.OnServerCmd(&Server, IsNull(from) ? "" : GUIDToStringA(from), to, group, cmd);
}

bool TZVMediaServerCore::CheckSysCmd(const TZVPacket& packet, std::optional<TBytes>& rest) {
  const TZVMediaHeader& header = packet.Header;
  // Senders never compress the names that the server reads.
  const bool isPlain = header.Compression == zvtcNone;
  TZVCmdPayloadReader reader(packet.Payload);
  std::vector<TZVCmd> kept;
  bool isChanged = false;
  while (std::optional<TZVCmd> cmd = reader.Next()) {
    const std::string& name = cmd->Cmd();
    if (IsServerOnlyName(name)) {
      isChanged = true;
      continue;
    }
    if (isPlain && (name.starts_with("ZVS_") || name.starts_with("ZVSU_"))) {
      if (HandleServerCommand(*cmd, header.GUIDFrom, header.GUIDTo, header.GUIDGroup)) {
        isChanged = true;
        continue;
      }
    } else if (isPlain && !FFilterUserCmd) {
      RaiseServerCmd(header.GUIDFrom, GUIDToStringA(header.GUIDTo), GUIDToStringA(header.GUIDGroup),
                     *cmd);
    }
    // A join that found no group goes on, but its password stays here.
    if (cmd->Cmd() == "ZVS_GROUP_JOIN" && cmd->ParamByName("Password")) {
      cmd = WithoutPassword(*cmd);
      isChanged = true;
    }
    kept.push_back(std::move(*cmd));
  }
  if (!isChanged) return true;
  if (kept.empty()) return false;
  TBytes payload;
  for (const TZVCmd& cmd : kept) {
    const TBytes one = MakeCmdPayload(cmd);
    payload.insert(payload.end(), one.begin(), one.end());
  }
  TBytes bytes(kLongestMediaHeader);
  TZVInfo info;
  info.MediaIndex = header.Info.MediaIndex;
  bytes.resize(FillHeader(bytes,
                          {.DataType = kDataCommand,
                           .PartIndex = header.PartIndex,
                           .Length = std::ssize(payload),
                           .GUIDFrom = header.GUIDFrom,
                           .GUIDTo = header.GUIDTo,
                           .GUIDGroup = header.GUIDGroup},
                          info));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  rest = std::move(bytes);
  return true;
}

bool TZVMediaServerCore::HandleServerCommand(TZVCmd& cmd, const TGUID& guidFrom,
                                             const TGUID& guidTo, const TGUID& guidGroup) {
  RaiseServerCmd(guidFrom, GUIDToStringA(guidTo), GUIDToStringA(guidGroup), cmd);
  const std::string name = cmd.Cmd();
  if (name.starts_with("ZVSU_")) return false;

  TSends sends;
  TUniqueLock lock(FMutex);
  TRegistry& registry = *FRegistry;
  registry.SweepCommandRecords();
  // An answer or a forward, sent once the lock is released.
  const auto queue = [&](const TZVCmd& what, const TGUID& from, const TGUID& to, const TGUID& group)
                         VIDPACK_REQUIRES(FMutex) {
                           // Made only for a member that polls for commands: a group of thousands
                           // forwards each join.
                           const TZVClientRecord* client = FRegistry->ListAllowedSenders.Find(to);
                           if (!client || !client->Relays[std::countr_zero(kDataCommand)]) return;
                           TSend send = MakeCommandSend(what, from, to, group);
                           send.Relay = client->Relays[std::countr_zero(kDataCommand)];
                           sends.push_back(std::move(send));
                         };
  const auto answer = [&](const TZVCmd& what, const TGUID& group)
                          VIDPACK_REQUIRES(FMutex) { queue(what, guidFrom, guidFrom, group); };
  bool isConsumed = true;
  bool isPasswordWrong = false;

  if (name == "ZVS_LIST_USER_GROUP" || name == "ZVS_LIST_USER_GROUP_ONLINE") {
    const bool onlineOnly = name.ends_with("_ONLINE");
    TZVCmd result("ZVS_RESULT_LIST_USER_GROUP");
    result.AddString("GUIDGroup", cmd.GetAsStringSafe("GUIDGroup"));
    int count = 0;
    const std::optional<TGUID> group = GUIDParam(cmd, "GUIDGroup");
    if (TZVMediaServerGroupItem* item = group ? registry.ListGroups.Find(*group) : nullptr) {
      int position = 0;
      for (const TGUID& member : item->GUIDs.Items()) {
        ++position;
        if (onlineOnly && !registry.ListAllowedSenders.Find(member)) continue;
        if (std::cmp_greater_equal(count, kMostListedMembers)) break;
        result.AddString("GUID" + std::to_string(position), GUIDToStringA(member));
        ++count;
      }
    }
    result.AddInteger("USER_COUNT", count);
    answer(result, guidGroup);
  } else if (name == "ZVS_GET_GROUP_INFO") {
    const std::optional<TGUID> group = GUIDParam(cmd, "GUIDGroup");
    if (TZVMediaServerGroupItem* item = group ? registry.ListGroups.Find(*group) : nullptr) {
      TZVCmd result("ZVS_RESULT_GET_GROUP_INFO");
      result.AddString("GUIDGroup", cmd.GetAsStringSafe("GUIDGroup"));
      if (item->Owner) result.AddString("Owner", GUIDToStringA(*item->Owner));
      for (size_t i = 0; i < item->Values.size(); ++i) {
        result.AddString("USERDATA" + std::to_string(i + 1), item->Values[i]);
      }
      answer(result, guidGroup);
    }
  } else if (name == "ZVS_ADD_RECV_USER" || name == "ZVS_DEL_RECV_USER") {
    const std::optional<TGUID> user = GUIDParam(cmd, "GUIDUser");
    TZVClientRecord* client = user ? registry.CommandRecord(guidFrom) : nullptr;
    if (client && name == "ZVS_ADD_RECV_USER") {
      client->Mask = kMaskAnySender;
      client->Receivers.Add(*user);
    } else if (client) {
      client->Receivers.Remove(*user);
      if (client->Receivers.Count() == 0) client->Mask = kMaskNothing;
    }
  } else if (name == "ZVS_ADD_RECV_USERS") {
    std::vector<TGUID> users;
    bool isMalformed = false;
    for (const TZVCmdParamItem& param : cmd.Params()) {
      if (!NumberAfter(param.Name(), "GUIDUser")) continue;
      const std::optional<TGUID> user = GUIDParam(cmd, param.Name());
      user ? users.push_back(*user) : void(isMalformed = true);
    }
    if (!isMalformed && !users.empty()) {
      TZVClientRecord* client = registry.CommandRecord(guidFrom);
      client->Mask = kMaskAnySender;
      for (const TGUID& user : users) client->Receivers.Add(user);
    }
  } else if (name == "ZVS_DEL_RECV_ALL") {
    TZVClientRecord* client = registry.CommandRecord(guidFrom);
    client->Mask = cmd.GetAsIntegerSafe("AllowAll", 0) != 0 ? kMaskAnySender : kMaskNothing;
    client->Receivers.Clear();
  } else if (name == "ZVS_ADD_SENDER_USER" || name == "ZVS_DEL_SENDER_USER") {
    if (const std::optional<TGUID> user = GUIDParam(cmd, "GUIDUser")) {
      TZVMediaServerGUIDItem* sender = registry.ListReceivers.Create(guidFrom);
      name == "ZVS_ADD_SENDER_USER" ? void(sender->GUIDs.Add(*user))
                                    : void(sender->GUIDs.Remove(*user));
    }
  } else if (name == "ZVS_RECV_CONNECT" || name == "ZVS_RECV_DISCONNECT") {
    TZVClientRecord* client = registry.CommandRecord(guidFrom);
    const std::vector<TGUID> senders = client->Receivers.Items();
    for (const TGUID& sender : senders) queue(cmd, guidFrom, sender, guidGroup);
    const bool isConnect = name == "ZVS_RECV_CONNECT";
    client->Connected = isConnect;
    // The requester learns of the senders that are already listening to it.
    for (const TGUID& sender : isConnect ? senders : std::vector<TGUID>{}) {
      const TZVClientRecord* other = registry.ListAllowedSenders.Find(sender);
      if (other && other->Connected && other->Receivers.Contains(guidFrom)) {
        queue(cmd, sender, guidFrom, guidGroup);
      }
    }
  } else if (name == "ZVS_SENDER_CONNECT" || name == "ZVS_SENDER_DISCONNECT") {
    TZVMediaServerGUIDItem* sender = registry.ListReceivers.Create(guidFrom);
    sender->Connected = name == "ZVS_SENDER_CONNECT";
    for (const TGUID& receiver : sender->GUIDs.Items()) queue(cmd, guidFrom, receiver, guidGroup);
  } else if (name == "ZVS_GROUP_JOIN") {
    const std::optional<TGUID> group = GUIDParam(cmd, "GUIDGroup");
    if (group && !IsNull(guidFrom)) {
      const bool onlyExisting = cmd.GetAsBooleanSafe("OnlyExistingGroup", false);
      const std::string password = cmd.GetAsStringSafe("Password");
      TZVClientRecord* client = registry.CommandRecord(guidFrom);
      bool isNew = false;
      TZVMediaServerGroupItem* item = onlyExisting ? registry.ListGroups.Find(*group)
                                                   : registry.ListGroups.GetGUID(*group, isNew);
      int error = 0;
      if (!client || !item) {
        error = 1;
        isConsumed = false;
      } else if (isNew) {
        std::vector<std::string> values;
        size_t size = 0;
        for (int i = 1; i <= kMaxGroupValues; ++i) {
          std::string value = cmd.GetAsStringSafe("USERDATA" + std::to_string(i));
          if (value.empty()) break;
          size += value.size();
          values.push_back(std::move(value));
        }
        // A group that would keep more user data than that is not made.
        if (size > kMostGroupValueBytes) {
          registry.ListGroups.FreeGUID(*group);
          error = 1;
        } else {
          item->Owner = guidFrom;
          if (!password.empty()) item->Password = TZVPasswordHash::Make(password);
          item->Values = std::move(values);
        }
      } else if (item->Password && !item->Password->Matches(password)) {
        error = 2;
        isPasswordWrong = true;
      }
      if (error == 0) {
        client->Permanent = cmd.GetAsBooleanSafe("Permanent", false);
        // A full group takes no further member, and so keeps no lasting record of it either.
        if (item->GUIDs.Add(guidFrom) || item->GUIDs.Contains(guidFrom)) client->Groups.Add(*group);
        item->Connected = item->GUIDs.Count() > 0;
        const TZVCmd forwarded = WithoutPassword(cmd);
        for (const TGUID& member : item->GUIDs.Items()) {
          queue(forwarded, guidFrom, member, *group);
        }
      }
      TZVCmd result("ZVS_RESULT_GROUP_JOIN");
      result.AddString("GUIDGroup", cmd.GetAsStringSafe("GUIDGroup"));
      result.AddBoolean("Access", error == 0);
      if (error != 0) result.AddInteger("Error", error);
      answer(result, *group);
    }
  } else if (name == "ZVS_GROUP_LEAVE") {
    const std::optional<TGUID> group = GUIDParam(cmd, "GUIDGroup");
    TZVMediaServerGroupItem* item = group ? registry.ListGroups.Find(*group) : nullptr;
    TZVClientRecord* client = registry.ListAllowedSenders.Find(guidFrom);
    // Only a member leaves; nobody else learns of the attempt.
    if (item && client && item->GUIDs.Contains(guidFrom)) {
      for (const TGUID& member : item->GUIDs.Items()) queue(cmd, guidFrom, member, *group);
      item->GUIDs.Remove(guidFrom);
      client->Groups.Remove(*group);
      item->Connected = item->GUIDs.Count() > 0;
    }
  } else {
    lock.unlock();
    return HandleOptionCommand(cmd, guidFrom, guidGroup);
  }
  lock.unlock();
  // Only this client's reading thread waits.
  if (isPasswordWrong)
    std::this_thread::sleep_for(std::chrono::milliseconds(kWrongPasswordPauseMs));
  Deliver(sends);
  return isConsumed;
}

bool TZVMediaServerCore::HandleOptionCommand(const TZVCmd& cmd, const TGUID& guidFrom,
                                             const TGUID& guidGroup) {
  const TZVCmdOptions options = CmdOptions();
  if (!options.Contains(zvcpUseSystemCmd)) return false;
  const std::string& name = cmd.Cmd();
  if (name == "ZVS_RESTART_SERVER" && options.Contains(zvcpCmdResetServer)) {
    RestartServer();
    SendCommandToGUID(TZVCmd("ZVS_RESULT_RESTART_SERVER"), guidFrom, guidFrom, guidGroup);
    return true;
  }
  struct TListing {
    TZVCmdOption Option;
    std::string_view Request;
    std::string_view Param;
    bool OnlineOnly;
    bool Groups;
  };
  static constexpr TListing kListings[] = {
      {zvcpCmdAllGroups, "ZVS_GET_ALL_GROUPS", "GUIDGroup", false, true},
      {zvcpCmdAllUsers, "ZVS_GET_ALL_USERS", "GUIDUser", false, false},
      {zvcpCmdAllOnline, "ZVS_GET_ALL_ONLINE", "GUIDUser", true, false}};
  const auto* listing = std::ranges::find(kListings, name, &TListing::Request);
  if (listing == std::end(kListings) || !options.Contains(listing->Option)) return false;

  TZVCmd result("ZVS_RESULT_" + name.substr(4));
  size_t count = 0;
  const auto list = [&](const TGUID& guid) {
    if (count == kMostListedGUIDs) return;
    result.AddString(std::string(listing->Param) + std::to_string(++count), GUIDToStringA(guid));
  };
  {
    const TLockGuard lock(FMutex);
    if (listing->Groups) {
      for (const auto& [guid, group] : FRegistry->ListGroups) list(guid);
    } else {
      for (const auto& [guid, client] : FRegistry->ListAllowedSenders) {
        if (!listing->OnlineOnly || client.Connected) list(guid);
      }
    }
  }
  result.AddInteger("GUIDCount", static_cast<int64_t>(count));
  SendCommandToGUID(result, guidFrom, guidFrom, guidGroup);
  return true;
}

// --- When a client's command relay ends

void TZVMediaServerCore::DisconnectGUIDGroup(const TGUID& guid) {
  TSends sends;
  std::vector<std::pair<TGUID, TZVCmd>> events;
  {
    const TLockGuard lock(FMutex);
    TZVClientRecord* client = FRegistry->ListAllowedSenders.Find(guid);
    if (!client) return;
    const TZVCmd cmd(client->Permanent ? "ZVS_GROUP_USER_OFFLINE" : "ZVS_GROUP_LEAVE");
    const std::vector<TGUID> groups = client->Groups.Items();
    for (const TGUID& groupGUID : groups) {
      TZVMediaServerGroupItem* group = FRegistry->ListGroups.Find(groupGUID);
      if (!group || !group->GUIDs.Contains(guid)) continue;
      if (!FFilterUserCmd) events.emplace_back(groupGUID, cmd);
      for (const TGUID& member : group->GUIDs.Items()) {
        TSend send = MakeCommandSend(cmd, guid, member, groupGUID);
        if (TZVClientRecord* other = FRegistry->ListAllowedSenders.Find(member)) {
          send.Relay = other->Relays[std::countr_zero(kDataCommand)];
        }
        if (send.Relay) sends.push_back(std::move(send));
      }
      if (!client->Permanent) {
        group->GUIDs.Remove(guid);
        client->Groups.Remove(groupGUID);
      }
      group->Connected = group->GUIDs.Count() > 0;
    }
  }
  for (auto& [group, cmd] : events) RaiseServerCmd(guid, "", GUIDToStringA(group), cmd);
  Deliver(sends);
}

void TZVMediaServerCore::DisconnectGUIDRecv(const TGUID& guid) {
  std::vector<TGUID> senders;
  {
    const TLockGuard lock(FMutex);
    TZVClientRecord* client = FRegistry->ListAllowedSenders.Find(guid);
    if (!client || !client->Connected) return;
    for (const TGUID& sender : client->Receivers.Items()) {
      const TZVClientRecord* other = FRegistry->ListAllowedSenders.Find(sender);
      if (other && other->Receivers.Contains(guid)) senders.push_back(sender);
    }
    client->Connected = false;
  }
  TZVCmd cmd("ZVS_RECV_DISCONNECT");
  for (const TGUID& sender : senders) {
    if (!FFilterUserCmd) RaiseServerCmd(guid, GUIDToStringA(sender), "", cmd);
    SendCommandToGUID(cmd, guid, sender, {});
  }
}

void TZVMediaServerCore::DisconnectGUIDSender(const TGUID& guid) {
  std::vector<TGUID> receivers;
  {
    const TLockGuard lock(FMutex);
    TZVMediaServerGUIDItem* sender = FRegistry->ListReceivers.Find(guid);
    if (!sender || !sender->Connected) return;
    receivers = sender->GUIDs.Items();
    sender->Connected = false;
  }
  TZVCmd cmd("ZVS_SENDER_DISCONNECT");
  if (!FFilterUserCmd) RaiseServerCmd(guid, "", "", cmd);
  for (const TGUID& receiver : receivers) SendCommandToGUID(cmd, guid, receiver, {});
}

}  // namespace vidpack
