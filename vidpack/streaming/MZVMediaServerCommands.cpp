#include <vidpack/foundation/MZVWire.h>
#include <vidpack/platform/internal/Hash.h>
#include <vidpack/streaming/internal/MZVMediaServerCore.h>

#include <charconv>
#include <cstring>

namespace vidpack {
namespace {

// The asker of a wrong group password waits this long for its answer.
constexpr int64_t kWrongPasswordPauseMs = 100;
// Each wrong password from an address, or for a group, doubles the time before the next from it,
// or for it, is checked; after this many, none is checked for a while. A try before its time is
// refused unchecked, and counts as wrong.
constexpr int kLockoutAfter = 8;
constexpr int64_t kLockoutMs = 300000;
// Failures are forgotten this long after the last.
constexpr int64_t kForgetFailuresMs = 600000;
constexpr size_t kMostFailedAddresses = 4096;
// The GUIDs that one connection may act as.
constexpr size_t kMostClaimsPerConnection = 8;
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

// Nothing for an empty or malformed one.
std::optional<TGUID> GUIDOf(const TZVCmdParamItem& param) {
  try {
    const TGUID guid = StringToGUIDA(param.AsString());
    if (!IsNull(guid)) return guid;
  } catch (const EConvertError&) {
  }
  return std::nullopt;
}

// Nothing for a missing, empty or malformed one.
std::optional<TGUID> GUIDParam(const TZVCmd& cmd, std::string_view name) {
  const TZVCmdParamItem* param = cmd.ParamByName(name);
  return param ? GUIDOf(*param) : std::nullopt;
}

int64_t PauseAfter(int failures) {
  return failures >= kLockoutAfter ? kLockoutMs : kWrongPasswordPauseMs << (failures - 1);
}

void NoteFailure(TZVPasswordFailures& failures, int64_t now) {
  if (now - failures.Last > kForgetFailuresMs) failures.Count = 0;
  failures.Last = now;
  ++failures.Count;
  failures.NextTry = now + PauseAfter(failures.Count);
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

size_t TGUIDHash::operator()(const TGUID& guid) const {
  static const std::array<uint64_t, 2> key = [] {
    const TGUID random = CreateGUID();
    std::array<uint64_t, 2> words{};
    std::memcpy(words.data(), random.Bytes.data(), sizeof words);
    return words;
  }();
  uint64_t low = 0;
  uint64_t high = 0;
  std::memcpy(&low, guid.Bytes.data(), sizeof low);
  std::memcpy(&high, guid.Bytes.data() + sizeof low, sizeof high);
  const unsigned __int128 product =
      static_cast<unsigned __int128>(low ^ key[0]) * (high ^ key[1] ^ 0x9E3779B97F4A7C15ULL);
  return static_cast<size_t>(product) ^ static_cast<size_t>(product >> 64);
}

std::vector<TGUID> TZVGUIDList::Items() const {
  std::vector<TGUID> items;
  items.reserve(FCount);
  ForEach([&](const TGUID& guid) {
    items.push_back(guid);
    return true;
  });
  return items;
}

bool TZVGUIDList::Contains(const TGUID& guid) const {
  if (!FIndex.empty()) return FIndex.contains(guid);
  return !IsNull(guid) && std::ranges::find(FItems, guid) != FItems.end();
}

bool TZVGUIDList::Add(const TGUID& guid) {
  if (IsNull(guid) || FCount >= kMaxCount || Contains(guid)) return false;
  FItems.push_back(guid);
  ++FCount;
  if (!FIndex.empty()) {
    FIndex.emplace(guid, static_cast<uint32_t>(FItems.size() - 1));
  } else if (FItems.size() >= kHashedFrom) {
    Pack();
  }
  return true;
}

bool TZVGUIDList::Remove(const TGUID& guid) {
  if (FIndex.empty()) {
    const auto found = IsNull(guid) ? FItems.end() : std::ranges::find(FItems, guid);
    if (found == FItems.end()) return false;
    FItems.erase(found);
    --FCount;
    return true;
  }
  const auto found = FIndex.find(guid);
  if (found == FIndex.end()) return false;
  FItems[found->second] = {};
  FIndex.erase(found);
  --FCount;
  // Packed when half is gaps, so that removing costs the same on average.
  if (FItems.size() - FCount > FCount) Pack();
  return true;
}

void TZVGUIDList::Clear() {
  FItems.clear();
  FIndex.clear();
  FCount = 0;
}

void TZVGUIDList::Pack() {
  std::erase_if(FItems, [](const TGUID& guid) { return IsNull(guid); });
  FIndex.clear();
  if (FItems.size() < kHashedFrom / 2) return;
  FIndex.reserve(FItems.size());
  for (size_t at = 0; at < FItems.size(); ++at)
    FIndex.emplace(FItems[at], static_cast<uint32_t>(at));
}

void TZVMediaServerCore::RaiseServerCmd(const TGUID& from, const std::string& to,
                                        const std::string& group, TZVCmd& cmd) {
  if (!Server.OnServerCmd) return;
  Server.OnServerCmd(&Server, IsNull(from) ? "" : GUIDToStringA(from), to, group, cmd);
}

bool TZVDueAnswers::Add(int64_t dueAt, TZVServerSend send) {
  const TLockGuard lock(FMutex);
  if (FAnswers.size() >= kMost) return false;
  const bool isFirst = FAnswers.empty() || dueAt < FAnswers.begin()->first;
  FAnswers.emplace(dueAt, std::move(send));
  if (isFirst && FWaker) FWaker();
  return true;
}

std::vector<TZVServerSend> TZVDueAnswers::TakeDue(int64_t now) {
  std::vector<TZVServerSend> due;
  const TLockGuard lock(FMutex);
  while (!FAnswers.empty() && FAnswers.begin()->first <= now) {
    due.push_back(std::move(FAnswers.begin()->second));
    FAnswers.erase(FAnswers.begin());
  }
  return due;
}

int64_t TZVDueAnswers::NextDue() const {
  const TLockGuard lock(FMutex);
  return FAnswers.empty() ? INT64_MAX : FAnswers.begin()->first;
}

void TZVDueAnswers::SetWaker(std::function<void()> waker) {
  const TLockGuard lock(FMutex);
  FWaker = std::move(waker);
}

void TZVDueAnswers::Clear() {
  std::multimap<int64_t, TZVServerSend> answers;
  const TLockGuard lock(FMutex);
  answers.swap(FAnswers);
}

bool TZVMediaServerCore::IsPasswordLocked(const TGUID& group, uint32_t host) {
  const int64_t now = TickCount();
  TRegistry& registry = *FRegistry;
  const auto isWaiting = [&](const TZVPasswordFailures& failures) {
    return now < failures.NextTry && now - failures.Last <= kForgetFailuresMs;
  };
  if (const auto found = registry.GroupFailures.find(group);
      found != registry.GroupFailures.end() && isWaiting(found->second)) {
    return true;
  }
  auto& addresses = registry.AddressFailures;
  if (const auto found = addresses.find(host); found != addresses.end()) {
    return isWaiting(found->second);
  }
  if (addresses.size() >= kMostFailedAddresses) {
    std::erase_if(addresses,
                  [&](const auto& entry) { return now - entry.second.Last > kForgetFailuresMs; });
  }
  // While that many addresses are failing, a new one is not heard either.
  return addresses.size() >= kMostFailedAddresses;
}

void TZVMediaServerCore::NotePassword(const TGUID& group, uint32_t host, bool isRight) {
  TRegistry& registry = *FRegistry;
  if (isRight) {
    registry.GroupFailures.erase(group);
    registry.AddressFailures.erase(host);
    return;
  }
  const int64_t now = TickCount();
  NoteFailure(registry.GroupFailures[group], now);
  NoteFailure(registry.AddressFailures[host], now);
}

bool TZVMediaServerCore::MayActAs(TZVConnection& connection, const TGUID& guid) {
  if (IsNull(guid) || std::ranges::find(connection.Claimed, guid) != connection.Claimed.end()) {
    return true;
  }
  auto& claims = FRegistry->Claims;
  const auto found = claims.find(guid);
  if (found != claims.end() && found->second.Host != connection.PeerHost) return false;
  // A datagram claims nothing: it has no connection whose end would give the GUID back.
  if (connection.Protocol != zvpTCP || connection.Claimed.size() >= kMostClaimsPerConnection) {
    return true;
  }
  TZVClaim& claim = found != claims.end() ? found->second : claims[guid];
  claim.Host = connection.PeerHost;
  ++claim.Connections;
  connection.Claimed.push_back(guid);
  return true;
}

void TZVMediaServerCore::ReleaseClaims(TZVConnection& connection) {
  if (connection.Claimed.empty()) return;
  const TLockGuard lock(FMutex);
  auto& claims = FRegistry->Claims;
  for (const TGUID& guid : std::exchange(connection.Claimed, {})) {
    const auto found = claims.find(guid);
    if (found != claims.end() && --found->second.Connections <= 0) claims.erase(found);
  }
}

bool TZVMediaServerCore::CheckSysCmd(const TZVPacket& packet, uint32_t host,
                                     std::optional<TBytes>& rest) {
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
      if (HandleServerCommand(*cmd, header.GUIDFrom, header.GUIDTo, header.GUIDGroup, host)) {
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
                                             const TGUID& guidTo, const TGUID& guidGroup,
                                             uint32_t host) {
  RaiseServerCmd(guidFrom, GUIDToStringA(guidTo), GUIDToStringA(guidGroup), cmd);
  const std::string name = cmd.Cmd();
  if (name.starts_with("ZVSU_")) return false;

  constexpr size_t kCommandSlot = std::countr_zero(kDataCommand);
  TSends sends;
  std::optional<TSend> late;  // the answer that waits out the asker's pause
  TUniqueLock lock(FMutex);
  TRegistry& registry = *FRegistry;
  registry.SweepCommandRecords();
  // An answer or a forward, sent once the lock is released; made only for a client that polls
  // for commands.
  const auto queue = [&](const TZVCmd& what, const TGUID& from, const TGUID& to, const TGUID& group)
                         VIDPACK_REQUIRES(FMutex) {
                           const TZVClientRecord* client = FRegistry->ListAllowedSenders.Find(to);
                           if (!client || !client->Relays[kCommandSlot]) return;
                           TSend send = MakeCommandSend(what, from, to, group);
                           send.Relay = client->Relays[kCommandSlot];
                           sends.push_back(std::move(send));
                         };
  // To each of a list that polls for commands: a group of thousands forwards each join.
  const auto forward = [&](const TZVCmd& what, const TZVGUIDList& list, const TGUID& from,
                           const TGUID& group) VIDPACK_REQUIRES(FMutex) {
    // The walk runs under the lock.
    registry.ForEachServed(list, kCommandSlot,
                           [&](const TGUID& to)
                               VIDPACK_NO_THREAD_SAFETY_ANALYSIS { queue(what, from, to, group); });
  };
  const auto answer = [&](const TZVCmd& what, const TGUID& group)
                          VIDPACK_REQUIRES(FMutex) { queue(what, guidFrom, guidFrom, group); };
  // A group with a password shows its members and information to its members only.
  const auto shownGroup = [&](const TZVCmd& request)
                              VIDPACK_REQUIRES(FMutex) -> TZVMediaServerGroupItem* {
    const std::optional<TGUID> group = GUIDParam(request, "GUIDGroup");
    TZVMediaServerGroupItem* item = group ? registry.ListGroups.Find(*group) : nullptr;
    return item && (!item->Password || item->GUIDs.Contains(guidFrom)) ? item : nullptr;
  };
  bool isConsumed = true;

  if (name == "ZVS_LIST_USER_GROUP" || name == "ZVS_LIST_USER_GROUP_ONLINE") {
    const bool onlineOnly = name.ends_with("_ONLINE");
    TZVCmd result("ZVS_RESULT_LIST_USER_GROUP");
    result.AddString("GUIDGroup", cmd.GetAsStringSafe("GUIDGroup"));
    int count = 0;
    if (const TZVMediaServerGroupItem* item = shownGroup(cmd)) {
      int position = 0;
      item->GUIDs.ForEach([&](const TGUID& member) VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
        ++position;
        if (onlineOnly && !registry.ListAllowedSenders.Find(member)) return true;
        result.AddString("GUID" + std::to_string(position), GUIDToStringA(member));
        return std::cmp_less(++count, kMostListedMembers);
      });
    }
    result.AddInteger("USER_COUNT", count);
    answer(result, guidGroup);
  } else if (name == "ZVS_GET_GROUP_INFO") {
    if (const TZVMediaServerGroupItem* item = shownGroup(cmd)) {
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
      const std::optional<TGUID> user = GUIDOf(param);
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
    forward(cmd, client->Receivers, guidFrom, guidGroup);
    const bool isConnect = name == "ZVS_RECV_CONNECT";
    client->Connected = isConnect;
    // The requester learns of the senders that are already listening to it; only those that
    // have a record can be.
    if (isConnect && client->Relays[kCommandSlot]) {
      registry.ForEachRecorded(client->Receivers,
                               [&](const TGUID& sender, const TZVClientRecord& other)
                                   VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
                                     if (other.Connected && other.Receivers.Contains(guidFrom)) {
                                       queue(cmd, sender, guidFrom, guidGroup);
                                     }
                                   });
    }
  } else if (name == "ZVS_SENDER_CONNECT" || name == "ZVS_SENDER_DISCONNECT") {
    TZVMediaServerGUIDItem* sender = registry.ListReceivers.Create(guidFrom);
    sender->Connected = name == "ZVS_SENDER_CONNECT";
    forward(cmd, sender->GUIDs, guidFrom, guidGroup);
  } else if (name == "ZVS_GROUP_JOIN") {
    const std::optional<TGUID> group = GUIDParam(cmd, "GUIDGroup");
    if (group && !IsNull(guidFrom)) {
      const bool onlyExisting = cmd.GetAsBooleanSafe("OnlyExistingGroup", false);
      const std::string password = cmd.GetAsStringSafe("Password");
      TZVClientRecord* client = registry.CommandRecord(guidFrom);
      bool isNew = false;
      TZVMediaServerGroupItem* item = onlyExisting ? registry.ListGroups.Find(*group)
                                                   : registry.ListGroups.GetGUID(*group, isNew);
      const bool isMember = item && item->GUIDs.Contains(guidFrom);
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
          item = nullptr;
          error = 1;
        } else {
          item->Owner = guidFrom;
          if (!password.empty()) item->Password = TZVPasswordHash::Make(password);
          item->Values = std::move(values);
        }
      } else if (item->Password) {
        // A try before its time counts as a wrong one.
        const bool isRight = !IsPasswordLocked(*group, host) && item->Password->Matches(password);
        NotePassword(*group, host, isRight);
        if (!isRight) error = 2;
      }
      // A full group takes nobody more.
      if (error == 0 && !isMember && item->GUIDs.Count() >= TZVGUIDList::kMaxCount) error = 1;
      if (error == 0) {
        client->Permanent = cmd.GetAsBooleanSafe("Permanent", false);
        item->GUIDs.Add(guidFrom);
        client->Groups.Add(*group);
        item->Connected = item->GUIDs.Count() > 0;
        forward(WithoutPassword(cmd), item->GUIDs, guidFrom, *group);
      }
      TZVCmd result("ZVS_RESULT_GROUP_JOIN");
      result.AddString("GUIDGroup", cmd.GetAsStringSafe("GUIDGroup"));
      result.AddBoolean("Access", error == 0);
      if (error != 0) result.AddInteger("Error", error);
      answer(result, *group);
      if (error == 2 && !sends.empty()) {
        late = std::move(sends.back());
        sends.pop_back();
      }
    }
  } else if (name == "ZVS_GROUP_LEAVE") {
    const std::optional<TGUID> group = GUIDParam(cmd, "GUIDGroup");
    TZVMediaServerGroupItem* item = group ? registry.ListGroups.Find(*group) : nullptr;
    TZVClientRecord* client = registry.ListAllowedSenders.Find(guidFrom);
    // Only a member leaves; nobody else learns of the attempt.
    if (item && client && item->GUIDs.Contains(guidFrom)) {
      forward(cmd, item->GUIDs, guidFrom, *group);
      item->GUIDs.Remove(guidFrom);
      client->Groups.Remove(*group);
      item->Connected = item->GUIDs.Count() > 0;
    }
  } else {
    lock.unlock();
    return HandleOptionCommand(cmd, guidFrom, guidGroup);
  }
  lock.unlock();
  // Only the asker waits, and nobody's thread with it.
  if (late) FDue.Add(TickCount() + kWrongPasswordPauseMs, std::move(*late));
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
    constexpr size_t kCommandSlot = std::countr_zero(kDataCommand);
    const std::vector<TGUID> groups = client->Groups.Items();
    for (const TGUID& groupGUID : groups) {
      TZVMediaServerGroupItem* group = FRegistry->ListGroups.Find(groupGUID);
      if (!group || !group->GUIDs.Contains(guid)) continue;
      if (!FFilterUserCmd) events.emplace_back(groupGUID, cmd);
      FRegistry->ForEachServed(
          group->GUIDs, kCommandSlot, [&](const TGUID& member) VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
            const TZVClientRecord* other = FRegistry->ListAllowedSenders.Find(member);
            if (!other || !other->Relays[kCommandSlot]) return;
            TSend send = MakeCommandSend(cmd, guid, member, groupGUID);
            send.Relay = other->Relays[kCommandSlot];
            sends.push_back(std::move(send));
          });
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
    FRegistry->ForEachRecorded(client->Receivers,
                               [&](const TGUID& sender, const TZVClientRecord& other) {
                                 if (other.Receivers.Contains(guid)) senders.push_back(sender);
                               });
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
    FRegistry->ForEachServed(sender->GUIDs, std::countr_zero(kDataCommand),
                             [&](const TGUID& receiver) { receivers.push_back(receiver); });
    sender->Connected = false;
  }
  TZVCmd cmd("ZVS_SENDER_DISCONNECT");
  if (!FFilterUserCmd) RaiseServerCmd(guid, "", "", cmd);
  for (const TGUID& receiver : receivers) SendCommandToGUID(cmd, guid, receiver, {});
}

}  // namespace vidpack
