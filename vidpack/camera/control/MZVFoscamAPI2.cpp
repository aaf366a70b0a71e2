// The second Foscam generation: one CGI entry that takes the command in "cmd", and XML answers
// under CGI_Result whose "result" element is 0 when the camera did what it was asked.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCamMakers.h>
#include <vidpack/platform/ScopeExit.h>

#include <cmath>

namespace vidpack {

namespace {

constexpr std::string_view kResultRoot = "<CGI_Result>";

// By TZVCamMovementEx.
constexpr std::array<std::string_view, zvdDownRight + 1> kMoveCommands{"ptzReset",
                                                                       "",
                                                                       "",
                                                                       "ptzMoveLeft",
                                                                       "ptzMoveUp",
                                                                       "ptzMoveRight",
                                                                       "ptzMoveDown",
                                                                       "ptzMoveUpLeft",
                                                                       "ptzMoveUpRight",
                                                                       "ptzMoveDownLeft",
                                                                       "ptzMoveDownRight"};

// By TZVVideoResolution.
constexpr std::array<std::string_view, zv1900_1280 + 1> kResolutionCodes{"",   "2",   "8",  "32",
                                                                         "64", "128", "256"};

struct TColorCommand {
  TZVCamProperty Property;
  std::string_view Command;
  std::string_view Parameter;  // "constrast" is how the camera spells it
};
constexpr std::array<TColorCommand, 7> kPropertyCommands{{
    {zvcp_dmAlias, "setDevName", "&devName="},
    {zvcp_dmUPnPtoMapPort, "setUPnPConfig", "&isEnable="},
    {zvcp_Brightness, "setBrightness", "&brightness="},
    {zvcp_Contrast, "setContrast", "&constrast="},
    {zvcp_Hue, "setHue", "&hue="},
    {zvcp_Saturation, "setSaturation", "&saturation="},
    {zvcp_Sharpness, "setSharpness", "&sharpness="},
}};

// The camera's power frequency numbers, by TZVVideoMode.
constexpr std::array<int, vmOutdoor + 1> kPowerFrequencies{1, 0, 2};

std::string Flag(bool value) { return value ? "1" : "0"; }

int PrivilegeOf(TZVUserAccess access) {
  if (access == uaOperator) return 1;
  if (access == uaAdmin) return 2;
  return 0;
}

}  // namespace

std::string FoscamVer2CGI(const TZVCamera& camera, std::string_view command,
                          const std::string& extraParams) {
  if (command.empty()) return {};
  std::string login;
  if (!camera.UserName().empty()) {
    login =
        "&usr=" + PercentEncode(camera.UserName()) + "&pwd=" + PercentEncode(camera.UserPassword());
  }
  return "http://" + GetHTTPHost(camera.CameraHost(), camera.CameraPort()) +
         "/cgi-bin/CGIProxy.fcgi?cmd=" + std::string(command) + extraParams + login;
}

bool IsFoscamVer2Answer(const std::string& reply) {
  if (reply.find(kResultRoot) == std::string::npos) return false;
  return !XML_HasValue(reply, "result") || XML_GetValueInt(reply, "result", -1) == 0;
}

namespace {

std::string Ask(TZVCamera& camera, std::string_view command, const std::string& params = "") {
  const std::string reply = camera.ExecuteStr(FoscamVer2CGI(camera, command, params));
  return IsFoscamVer2Answer(reply) ? reply : std::string();
}

bool Send(TZVCamera& camera, std::string_view command, const std::string& params = "") {
  return !Ask(camera, command, params).empty();
}

std::string ChannelName(const TZVCamera& camera) {
  return camera.VideoFormat() != zvvfMJPEG && camera.CameraChannel() == 1 ? "Main" : "Sub";
}

std::string StreamType(TZVCamera& camera, const std::string& channel) {
  const std::string reply = Ask(camera, "get" + channel + "VideoStreamType");
  return XML_HasValue(reply, "streamType") ? XML_GetValue(reply, "streamType") : "0";
}

std::string StreamParams(const TZVCamera& camera, const std::string& streamType,
                         std::string_view resolution, int bitrate) {
  return "&streamType=" + PercentEncode(streamType) + "&resolution=" + std::string(resolution) +
         "&bitRate=" + std::to_string(bitrate) + "&frameRate=" +
         std::to_string(std::max(1, static_cast<int>(std::lround(camera.FramePerSec())))) +
         "&GOP=30&isVBR=0";
}

TZVCamProperties AvailableProperties(TZVCamPropertyGroup group) {
  switch (group) {
    case zvcpNone:
      return {zvcp_Switch, zvcp_Bitrate, zvcp_FrameRate, zvcp_SubVideoFormat, zvcp_Parameters};
    case zvcpImageSettings:
      return {zvcp_FlipHorizontally, zvcp_FlipVertically, zvcp_VideoResolution, zvcp_Brightness,
              zvcp_Contrast,         zvcp_Saturation,     zvcp_Sharpness};
    case zvcpUsers:
      return {zvcp_Users};
    case zvcpNetwork:
      return TZVCamProperties::Range(zvcp_Network, zvcp_netHttpPort);
    case zvcpParameters:
      return TZVCamProperties::Range(zvcp_dmID, zvcp_dmUPnPtoMapPort);
    default:
      return {};
  }
}

TZVCamMethods AvailableMethods(TZVCamPropertyGroup group) {
  switch (group) {
    case zvcpNone:
      return {zvcm_Move, zvcm_LedOn, zvcm_LedOff};
    case zvcpParameters:
      return {zvcm_dmUpgradeDeviceFirmware, zvcm_dmBackup, zvcm_dmRestoreFactorySettings,
              zvcm_dmRebootDevice, zvcm_dmLog};
    case zvcpImageSettings:
      return {zvcm_Flip, zvcm_ResetImageSettings};
    default:
      return {};
  }
}

// Mirroring first, then the flip; both as one command, so that the lock cannot drop the second.
bool SetFlip(TZVCamera& camera, const std::string& flipText) {
  const std::optional<int> flip = ParseInt(Trim(flipText));
  if (!flip) throw EConvertError("'" + flipText + "' is not a valid integer value");
  const std::string mirror =
      FoscamVer2CGI(camera, "mirrorVideo", "&isMirror=" + Flag((*flip & 2) != 0));
  const std::string flipURL =
      FoscamVer2CGI(camera, "flipVideo", "&isFlip=" + Flag((*flip & 1) != 0));
  return camera.MultiExecute2(
      mirror, flipURL, zvcmdFlipHorizontallyFlipVertically,
      [&camera](TZVCamCommandThread& thread) { camera.ThreadDoneVideoPropertyFor(thread); });
}

bool CallMethod(TZVCamera& camera, TZVCamMethod method, const std::string& param1,
                std::string& result) {
  result.clear();
  switch (method) {
    case zvcm_wlScan:
      return Send(camera, "refreshWifiList");
    case zvcm_dmUpgradeDeviceFirmware:
      return Send(camera, "fwUpgrade", "&file=" + PercentEncode(param1));
    case zvcm_dmBackup: {
      TBytes backup;
      return camera.GetFileHTTP(FoscamVer2CGI(camera, "exportConfig", ""), camera.UserName(),
                                camera.UserPassword(), &backup, param1, !param1.empty());
    }
    case zvcm_dmRestoreFactorySettings:
      return camera.ExecuteURL(FoscamVer2CGI(camera, "restoreToFactorySetting", ""));
    case zvcm_dmRebootDevice:
      return camera.ExecuteURL(FoscamVer2CGI(camera, "rebootSystem", ""));
    case zvcm_dmLog:
      result = Ask(camera, "getLog", "&offset=0&count=20");
      return !result.empty();
    case zvcm_LedOn:
      return Send(camera, "openInfraLed");
    case zvcm_LedOff:
      return Send(camera, "closeInfraLed");
    case zvcm_ResetImageSettings:
      return Send(camera, "resetImageSetting");
    case zvcm_Flip:
      return SetFlip(camera, param1);
    default:
      return false;
  }
}

std::string SetPropURL(TZVCamera& camera, TZVCamProperty property, const std::string& value) {
  if (property == zvcp_VideoResolution || property == zvcp_Bitrate) {
    const std::optional<int> number = ParseInt(Trim(value));
    if (!number) throw EConvertError("'" + value + "' is not a valid integer value");
    std::string_view resolution = kResolutionCodes.at(camera.VideoResolution());
    int bitrate = camera.Parameters().Decoder().Bitrate();
    if (property == zvcp_VideoResolution) {
      if (*number <= zvDefault || *number > zv1900_1280) return {};
      resolution = kResolutionCodes[static_cast<size_t>(*number)];
    } else {
      bitrate = *number;
    }
    const std::string streamType = StreamType(camera, ChannelName(camera));
    return FoscamVer2CGI(camera, "setVideoStreamParam",
                         StreamParams(camera, streamType, resolution, bitrate));
  }
  if (property == zvcp_VideoMode) {
    const std::optional<int> mode = ParseInt(Trim(value));
    if (!mode) throw EConvertError("'" + value + "' is not a valid integer value");
    const int frequency = *mode >= vm50HZ && *mode <= vmOutdoor ? kPowerFrequencies[*mode] : -1;
    return FoscamVer2CGI(camera, "setPwrFreq", "&freq=" + std::to_string(frequency));
  }
  const auto found = std::ranges::find(kPropertyCommands, property, &TColorCommand::Property);
  if (found == kPropertyCommands.end()) return {};
  return FoscamVer2CGI(camera, found->Command,
                       std::string(found->Parameter) + PercentEncode(value));
}

std::string GetMJpegURL(TZVCamera& camera) {
  const std::string streamType = StreamType(camera, "Sub");
  camera.MultiExecuteVideoProperty(
      FoscamVer2CGI(camera, "setVideoStreamParam",
                    StreamParams(camera, streamType, kResolutionCodes.at(camera.VideoResolution()),
                                 camera.Parameters().Decoder().Bitrate())),
      zvcmdVideoResolution);
  camera.ExecuteStr(FoscamVer2CGI(camera, "setSubStreamFormat", "&format=1"), true);
  const std::string url = FoscamVer2CGI(camera, "GetMJStream", "");
  if (camera.ExecuteStr(url, true, 100).starts_with(kResultRoot)) {
    return FoscamVer2CGI(camera, "snapPicture2", "");
  }
  return url;
}

std::string GetH264URL(TZVCamera& camera) {
  const bool main = camera.CameraChannel() == 1;
  const std::string streamType = StreamType(camera, main ? "Main" : "Sub");
  camera.MultiExecuteVideoProperty(
      FoscamVer2CGI(camera, "setVideoStreamParam",
                    StreamParams(camera, streamType, kResolutionCodes.at(camera.VideoResolution()),
                                 camera.Parameters().Decoder().Bitrate())),
      zvcmdVideoResolution);
  // The stream settings above may still hold the lock in the no-wait mode.
  if (!main) camera.ExecuteStr(FoscamVer2CGI(camera, "setSubStreamFormat", "&format=0"), true);
  return "rtsp://" + GetRTSPUserInfo(camera) + camera.CameraHost() + GetRTSPPortText(camera) +
         (main ? "/videoMain" : "/videoSub");
}

bool ColorRange(TZVColorControlProperty property, int& minValue, int& maxValue, int& defValue,
                int& step) {
  step = 1;
  minValue = 0;
  const bool known = property >= zvccpBrightness && property <= zvccpSharpness;
  maxValue = known ? 100 : 0;
  defValue = known ? 50 : 0;
  return known;
}

void GetMoveURLs(TZVCamera& camera, TZVCamMovementEx direction, std::string& url1,
                 std::string& /*url2*/) {
  url1 = FoscamVer2CGI(camera, kMoveCommands.at(direction), "");
}

std::string GetStopURL(TZVCamera& camera, TZVCamMovementEx /*direction*/) {
  return FoscamVer2CGI(camera, "ptzStopRun", "");
}

// --- Readers

bool GetImageSettings(TZVCamera& camera, bool& aborted) {
  aborted = false;
  const std::string streamType = StreamType(camera, ChannelName(camera));
  const std::string stream = Ask(camera, "getVideoStreamParam");
  const std::string image = Ask(camera, "getImageSetting");
  const std::string mirror = Ask(camera, "getMirrorAndFlipSetting");
  if (stream.empty() || image.empty() || mirror.empty()) return false;  // keep what was known
  const TCommandLockScope lock(camera);
  const std::string code = XML_GetValue(stream, "resolution" + streamType);
  const auto found = std::ranges::find(kResolutionCodes, code);
  camera.DoSetVideoResolution(
      found == kResolutionCodes.end() || code.empty()
          ? zv640_480
          : static_cast<TZVVideoResolution>(found - kResolutionCodes.begin()));
  camera.DoSetBrightness(XML_GetValueInt(image, "brightness", 50));
  camera.DoSetContrast(XML_GetValueInt(image, "contrast", 50));
  camera.DoSetHue(XML_GetValueInt(image, "hue", 50));
  camera.DoSetSaturation(XML_GetValueInt(image, "saturation", 50));
  camera.DoSetSharpness(XML_GetValueInt(image, "sharpness", 50));
  camera.DoSetVideoMode(vm50HZ);
  camera.DoSetFlip((XML_GetValueInt(mirror, "isFlip", 0) == 1 ? 1 : 0) +
                   (XML_GetValueInt(mirror, "isMirror", 0) == 1 ? 2 : 0));
  return true;
}

bool GetUsers(TZVCamera& camera, bool& aborted) {
  aborted = false;
  const std::string list = Ask(camera, "getUserList");
  if (list.empty()) return false;  // an empty answer wipes no account
  struct TAccount {
    std::string Name;
    TZVUserAccess Access;
    std::string Password;
  };
  std::vector<TAccount> accounts;
  int slots = 0;
  for (int i = 1;; ++i) {
    const std::string tag = "usr" + std::to_string(i);
    if (!XML_HasValue(list, tag)) break;  // however many the camera claims
    slots = i;
    const std::string entry = XML_GetValue(list, tag);
    const size_t plus = entry.find('+');
    TAccount account{entry.substr(0, plus), uaVisitor, {}};
    if (plus != std::string::npos) {
      const int privilege = ParseInt(Trim(entry.substr(plus + 1))).value_or(0);
      account.Access = privilege == 1 ? uaOperator : privilege == 2 ? uaAdmin : uaVisitor;
    }
    if (std::ranges::find(accounts, account.Name, &TAccount::Name) == accounts.end()) {
      accounts.push_back(std::move(account));
    }
  }
  for (size_t i = 1; i < accounts.size(); ++i) {
    const std::string reply =
        Ask(camera, "getPassword", "&usrName=" + PercentEncode(accounts[i].Name));
    accounts[i].Password = XML_GetValue(reply, "password");
  }
  const TCommandLockScope lock(camera);
  TZVCamUserCollection& users = camera.Users();
  users.BeginUpdate();
  const TScopeExit endUpdate([&] { users.EndUpdate(); });
  users.Clear();
  for (const TAccount& account : accounts)
    users.AddUser(account.Name, account.Password, account.Access);
  camera.DoSetMaxUsers(slots);
  return true;
}

bool AddAccount(TZVCamera& camera, const TZVCamUser& user) {
  return Send(camera, "addAccount",
              "&usrName=" + PercentEncode(user.UserName()) +
                  "&usrPwd=" + PercentEncode(user.Password()) +
                  "&privilege=" + std::to_string(PrivilegeOf(user.Access())));
}

bool ChangeUsers(TZVCamera& camera, TZVCollectionItemOperation operation, int index) {
  const TZVCamUser& user = camera.Users()[index];
  switch (operation) {
    case zvcioAdd:
      return AddAccount(camera, user);
    case zvcioDelete:
      return Send(camera, "delAccount", "&usrName=" + PercentEncode(user.UserName()));
    case zvcioModify:
      if (user.Access() != user.OldAccess()) {
        // The camera changes a level only by a new account, which needs the password.
        if (user.Password().empty()) return false;
        return Send(camera, "delAccount", "&usrName=" + PercentEncode(user.OldUserName())) &&
               AddAccount(camera, user);
      }
      if (user.UserName() == user.OldUserName() && user.Password() == user.OldPassword()) {
        return true;
      }
      return Send(camera, "changeUserNameAndPwdTogether",
                  "&usrName=" + PercentEncode(user.OldUserName()) +
                      "&newUsrName=" + PercentEncode(user.UserName()) +
                      "&oldPwd=" + PercentEncode(user.OldPassword()) +
                      "&newPwd=" + PercentEncode(user.Password()));
  }
  return false;
}

bool GetNetwork(TZVCamera& camera, bool& aborted) {
  aborted = false;
  const std::string reply = Ask(camera, "getIPInfo");
  if (reply.empty()) return false;
  const TCommandLockScope lock(camera);
  TZVCamNetworkProperties& network = camera.Parameters().Network();
  using TNet = TZVCamNetworkProperties;
  network.Store(TNet::kSubnetMask, XML_GetValueDef(reply, "mask", "255.255.255.0"));
  network.Store(TNet::kGateway, XML_GetValueDef(reply, "gate", "192.168.1.0"));
  network.Store(TNet::kDNSServer, XML_GetValueDef(reply, "dns1", "192.168.1.0"));
  network.Store(TNet::kHttpPort, XML_GetValueDef(reply, "port", "80"));
  const std::string ip = XML_GetValue(reply, "ip");
  network.Store(TNet::kIPAddr, ip);
  network.Store(TNet::kDynamicIP, XML_GetValue(reply, "isDHCP") == "1" || ip.empty());
  return true;
}

std::string SetNetworkURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  TZVCamNetworkProperties& network = camera.Parameters().Network();
  return FoscamVer2CGI(
      camera, "setIpInfo",
      "&isDHCP=" + Flag(network.DynamicIP()) + "&ip=" + PercentEncode(network.IPAddr()) + "&gate=" +
          PercentEncode(network.Gateway()) + "&mask=" + PercentEncode(network.SubnetMask()) +
          "&dns1=" + PercentEncode(network.DNSServer()));
}

TZVCamAPIGetFunction GetFunc(TZVCamPropertyGroup group) {
  switch (group) {
    case zvcpImageSettings:
      return GetImageSettings;
    case zvcpUsers:
      return GetUsers;
    case zvcpNetwork:
      return GetNetwork;
    default:
      return nullptr;
  }
}

TZVCamAPIURLFunction SetURLFunc(TZVCamPropertyGroup group) {
  return group == zvcpNetwork ? SetNetworkURL : nullptr;
}

const TZVCamMaker kMaker{
    .GetAvailableProperties = AvailableProperties,
    .GetAvailableMethods = AvailableMethods,
    .GetGetFunc = GetFunc,
    .GetSetURLFunc = SetURLFunc,
    .CallMethod = CallMethod,
    .SetPropURL = SetPropURL,
    .GetMJpegURL = GetMJpegURL,
    .GetH264URL = GetH264URL,
    .GetColorControlPropertyRange = ColorRange,
    .GetMoveURLs = GetMoveURLs,
    .GetStopURL = GetStopURL,
    .ChangeUsers = ChangeUsers,
};

}  // namespace

const TZVCamMaker& FoscamVer2Maker() { return kMaker; }

}  // namespace vidpack
