// The first Foscam generation: one CGI script for each operation, the login in every query, and
// answers of "key=value;" entries.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCamMakers.h>
#include <vidpack/camera/control/MZVFoscamAPI1.h>

namespace vidpack {

namespace {

struct TMoveCodes {
  int Move;
  int Stop;  // -1: none
};

// By TZVCamMovementEx.
constexpr std::array<TMoveCodes, zvdDownRight + 1> kMoveCodes{{
    {25, -1},  // home
    {28, 29},  // horizontal patrol
    {26, 27},  // vertical patrol
    {4, 5},    // left
    {0, 1},    // up
    {6, 7},    // right
    {2, 3},    // down
    {90, -1},  // up left
    {91, -1},  // up right
    {92, -1},  // down left
    {93, -1},  // down right
}};

constexpr int kLedOnCode = 94;
constexpr int kLedOffCode = 95;

// By TZVVideoResolution; 0 for the camera's own.
constexpr std::array<int, zv1900_1280 + 1> kResolutionCodes{0, 2, 8, 32, 32, 32, 32};

struct TResolutionCode {
  int Code;
  TZVVideoResolution Resolution;
};
constexpr std::array<TResolutionCode, 3> kReadResolutions{
    {{2, zv160_120}, {8, zv320_240}, {32, zv640_480}}};

// What a property of the picture or the device is set with: script and parameter name.
constexpr std::array<TZVCamPropertyRequest, 6> kPropertyScripts{{
    {zvcp_dmAlias, "set_alias", "alias="},
    {zvcp_dmUPnPtoMapPort, "set_upnp", "enable="},
    {zvcp_VideoResolution, "camera_control", "param=0&value="},
    {zvcp_VideoMode, "camera_control", "param=3&value="},
    {zvcp_Brightness, "camera_control", "param=1&value="},
    {zvcp_Contrast, "camera_control", "param=2&value="},
}};

std::string SetPropURL(TZVCamera& camera, TZVCamProperty property, const std::string& value) {
  const TZVCamPropertyRequest* found = FindPropertyRequest(kPropertyScripts, property);
  if (!found) return {};
  std::string parameter = PercentEncode(value);
  if (property == zvcp_VideoResolution) {
    const int resolution = StrictInt(value);
    if (resolution <= zvDefault || resolution > zv1900_1280) return {};
    parameter = std::to_string(kResolutionCodes[static_cast<size_t>(resolution)]);
  } else if (property == zvcp_VideoMode) {
    const int mode = StrictInt(value);
    if (mode < vm50HZ || mode > vmOutdoor) return {};
    parameter = std::to_string(mode);
  }
  return TZVFoscamAPI_Ver1::GetCGI(camera, found->Script, std::string(found->Parameter) + parameter,
                                   false);
}

bool CallMethod(TZVCamera& camera, TZVCamMethod method, const std::string& param1,
                std::string& result) {
  result.clear();
  using API = TZVFoscamAPI_Ver1;
  switch (method) {
    case zvcm_wlScan:
      return API::WirelessLanScan(camera);
    case zvcm_wlScanResults:
      return API::GetWirelessLanScanResults(camera);
    case zvcm_dmUpgradeDeviceFirmware:
      return API::UpgradeFirmware(camera, param1);
    case zvcm_dmBackup:
      return API::BackupConfig(camera, param1, result);
    case zvcm_dmRestoreFactorySettings:
      return API::RestoreFactorySettings(camera);
    case zvcm_dmRebootDevice:
      return API::Reboot(camera);
    case zvcm_dmLog:
      return API::Log(camera, result);
    case zvcm_LedOn:
      return API::SwitchLed(camera, true);
    case zvcm_LedOff:
      return API::SwitchLed(camera, false);
    case zvcm_Flip:
      return API::SetFlip(camera, param1);
    default:
      return false;
  }
}

std::string GetMJpegURL(TZVCamera& camera) {
  const int code = kResolutionCodes.at(camera.VideoResolution());
  return TZVFoscamAPI_Ver1::GetCGI(camera, "videostream",
                                   code == 0 ? std::string() : "resolution=" + std::to_string(code),
                                   false);
}

std::string GetH264URL(TZVCamera& camera) { return RTSPURL(camera, "/videoMain"); }

constexpr TZVColorRange kColorRanges[] = {{zvccpBrightness, 0, 255, 128}, {zvccpContrast, 0, 6, 4}};

void GetMoveURLs(TZVCamera& camera, TZVCamMovementEx direction, std::string& url1,
                 std::string& /*url2*/) {
  url1 = TZVFoscamAPI_Ver1::GetMoveURL(camera, direction);
}

std::string GetStopURL(TZVCamera& camera, TZVCamMovementEx direction) {
  return TZVFoscamAPI_Ver1::GetStopURL(camera, direction);
}

bool ChangeUsers(TZVCamera& camera, TZVCollectionItemOperation operation, int index) {
  return TZVFoscamAPI_Ver1::UpdateUsers(camera, operation == zvcioDelete ? index : -1);
}

}  // namespace

// Built at first use: its groups stand in the file of their readers and writers.
const TZVCamMaker& FoscamVer1Maker() {
  static const TZVCamMaker maker{
      .Groups = FoscamVer1Groups(),
      .CallMethod = CallMethod,
      .SetPropURL = SetPropURL,
      .GetMJpegURL = GetMJpegURL,
      .GetH264URL = GetH264URL,
      .ColorRanges = kColorRanges,
      .GetMoveURLs = GetMoveURLs,
      .GetStopURL = GetStopURL,
      .ChangeUsers = ChangeUsers,
  };
  return maker;
}

std::string TZVFoscamAPI_Ver1::GetParamsForCGI(const std::string& params,
                                               const std::string& userName,
                                               const std::string& password, bool useCamPrefix) {
  const std::string prefix = useCamPrefix ? "cam_" : "";
  std::string query = params;
  if (!userName.empty()) {
    if (!query.empty()) query += "&";
    query += prefix + "user=" + PercentEncode(userName) + "&" + prefix +
             "pwd=" + PercentEncode(password);
  }
  return query.empty() ? query : "?" + query;
}

std::string TZVFoscamAPI_Ver1::DoGetCGI(const std::string& host, uint16_t port,
                                        std::string_view script, const std::string& userName,
                                        const std::string& password, const std::string& params,
                                        bool useCamPrefix) {
  return "http://" + GetHTTPHost(host, port) + "/" + std::string(script) + ".cgi" +
         GetParamsForCGI(params, userName, password, useCamPrefix);
}

std::string TZVFoscamAPI_Ver1::GetCGI(const TZVCamera& camera, std::string_view script,
                                      const std::string& params, bool useCamPrefix) {
  return DoGetCGI(camera.CameraHost(), camera.CameraPort(), script, camera.UserName(),
                  camera.UserPassword(), params, useCamPrefix);
}

TZVReadOutcome TZVFoscamAPI_Ver1::GetFromCamera(TZVCamera& camera, TZVCamAPIParseProcedure parse,
                                                std::string_view script) {
  const std::string reply = camera.ExecuteAnswer(GetCGI(camera, script, "", false)).value_or("");
  if (!IsAnswer(reply)) return NoAnswer(camera);
  parse(camera, reply);
  return zvroRead;
}

bool TZVFoscamAPI_Ver1::IsAnswer(const std::string& reply) {
  // An error page is no answer: taking it would reset the model to its defaults.
  return !reply.empty() && reply.find('=') != std::string::npos &&
         FindText(reply, "<html") == std::string::npos;
}

bool TZVFoscamAPI_Ver1::CallMethodStr(TZVCamera& camera, std::string_view script,
                                      const std::string& params) {
  return camera.ExecuteURL(GetCGI(camera, script, params, false));
}

bool TZVFoscamAPI_Ver1::SendOnce(TZVCamera& camera, std::string_view script) {
  return camera.SendURL(GetCGI(camera, script, "", false));
}

bool TZVFoscamAPI_Ver1::BackupConfig(TZVCamera& camera, const std::string& fileName,
                                     std::string& result) {
  result.clear();
  // The file takes the bytes as they come; none are kept here.
  return camera.GetFileHTTP(GetCGI(camera, "backup_params", "", false), camera.UserName(),
                            camera.UserPassword(), nullptr, fileName, !fileName.empty());
}

bool TZVFoscamAPI_Ver1::Log(TZVCamera& camera, std::string& result) {
  result = camera.ExecuteAnswer(GetCGI(camera, "get_log", "", false)).value_or("");
  return !result.empty();
}

bool TZVFoscamAPI_Ver1::SwitchLed(TZVCamera& camera, bool isOn) {
  return camera.ExecuteURL(DoGetMoveURL(camera, isOn ? kLedOnCode : kLedOffCode));
}

bool TZVFoscamAPI_Ver1::SetFlip(TZVCamera& camera, const std::string& flip) {
  return camera.MultiExecuteVideoProperty(
      GetCGI(camera, "camera_control", "param=5&value=" + PercentEncode(flip), false),
      zvcmdFlipHorizontallyFlipVertically);
}

std::string TZVFoscamAPI_Ver1::GetMoveURL(const TZVCamera& camera, TZVCamMovementEx direction) {
  return DoGetMoveURL(camera, kMoveCodes.at(direction).Move);
}

std::string TZVFoscamAPI_Ver1::GetStopURL(const TZVCamera& camera, TZVCamMovementEx direction) {
  const int code = kMoveCodes.at(direction).Stop;
  return code < 0 ? std::string() : DoGetMoveURL(camera, code);
}

bool TZVFoscamAPI_Ver1::WirelessLanScan(TZVCamera& camera) {
  return CallMethodStr(camera, "wifi_scan", "");
}

bool TZVFoscamAPI_Ver1::UpgradeFirmware(TZVCamera& camera, const std::string& fileName) {
  return CallMethodStr(camera, "upgrade_firmware", "file=" + PercentEncode(fileName));
}

bool TZVFoscamAPI_Ver1::RestoreFactorySettings(TZVCamera& camera) {
  return SendOnce(camera, "restore_factory");
}

bool TZVFoscamAPI_Ver1::Reboot(TZVCamera& camera) { return SendOnce(camera, "reboot"); }

std::string TZVFoscamAPI_Ver1::DoGetMoveURL(const TZVCamera& camera, int code) {
  return GetCGI(camera, "decoder_control", "command=" + std::to_string(code), false);
}

TZVReadOutcome TZVFoscamAPI_Ver1::GetImageSettings(TZVCamera& camera) {
  return GetFromCamera(camera, ParseImageSettings, "get_camera_params");
}

TZVReadOutcome TZVFoscamAPI_Ver1::GetUsers(TZVCamera& camera) {
  return GetFromCamera(camera, ParseUsers, "get_params");
}

void TZVFoscamAPI_Ver1::ParseImageSettings(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  camera.DoSetQuality(0);
  camera.DoSetFocusType(0);
  camera.DoSetFocusDistance(1);
  TZVVideoResolution resolution = zvDefault;
  if (ReplyValue(reply, "resolution")) {
    const int code = ReplyInt(reply, "resolution", 0);
    const auto found = std::ranges::find(kReadResolutions, code, &TResolutionCode::Code);
    if (found != kReadResolutions.end()) resolution = found->Resolution;
  }
  camera.DoSetVideoResolution(resolution);
  camera.DoSetBrightness(ReplyInt(reply, "brightness", 128));
  camera.DoSetContrast(ReplyInt(reply, "contrast", 4));
  const int64_t mode = ReplyStrictInt(reply, "mode").value_or(vm50HZ);
  camera.DoSetVideoMode(mode >= vm50HZ && mode <= vmOutdoor ? static_cast<TZVVideoMode>(mode)
                                                            : vm50HZ);
  camera.DoSetFlip(ReplyInt(reply, "flip", 0));
}

void TZVFoscamAPI_Ver1::ParseUsers(TZVCamera& camera, const std::string& text) {
  // Every slot counts, an empty one too, up to as many as a camera has. The answer is read before
  // the lock, which is held only to store it.
  const TReplyKeys reply(text);
  struct TAccount {
    std::string Name;
    std::string Password;
    TZVUserAccess Access;
  };
  std::vector<TAccount> accounts;
  int slots = 0;
  for (int n = 1; n <= kMostCameraAccounts; ++n) {
    const std::string slot = "user" + std::to_string(n);
    std::optional<std::string> name = ReplyValue(reply, slot + "_name");
    if (!name) break;
    if (!Trim(*name).empty()) {
      const TZVUserAccess access =
          FoscamAccessOf(ReplyStrictInt(reply, slot + "_pri").value_or(-1), uaNone);
      accounts.push_back({std::move(*name), ReplyText(reply, slot + "_pwd"), access});
    }
    slots = n;
  }
  ReplaceUsers(camera, [&](TZVCamUserCollection& users) {
    for (const TAccount& account : accounts)
      users.AddUser(account.Name, account.Password, account.Access);
    return slots;
  });
}

bool TZVFoscamAPI_Ver1::UpdateUsers(TZVCamera& camera, int deleteIndex) {
  const TZVCamUserCollection& users = camera.Users();
  const int count = std::max(users.Count(), camera.MaxUsers());
  std::string query;
  int slot = 0;
  const auto append = [&](const std::string& name, const std::string& password, int privilege) {
    ++slot;
    const std::string n = std::to_string(slot);
    if (!query.empty()) query += "&";
    query += "user" + n + "=" + PercentEncode(name) + "&pwd" + n + "=" + PercentEncode(password) +
             "&pri" + n + "=" + std::to_string(privilege);
  };
  for (int i = 0; i < users.Count(); ++i) {
    if (i == deleteIndex) continue;
    append(users[i].UserName(), users[i].Password(), FoscamPrivilegeOf(users[i].Access()));
  }
  while (slot < count) append("", "", 0);
  return camera.ExecuteURL(GetCGI(camera, "set_users", query, false));
}

}  // namespace vidpack
