// Panasonic and D-Link cameras, as far as the library uses them: stream addresses, for Panasonic
// pan and tilt, brightness, focus, title and reboot, for D-Link identity, title and the paths of
// each model group. The login travels as the URL's user-info.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCamMakers.h>
#include <vidpack/camera/control/MZVPanasonicDLinkAPI.h>

namespace vidpack {

std::string UserInfoCGI(const std::string& host, uint16_t port, std::string_view script,
                        const std::string& userName, const std::string& password,
                        const std::string& params) {
  const std::string userInfo =
      userName.empty() ? "" : PercentEncode(userName) + ":" + PercentEncode(password) + "@";
  return "http://" + userInfo + GetHTTPHost(host, port) + "/" + std::string(script) +
         (params.empty() ? "" : "?" + params);
}

namespace {

std::string CGI(const TZVCamera& camera, std::string_view script, const std::string& params = "") {
  return UserInfoCGI(camera.CameraHost(), camera.CameraPort(), script, camera.UserName(),
                     camera.UserPassword(), params);
}

// --- Panasonic

constexpr std::array<std::string_view, 3> kLevelCodes{"5", "4", "6"};
constexpr std::array<std::string_view, 4> kPanasonicResolutions{"", "192x144", "320x240",
                                                                "640x480"};
constexpr std::array<std::string_view, 3> kQualityNames{"Standard", "Motion", "Clarity"};

struct TPanasonicMove {
  std::string_view First;
  std::string_view Second;
};
// By TZVCamMovementEx.
constexpr std::array<TPanasonicMove, zvdDownRight + 1> kPanasonicMoves{{{"HomePosition", ""},
                                                                        {"PanScan", ""},
                                                                        {"TiltScan", ""},
                                                                        {"PanLeft", ""},
                                                                        {"TiltUp", ""},
                                                                        {"PanRight", ""},
                                                                        {"TiltDown", ""},
                                                                        {"PanLeft", "TiltUp"},
                                                                        {"PanRight", "TiltUp"},
                                                                        {"PanLeft", "TiltDown"},
                                                                        {"PanRight", "TiltDown"}}};

std::string Kind(const TZVCamera& camera) { return camera.UserAccess() == uaAdmin ? "1" : "0"; }

std::string LevelCode(const std::string& value) {
  const int number = StrictInt(value);
  return number >= 0 && number < static_cast<int>(kLevelCodes.size())
             ? std::string(kLevelCodes[static_cast<size_t>(number)])
             : std::string();
}

std::string_view PanasonicResolution(const TZVCamera& camera) {
  return kPanasonicResolutions[std::min<size_t>(camera.VideoResolution(), 3)];
}

std::string_view QualityName(const TZVCamera& camera) {
  const int quality = camera.Quality();
  return quality >= 0 && quality < static_cast<int>(kQualityNames.size())
             ? kQualityNames[static_cast<size_t>(quality)]
             : kQualityNames[qtStandard];
}

TZVReadOutcome PanasonicImageSettings(TZVCamera& camera) {
  const std::string reply =
      camera.ExecuteAnswer(CGI(camera, "Get", "Func=Bright&Kind=" + Kind(camera))).value_or("");
  if (!URLC_HasValue(reply, "Data")) return NoAnswer(camera);
  const TCommandLockScope lock(camera);
  camera.DoSetBrightness(URLC_GetValueInt(reply, "Data", 0));
  return zvroRead;
}

std::string PanasonicSetPropURL(TZVCamera& camera, TZVCamProperty property,
                                const std::string& value) {
  const std::string kind = Kind(camera);
  switch (property) {
    case zvcp_dmAlias:
      return CGI(camera, "nphManipulateCamera",
                 "PAGE=NameTime&HeadingName=" + PercentEncode(value));
    case zvcp_Brightness: {
      const std::string code = LevelCode(value);
      if (code.empty()) return {};  // no level for it: nothing to send
      return CGI(camera, "Set", "Func=Bright&Kind=" + kind + "&Data=" + code) + "&Save=OK";
    }
    case zvcp_FocusType: {
      const std::string code = LevelCode(value);
      if (code.empty()) return {};
      return CGI(camera, "Set", "Func=Focus&Kind=" + kind + "&FocusMode=" + code);
    }
    case zvcp_FocusDist:
      if (value != "1" && value != "2") return {};
      return CGI(camera, "Set", "Func=Focus&Kind=" + kind + "&Dist=" + value);
    default:
      return {};
  }
}

bool PanasonicCallMethod(TZVCamera& camera, TZVCamMethod method, const std::string& /*param1*/,
                         std::string& result) {
  result.clear();
  return method == zvcm_dmRebootDevice &&
         camera.SendURL(CGI(camera, "nphRestart", "PAGE=Restart&Restart=OK"));
}

std::string PanasonicMJpegURL(TZVCamera& camera) {
  const std::string_view resolution = PanasonicResolution(camera);
  const std::string params =
      (resolution.empty() ? "" : "Resolution=" + std::string(resolution) + "&") +
      "Quality=" + std::string(QualityName(camera));
  return CGI(camera, "nphMotionJpeg", params);
}

std::string PanasonicMoveURL(TZVCamera& camera, std::string_view name) {
  if (name.empty()) return {};
  return CGI(camera, "nphControlCamera",
             "Direction=" + std::string(name) +
                 "&Resolution=" + std::string(PanasonicResolution(camera)) + "&Quality=" +
                 std::string(QualityName(camera)) + "&RPeriod=0&Size=STD&PresetOperation=Move");
}

constexpr TZVColorRange kPanasonicColorRanges[] = {{zvccpBrightness, -4, 4, 0}};

constexpr TZVCamGroupRow kPanasonicParameterGroups[] = {
    {zvcpNone, {}, {zvcm_Move}},
    {zvcpParameters, {}, {zvcm_dmRebootDevice}},
    {zvcpImageSettings,
     {zvcp_VideoResolution, zvcp_Brightness, zvcp_FocusType, zvcp_FocusDist},
     {},
     PanasonicImageSettings},
};

const TZVCamMaker kPanasonic{
    .Groups = kPanasonicParameterGroups,
    .CallMethod = PanasonicCallMethod,
    .SetPropURL = PanasonicSetPropURL,
    .GetMJpegURL = PanasonicMJpegURL,
    .GetH264URL = [](TZVCamera& camera) { return RTSPURL(camera, "/ONVIF/MediaInput"); },
    .ColorRanges = kPanasonicColorRanges,
    .GetMoveURLs =
        [](TZVCamera& camera, TZVCamMovementEx direction, std::string& url1, std::string& url2) {
          const TPanasonicMove& move = kPanasonicMoves.at(direction);
          url1 = PanasonicMoveURL(camera, move.First);
          url2 = PanasonicMoveURL(camera, move.Second);
        },
    .GetStopURL = nullptr,
    .ChangeUsers = nullptr,
};

// --- D-Link

const std::array<std::vector<std::string_view>, 6> kDLinkGroups{{
    {"DCS-930",  "DCS-1100", "DCS-1130", "DCS-2102",  "DCS-2121", "DCS-3110", "DCS-3410",
     "DCS-3411", "DCS-3415", "DCS-3430", "DCS-3710",  "DCS-5230", "DCS-5605", "DCS-5635",
     "DCS-6111", "DCS-6410", "DCS-6510", "DCS-6511",  "DCS-6817", "DCS-6818", "DCS-7110",
     "DCS-7410", "DCS-7510", "DCS-7510", "DVS-210-1", "DVS-310-1"},
    {"DCS-910", "DCS-920"},
    {"DCS-3110", "DCS-5610", "DCS-6110"},
    {"DCS-900"},
    {"DCS-2000+", "DCS-2100", "DCS-2120", "DCS-3230", "DCS-5220", "DCS-5300", "DCS-6620(G)"},
    {"DVS-104", "DVS-301"},
}};

// By model index, 1 to 6.
constexpr std::array<std::string_view, 7> kSnapshotPaths{
    "",
    "image/jpeg.cgi",
    "image.jpg",
    "cgi-bin/viewer/video.jpg",
    "video.jpg?resolution=640x480",
    "cgi-bin/video.jpg",
    "cgi-bin/video.jpg?cam=1&quality=1&size=1"};
constexpr std::array<std::string_view, 7> kMJpegPaths{"",
                                                      "video/mjpg.cgi",
                                                      "mjpeg.cgi",
                                                      "video.mjpg",
                                                      "video.cgi",
                                                      "cgi-bin/video.jpg",
                                                      "cgi-bin/video.cgi?cam=1&quality=5&size=5"};

std::string_view PathOf(std::span<const std::string_view> paths, int index) {
  return index > 0 && index < static_cast<int>(paths.size()) ? paths[static_cast<size_t>(index)]
                                                             : std::string_view();
}

TZVReadOutcome DLinkCameraParameters(TZVCamera& camera) {
  const std::string text = camera.ExecuteAnswer(CGI(camera, "isystem.cgi")).value_or("");
  const TReplyKeys reply(text);
  if (FindText(text, "<html") != std::string::npos) return NoAnswer(camera);
  // A body that names none of them is not this camera's answer.
  if (std::ranges::none_of(std::array{"Model", "FirmwareVersion", "CameraName"},
                           [&](const char* key) { return ReplyValue(reply, key).has_value(); })) {
    return NoAnswer(camera);
  }
  const TCommandLockScope lock(camera);
  TZVCameraParameters& model = camera.Parameters();
  model.DoSetIdentity(ReplyText(reply, "Model"), ReplyText(reply, "FirmwareVersion"));
  model.SetAliasFromAPI(ReplyText(reply, "CameraName"));
  return zvroRead;
}

constexpr TZVCamGroupRow kDLinkParameterGroups[] = {
    {zvcpParameters, {zvcp_dmID, zvcp_dmVersion, zvcp_dmAlias}, {}, DLinkCameraParameters},
};

const TZVCamMaker kDLink{
    .Groups = kDLinkParameterGroups,
    .CallMethod = nullptr,
    .SetPropURL =
        [](TZVCamera& camera, TZVCamProperty property, const std::string& value) {
          return property == zvcp_dmAlias
                     ? CGI(camera, "system.cgi", "CameraName=" + PercentEncode(value))
                     : std::string();
        },
    .GetMJpegURL =
        [](TZVCamera& camera) {
          const std::string_view path = PathOf(kMJpegPaths, camera.DLinkModelIndex());
          return path.empty() ? std::string() : CGI(camera, path);
        },
    .GetH264URL = [](TZVCamera& camera) { return RTSPURL(camera, "/live1.sdp"); },
    .GetMoveURLs = nullptr,
    .GetStopURL = nullptr,
    .ChangeUsers = nullptr,
};

}  // namespace

const TZVCamMaker& PanasonicMaker() { return kPanasonic; }
const TZVCamMaker& DLinkMaker() { return kDLink; }

std::string DLinkModelName(std::string_view reply) {
  const size_t open = reply.find("<product>");
  if (open == std::string_view::npos) return {};
  const size_t start = open + 9;
  const size_t close = reply.find("</product>", start);
  return close == std::string_view::npos ? std::string()
                                         : std::string(reply.substr(start, close - start));
}

int DLinkModelIndex(std::string_view modelName) {
  const std::string name = UpperCase(modelName);
  for (size_t group = 0; group < kDLinkGroups.size(); ++group) {
    if (std::ranges::find(kDLinkGroups[group], name) != kDLinkGroups[group].end()) {
      return static_cast<int>(group) + 1;
    }
  }
  return 0;
}

std::string DLinkSnapshotCommand(const std::string& host, uint16_t port,
                                 const std::string& userName, const std::string& password,
                                 int modelIndex) {
  const std::string_view path = PathOf(kSnapshotPaths, modelIndex);
  return path.empty() ? std::string() : UserInfoCGI(host, port, path, userName, password, "");
}

// --- The classes, over the makers' tables

std::string TZVPanasonicAPI::DoGetCGI(const std::string& host, uint16_t port,
                                      std::string_view script, const std::string& userName,
                                      const std::string& password, const std::string& params) {
  return UserInfoCGI(host, port, script, userName, password, params);
}
std::string TZVPanasonicAPI::GetCGI(const TZVCamera& camera, std::string_view script,
                                    const std::string& params) {
  return CGI(camera, script, params);
}
TZVReadOutcome TZVPanasonicAPI::GetImageSettings(TZVCamera& camera) {
  return PanasonicImageSettings(camera);
}
bool TZVPanasonicAPI::Reboot(TZVCamera& camera) {
  std::string result;
  return PanasonicCallMethod(camera, zvcm_dmRebootDevice, "", result);
}
void TZVPanasonicAPI::GetMoveURLs(TZVCamera& camera, TZVCamMovementEx direction, std::string& url1,
                                  std::string& url2) {
  url1.clear();
  url2.clear();
  kPanasonic.GetMoveURLs(camera, direction, url1, url2);
}

std::string TZVDLinkAPI::DoGetCGI(const std::string& host, uint16_t port, std::string_view script,
                                  const std::string& userName, const std::string& password,
                                  const std::string& params) {
  return UserInfoCGI(host, port, script, userName, password, params);
}
std::string TZVDLinkAPI::GetCGI(const TZVCamera& camera, std::string_view script,
                                const std::string& params) {
  return CGI(camera, script, params);
}
std::string TZVDLinkAPI::GetModelName(std::string_view reply) { return DLinkModelName(reply); }
int TZVDLinkAPI::GetModelIndex(std::string_view modelName) { return DLinkModelIndex(modelName); }
std::string TZVDLinkAPI::GetSnapshopCommand(const TZVCamera& camera) {
  return DLinkSnapshotCommand(camera.CameraHost(), camera.CameraPort(), camera.UserName(),
                              camera.UserPassword(), camera.DLinkModelIndex());
}
std::string TZVDLinkAPI::DoGetSnapshopCommand(const std::string& host, uint16_t port,
                                              const std::string& userName,
                                              const std::string& password, int dlinkModelIndex) {
  return DLinkSnapshotCommand(host, port, userName, password, dlinkModelIndex);
}
TZVReadOutcome TZVDLinkAPI::GetCameraParameters(TZVCamera& camera) {
  return DLinkCameraParameters(camera);
}

}  // namespace vidpack
