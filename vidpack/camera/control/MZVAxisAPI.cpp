// Axis cameras: scripts under /axis-cgi/, one parameter list of dotted keys, pan and tilt through
// com/ptz, accounts through pwdgrp. The login travels as the URL's user-info.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVAxisAPI.h>
#include <vidpack/camera/control/MZVCamMakers.h>

#include <cmath>

namespace vidpack {

namespace {

struct TAccessGroup {
  std::string_view Name;
  TZVUserAccess Access;
};
// In the order they are read: a name in several keeps the first, highest level.
constexpr std::array<TAccessGroup, 5> kAccessGroups{{{"admin", uaAdmin},
                                                     {"operator", uaOperator},
                                                     {"ptz", uaOperator},
                                                     {"viewer", uaVisitor},
                                                     {"anonymous", uaPresent}}};

constexpr std::array<std::string_view, 7> kResolutions{
    "", "160x120", "320x240", "640x480", "1024x768", "1280x720", "1900x1280"};

// By TZVCamMovementEx; the patrols go by their own parameters.
constexpr std::array<std::string_view, zvdDownRight + 1> kDirectionNames{
    "home", "", "", "left", "up", "right", "down", "upleft", "upright", "downleft", "downright"};

std::string GroupList(TZVUserAccess access) {
  switch (access) {
    case uaVisitor:
      return "viewer";
    case uaOperator:
      return "viewer:operator:ptz";
    case uaAdmin:
      return "viewer:operator:ptz:admin";
    default:
      return "anonymous";
  }
}

std::string Compression(int quality) {
  if (quality == qtFavorMotion) return "100";
  if (quality == qtFavorClarity) return "30";
  return "50";
}

std::string ParamScript(const TZVCamera& camera) {
  const std::string script = camera.AxisParamScriptName();
  return script.empty() ? "param" : script;
}

bool Send(TZVCamera& camera, const std::string& params) {
  return camera.ExecuteURL(AxisCGI(camera, "pwdgrp", params));
}

bool AddUser(TZVCamera& camera, const TZVCamUser& user) {
  return Send(camera, "action=add&user=" + PercentEncode(user.UserName()) +
                          "&pwd=" + PercentEncode(user.Password()) +
                          "&grp=users&sgrp=" + GroupList(user.Access()));
}

bool DeleteUser(TZVCamera& camera, const std::string& name) {
  return Send(camera, "action=remove&user=" + PercentEncode(name));
}

bool ModifyUser(TZVCamera& camera, const TZVCamUser& user);

constexpr TZVAccountRequests kAccountRequests{AddUser, DeleteUser, ModifyUser};

bool ModifyUser(TZVCamera& camera, const TZVCamUser& user) {
  // A new name is a new account.
  if (user.UserName() != user.OldUserName()) return ReplaceAccount(camera, user, kAccountRequests);
  // The accounts are read without passwords: an unknown one is left out, not sent empty.
  const std::string password =
      user.Password().empty() ? "" : "&pwd=" + PercentEncode(user.Password());
  return Send(camera, "action=update&user=" + PercentEncode(user.UserName()) + password +
                          "&sgrp=" + GroupList(user.Access()));
}

bool ChangeUsers(TZVCamera& camera, TZVCollectionItemOperation operation, int index) {
  return ChangeAccount(camera, operation, index, kAccountRequests);
}

using TProperties = TZVCamProperties;
constexpr TProperties kLedProperties{zvcp_ptzsLedMode, zvcp_ptzsAutoLed};

// The parameter list holds the clock, the network, mail, FTP and the LED: the search's
// preparation reads them from it, and no group of them has a reader or a writer of its own.
constexpr TZVCamGroupRow kGroups[] = {
    {zvcpNone, {}, {zvcm_Move}},
    {zvcpDateTimeParameter, TProperties::Range(zvcp_DateTimeParameter, zvcp_dtpNTPServer)},
    {zvcpNetwork, TProperties::Range(zvcp_Network, zvcp_netDNSServer)},
    {zvcpMailService,
     TProperties::Range(zvcp_MailService, zvcp_msSMTPPassword) - TProperties{zvcp_TLS}},
    {zvcpFtpService, TProperties::Range(zvcp_FtpService, zvcp_fsUploadInterval)},
    {zvcpPTZSettings, kLedProperties},
    {zvcpPTZSettingsLed, kLedProperties},
    {zvcpParameters, {zvcp_dmID, zvcp_dmVersion, zvcp_dmAlias}, {}, AxisCameraParameters},
    {zvcpImageSettings, {zvcp_Brightness}, {}, AxisImageSettings},
    {zvcpUsers, {zvcp_Users}, {}, AxisUsers},
};

constexpr TZVColorRange kColorRanges[] = {{zvccpBrightness, 1, 9999, 5000}};

std::string MJpegURL(TZVCamera& camera) {
  const std::string_view resolution = kResolutions[std::min<size_t>(camera.VideoResolution(), 6)];
  const int fps = camera.FramePerSecInt();
  return AxisCGI(camera, "mjpg/video",
                 (resolution.empty() ? "" : "resolution=" + std::string(resolution) + "&") +
                     "compression=" + Compression(camera.Quality()) +
                     "&fps=" + std::to_string(fps));
}

const TZVCamMaker kAxis{
    .Groups = kGroups,
    .CallMethod = nullptr,
    .SetPropURL =
        [](TZVCamera& camera, TZVCamProperty property, const std::string& value) {
          if (property == zvcp_dmAlias) {
            return AxisCGI(camera, ParamScript(camera),
                           "action=update&Brand.ProdFullName=" + PercentEncode(value));
          }
          if (property == zvcp_Brightness) {
            return AxisCGI(camera, "com/ptz", "brightness=" + PercentEncode(value));
          }
          return std::string();
        },
    .GetMJpegURL = MJpegURL,
    .GetH264URL = [](TZVCamera& camera) { return RTSPURL(camera, "/onvif-media/media.amp"); },
    .ColorRanges = kColorRanges,
    .GetMoveURLs =
        [](TZVCamera& camera, TZVCamMovementEx direction, std::string& url1, std::string&) {
          if (direction == zvdHPatrol) {
            url1 = AxisCGI(camera, "com/ptz", "rpan=360");
          } else if (direction == zvdVPatrol) {
            url1 = AxisCGI(camera, "com/ptz", "rtilt=360");
          } else {
            url1 = AxisCGI(camera, "com/ptz", "move=" + std::string(kDirectionNames.at(direction)));
          }
        },
    .GetStopURL =
        [](TZVCamera& camera, TZVCamMovementEx direction) {
          if (direction == zvdHPatrol) return AxisCGI(camera, "com/ptz", "rpan=0");
          if (direction == zvdVPatrol) return AxisCGI(camera, "com/ptz", "rtilt=0");
          return AxisCGI(camera, "com/ptz", "move=stop");
        },
    .ChangeUsers = ChangeUsers,
};

bool IsParameterList(const std::string& reply) {
  return FindText(reply, "properties") != std::string::npos;
}

}  // namespace

const TZVCamMaker& AxisMaker() { return kAxis; }

std::string AxisCGI(const TZVCamera& camera, std::string_view script, const std::string& params) {
  return UserInfoCGI(camera.CameraHost(), camera.CameraPort(),
                     "axis-cgi/" + std::string(script) + ".cgi", camera.UserName(),
                     camera.UserPassword(), params);
}

std::string AxisParameterList(TZVCamera& camera) {
  return camera.ExecuteAnswer(AxisCGI(camera, ParamScript(camera), "action=list")).value_or("");
}

TZVReadOutcome AxisCameraParameters(TZVCamera& camera) {
  const std::string reply = AxisParameterList(camera);
  if (!IsParameterList(reply)) return NoAnswer(camera);
  AxisParseCameraParameters(camera, reply);
  return zvroRead;
}

void AxisParseCameraParameters(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  TZVCameraParameters& model = camera.Parameters();
  model.DoSetIdentity(ReplyText(reply, "System.SerialNumber"),
                      ReplyText(reply, "Firmware.Version"));
  model.SetAliasFromAPI(ReplyText(reply, "Brand.ProdFullName"));
}

TZVReadOutcome AxisImageSettings(TZVCamera& camera) {
  const std::string text = camera.ExecuteAnswer(AxisCGI(camera, "com/ptz", "info=1")).value_or("");
  const TReplyKeys reply(text);
  if (!ReplyValue(reply, "brightness")) return NoAnswer(camera);  // keep what was known
  const TCommandLockScope lock(camera);
  camera.DoSetBrightness(ReplyInt(reply, "brightness", 0));
  return zvroRead;
}

TZVReadOutcome AxisUsers(TZVCamera& camera) {
  const std::string text =
      camera.ExecuteAnswer(AxisCGI(camera, "pwdgrp", "action=get")).value_or("");
  const TReplyKeys reply(text);
  // An empty or foreign answer wipes no account.
  if (std::ranges::none_of(kAccessGroups, [&](const TAccessGroup& group) {
        return ReplyValue(reply, group.Name).has_value();
      })) {
    return NoAnswer(camera);
  }
  // Room for as many accounts as it has.
  ReplaceUsers(camera, [&](TZVCamUserCollection& users) {
    for (const TAccessGroup& group : kAccessGroups) {
      const std::string names = ReplyText(reply, group.Name);
      for (const std::string_view name : Split(names, ',')) {
        const std::string trimmed(Trim(name));
        if (!trimmed.empty() && users.FindUser(trimmed) < 0) {
          users.AddUser(trimmed, "", group.Access);
        }
      }
    }
    return users.Count();
  });
  return zvroRead;
}

void AxisParseNetwork(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  using TNet = TZVCamNetworkProperties;
  TNet& network = camera.Parameters().Network();
  network.Store(TNet::kDynamicIP, ReplyText(reply, "Network.BootProto") == "dhcp");
  network.Store(TNet::kIPAddr, ReplyText(reply, "Network.IPAddress"));
  network.Store(TNet::kSubnetMask, ReplyText(reply, "Network.SubnetMask", "255.255.255.0"));
  network.Store(TNet::kGateway, ReplyText(reply, "Network.DefaultRouter", "192.168.1.0"));
  network.Store(TNet::kDNSServer, ReplyText(reply, "Network.DNSServer1", "192.168.1.0"));
  network.Store(TNet::kHttpPort, std::string("80"));
}

void AxisParseMailService(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  using TMail = TZVMailService;
  TMail& mail = camera.Parameters().MailService();
  std::string port = ReplyText(reply, "SMTP.MailServer1Port");
  if (port.empty()) port = ReplyText(reply, "SMTP.MailServerPort1");
  mail.Store(TMail::kSender, ReplyText(reply, "SMTP.FromEmail"));
  mail.Store(TMail::kSMTPServer, ReplyText(reply, "SMTP.MailServer1"));
  mail.Store(TMail::kSMTPPort, port);
  mail.Store(TMail::kReportInternetIPbyMail, ReplyText(reply, "SMTP.Enabled") == "yes");
  mail.Store(TMail::kNeedAuthentication,
             ReplyText(reply, "SMTP.Authentication.A1.Enabled") == "yes");
  mail.Store(TMail::kSMTPUser, ReplyText(reply, "SMTP.Authentication.A1.UserName"));
  mail.Store(TMail::kSMTPPassword, ReplyText(reply, "SMTP.Authentication.A1.Password"));
  mail.Store(TMail::kSMTPTLS, static_cast<int>(zvtlsNone));
  const std::string receiver = ReplyText(reply, "SMTP.ToEmail");
  mail.DoSetReceivers(receiver.empty() ? TStrings() : TStrings{receiver});
}

void AxisParseFtpService(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  using TFtp = TZVFtpService;
  TFtp& ftp = camera.Parameters().FtpService();
  const std::string prefix = "EventServers.FTP.F0.";
  ftp.Store(TFtp::kServer, ReplyText(reply, prefix + "Address"));
  ftp.Store(TFtp::kPort, ReplyText(reply, prefix + "Port"));
  ftp.Store(TFtp::kUser, ReplyText(reply, prefix + "Login"));
  ftp.Store(TFtp::kPassword, ReplyText(reply, prefix + "Password"));
  ftp.Store(TFtp::kUploadFolder, ReplyText(reply, prefix + "UploadPath"));
  ftp.Store(TFtp::kMode,
            static_cast<int>(ReplyText(reply, prefix + "Passive") == "no" ? ftpmPORT : ftpmPASV));
  ftp.Store(TFtp::kUploadInterval, 0);
  ftp.Store(TFtp::kUploadImageEnabled, !ReplyText(reply, prefix + "Name").empty());
}

namespace {

// "CET-1" is an hour east: -3600 in the camera's sign. Nothing without a number of hours that a
// zone can have.
std::optional<int> POSIXTimeZone(std::string_view text) {
  constexpr int kMostHours = 24;
  size_t at = 0;
  while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
  size_t end = at;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  const std::optional<int> hours = ParseInt(text.substr(at, end - at));
  if (!hours || *hours < -kMostHours || *hours > kMostHours) return std::nullopt;
  return *hours * 3600;
}

// Days since 1970 of a civil date.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::array<int, 3> ThreeNumbers(const std::string& text, char separator, bool isDate) {
  const std::vector<std::string_view> parts = Split(text, separator);
  std::array<int, 3> numbers{};
  if (parts.size() != 3) throw EConvertError("'" + text + "' is not a valid date or time");
  for (size_t i = 0; i < 3; ++i) {
    const std::optional<int> number = ParseInt(Trim(parts[i]));
    if (!number) throw EConvertError("'" + text + "' is not a valid date or time");
    numbers[i] = *number;
  }
  const bool valid =
      isDate ? numbers[1] >= 1 && numbers[1] <= 12 && numbers[2] >= 1 && numbers[2] <= 31
             : numbers[0] >= 0 && numbers[0] < 24 && numbers[1] >= 0 && numbers[1] < 60 &&
                   numbers[2] >= 0 && numbers[2] < 60;
  if (!valid) throw EConvertError("'" + text + "' is not a valid date or time");
  return numbers;
}

}  // namespace

void AxisParseDateTime(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  TZVDateTimeParameter& clock = camera.Parameters().DateTimeParameter();
  if (ReplyValue(reply, "Time.ServerTime")) {
    const auto date = ThreeNumbers(ReplyText(reply, "Time.ServerDate"), '-', true);
    const auto time = ThreeNumbers(ReplyText(reply, "Time.ServerTime"), ':', false);
    const int64_t seconds =
        DaysFromCivil(date[0], static_cast<unsigned>(date[1]), static_cast<unsigned>(date[2])) *
            86400 +
        time[0] * 3600 + time[1] * 60 + time[2];
    clock.DoSetNowCam(seconds, TZVDateTimeParameter::ComputerNow());
  }
  if (const std::optional<std::string> zone = ReplyValue(reply, "Time.POSIXTimeZone")) {
    if (const std::optional<int> seconds = POSIXTimeZone(*zone)) {
      clock.Store(TZVDateTimeParameter::kTimeZone, *seconds);
    }
  }
  const std::string server = ReplyText(reply, "Time.NTP.Server");
  // A camera that names no server does not set its clock by one.
  clock.Store(TZVDateTimeParameter::kNTPEnabled, !server.empty() && server != "0.0.0.0");
  clock.Store(TZVDateTimeParameter::kNTPServer, server);
}

void AxisParsePTZSettings(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  TZVPTZSettings& ptz = camera.Parameters().PTZSettings();
  const bool hasLed = ReplyValue(reply, "StatusLED.Usage").has_value();
  ptz.Store(TZVPTZSettings::kLedMode, static_cast<int>(hasLed ? lmOn : lmOff));
  ptz.Store(TZVPTZSettings::kAutoLed, hasLed);
}

// --- The class, over the maker's table and the same functions

std::string TZVAxisAPI::DoGetCGI(const std::string& host, uint16_t port, std::string_view script,
                                 const std::string& userName, const std::string& password,
                                 const std::string& params) {
  return UserInfoCGI(host, port, "axis-cgi/" + std::string(script) + ".cgi", userName, password,
                     params);
}
std::string TZVAxisAPI::GetCGI(const TZVCamera& camera, std::string_view script,
                               const std::string& params) {
  return AxisCGI(camera, script, params);
}
TZVReadOutcome TZVAxisAPI::GetCameraParameters(TZVCamera& camera) {
  return AxisCameraParameters(camera);
}
TZVReadOutcome TZVAxisAPI::GetImageSettings(TZVCamera& camera) { return AxisImageSettings(camera); }
TZVReadOutcome TZVAxisAPI::GetUsers(TZVCamera& camera) { return AxisUsers(camera); }
void TZVAxisAPI::ParseCameraParameters(TZVCamera& camera, const std::string& reply) {
  AxisParseCameraParameters(camera, reply);
}
void TZVAxisAPI::ParseNetwork(TZVCamera& camera, const std::string& reply) {
  AxisParseNetwork(camera, reply);
}
void TZVAxisAPI::ParseMailService(TZVCamera& camera, const std::string& reply) {
  AxisParseMailService(camera, reply);
}
void TZVAxisAPI::ParseFtpService(TZVCamera& camera, const std::string& reply) {
  AxisParseFtpService(camera, reply);
}
void TZVAxisAPI::ParseDateTime(TZVCamera& camera, const std::string& reply) {
  AxisParseDateTime(camera, reply);
}
void TZVAxisAPI::ParsePTZSettings(TZVCamera& camera, const std::string& reply) {
  AxisParsePTZSettings(camera, reply);
}
bool TZVAxisAPI::AddUser(TZVCamera& camera, int index) {
  return ChangeUsers(camera, zvcioAdd, index);
}
bool TZVAxisAPI::DeleteUser(TZVCamera& camera, int index) {
  return ChangeUsers(camera, zvcioDelete, index);
}
bool TZVAxisAPI::ModifyUser(TZVCamera& camera, int index) {
  return ChangeUsers(camera, zvcioModify, index);
}
std::string TZVAxisAPI::GetMoveURL(TZVCamera& camera, TZVCamMovementEx direction) {
  std::string url1;
  std::string url2;
  kAxis.GetMoveURLs(camera, direction, url1, url2);
  return url1;
}
std::string TZVAxisAPI::GetStopURL(TZVCamera& camera, TZVCamMovementEx direction) {
  return kAxis.GetStopURL(camera, direction);
}

}  // namespace vidpack
