// What the makers' requests share: the RTSP address, the wireless network they send and what a
// scan found, the picture settings' ranges, and the accounts.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCamMakers.h>
#include <vidpack/platform/internal/ScopeExit.h>

namespace vidpack {

std::string RTSPURL(const TZVCamera& camera, std::string_view path) {
  return "rtsp://" + GetRTSPUserInfo(camera) + camera.CameraHost() + GetRTSPPortText(camera) +
         std::string(path);
}

const TZVCamPropertyRequest* FindPropertyRequest(std::span<const TZVCamPropertyRequest> requests,
                                                 TZVCamProperty property) {
  const auto found = std::ranges::find(requests, property, &TZVCamPropertyRequest::Property);
  return found == requests.end() ? nullptr : &*found;
}

bool FindColorRange(const TZVCamMaker& maker, TZVColorControlProperty property, int& minValue,
                    int& maxValue, int& defValue, int& step) {
  if (maker.ColorRanges.empty()) return false;
  step = 1;
  minValue = maxValue = defValue = 0;
  const auto found = std::ranges::find(maker.ColorRanges, property, &TZVColorRange::Property);
  if (found == maker.ColorRanges.end()) return false;
  minValue = found->Min;
  maxValue = found->Max;
  defValue = found->Default;
  return true;
}

std::optional<TZVSentNetwork> NetworkToSend(TZVCamera& camera) {
  const TZVWirelessLan& wireless = camera.Parameters().WirelessLan();
  const std::vector<TZVWirelessNetworkData> networks = wireless.NetworkData();
  const int current = wireless.CurrentConnectionIndex();
  if (current < 0 || current >= static_cast<int>(networks.size())) return std::nullopt;
  if (!wireless.IsUsed()) return TZVSentNetwork{false, {}};
  return TZVSentNetwork{true, networks[static_cast<size_t>(current)]};
}

std::string WPAKey(const TZVWirelessNetworkData& network) {
  return network.Encryption > zvetWEP ? PercentEncode(network.ShareKey) : std::string();
}

std::string WEPParams(const TZVWirelessNetworkData& network, const TZVWEPNames& names) {
  static const TZVWirelessNetworkData kNoWEP;
  const TZVWirelessNetworkData& wep = network.Encryption == zvetWEP ? network : kNoWEP;
  std::string keys;
  std::string lengths;
  for (int i = 0; i < TZVWirelessNetworkData::kWEPKeys; ++i) {
    const std::string n = std::to_string(i + 1);
    const TZVWEPKeyData& key = wep.Keys[static_cast<size_t>(i)];
    keys += "&key" + n + "=" + PercentEncode(key.Key);
    lengths += "&key" + n + std::string(names.LengthSuffix) + "=" + names.Length(key);
  }
  return std::string(names.Authentication) + std::to_string(wep.Authentication) +
         std::string(names.KeyFormat) + std::to_string(wep.KeyFormat) +
         std::string(names.DefaultKey) + std::to_string(CameraDefaultKey(wep.DefaultTXKey)) + keys +
         lengths;
}

void ReplaceUsers(TZVCamera& camera, const std::function<int(TZVCamUserCollection& users)>& fill) {
  const TCommandLockScope lock(camera);
  TZVCamUserCollection& users = camera.Users();
  users.BeginUpdate();
  const TScopeExit endUpdate([&] { users.EndUpdate(); });
  users.Clear();
  camera.DoSetMaxUsers(fill(users));
}

namespace {
constexpr std::array<TZVUserAccess, 3> kFoscamPrivileges{uaVisitor, uaOperator, uaAdmin};
}  // namespace

int FoscamPrivilegeOf(TZVUserAccess access) {
  const auto found = std::ranges::find(kFoscamPrivileges, access);
  return found == kFoscamPrivileges.end() ? 0 : static_cast<int>(found - kFoscamPrivileges.begin());
}

TZVUserAccess FoscamAccessOf(int64_t privilege, TZVUserAccess fallback) {
  return privilege >= 0 && privilege < static_cast<int64_t>(kFoscamPrivileges.size())
             ? kFoscamPrivileges[static_cast<size_t>(privilege)]
             : fallback;
}

bool ChangeAccount(TZVCamera& camera, TZVCollectionItemOperation operation, int index,
                   const TZVAccountRequests& requests) {
  const TZVCamUser& user = camera.Users()[index];
  switch (operation) {
    case zvcioAdd:
      return requests.Add(camera, user);
    case zvcioDelete:
      return requests.Remove(camera, user.UserName());
    case zvcioModify:
      return requests.Modify(camera, user);
  }
  return false;
}

bool ReplaceAccount(TZVCamera& camera, const TZVCamUser& user, const TZVAccountRequests& requests) {
  if (user.Password().empty()) return false;
  // Under a new name the account is added first, so that a refusal leaves the old one in place.
  // Under the same name the camera takes no second account, so the old one has to go first.
  if (user.UserName() != user.OldUserName()) {
    return requests.Add(camera, user) && requests.Remove(camera, user.OldUserName());
  }
  return requests.Remove(camera, user.OldUserName()) && requests.Add(camera, user);
}

void StoreScanResults(TZVCamera& camera, std::vector<TZVWirelessNetworkData> networks) {
  const TCommandLockScope lock(camera);
  TZVWirelessLan& wireless = camera.Parameters().WirelessLan();
  const bool any = !networks.empty();
  wireless.DoSetNetworks(std::move(networks), any ? 0 : -1);
  if (any) wireless.Store(TZVWirelessLan::kIsUsed, true);
}

}  // namespace vidpack
