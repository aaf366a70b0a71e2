// The second Foscam generation: one CGI entry that takes the command in "cmd", and XML answers
// under CGI_Result whose "result" element is 0 when the camera did what it was asked.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCamMakers.h>
#include <vidpack/camera/control/MZVFoscamAPI2.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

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

constexpr std::array<TZVCamPropertyRequest, 7> kPropertyCommands{{
    {zvcp_dmAlias, "setDevName", "&devName="},
    {zvcp_dmUPnPtoMapPort, "setUPnPConfig", "&isEnable="},
    {zvcp_Brightness, "setBrightness", "&brightness="},
    {zvcp_Contrast, "setContrast", "&constrast="},  // so the camera spells it
    {zvcp_Hue, "setHue", "&hue="},
    {zvcp_Saturation, "setSaturation", "&saturation="},
    {zvcp_Sharpness, "setSharpness", "&sharpness="},
}};

// The camera's power frequency numbers, by TZVVideoMode.
constexpr std::array<int, vmOutdoor + 1> kPowerFrequencies{1, 0, 2};

std::string Flag(bool value) { return value ? "1" : "0"; }

// The request for `command`; empty for no command. `extraParams` is a run of "&name=value",
// encoded already.
std::string FoscamVer2CGI(const TZVCamera& camera, std::string_view command,
                          const std::string& extraParams) {
  return TZVFoscamAPI_Ver1_2::DoGetCGI(camera.CameraHost(), camera.CameraPort(), command,
                                       camera.UserName(), camera.UserPassword(), extraParams);
}

// A CGI_Result whose result code, when it has one, is 0.
bool IsFoscamVer2Answer(const std::string& reply) {
  if (reply.find(kResultRoot) == std::string::npos) return false;
  return !XML_HasValue(reply, "result") || XML_GetValueInt(reply, "result", -1) == 0;
}

std::string Ask(TZVCamera& camera, std::string_view command, const std::string& params = "") {
  const std::string reply =
      camera.ExecuteAnswer(FoscamVer2CGI(camera, command, params)).value_or("");
  return IsFoscamVer2Answer(reply) ? reply : std::string();
}

bool Send(TZVCamera& camera, std::string_view command, const std::string& params = "") {
  return !Ask(camera, command, params).empty();
}

// Asks `command` and stores its answer under the command lock; no answer changes nothing.
TZVReadOutcome Read(TZVCamera& camera, std::string_view command, TZVCamAPIParseProcedure store) {
  const std::string reply = Ask(camera, command);
  if (reply.empty()) return NoAnswer(camera);
  const TCommandLockScope lock(camera);
  store(camera, reply);
  return zvroRead;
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
         "&bitRate=" + std::to_string(bitrate) +
         "&frameRate=" + std::to_string(camera.FramePerSecInt()) + "&GOP=30&isVBR=0";
}

// Mirroring first, then the flip; both as one command, so that the lock cannot drop the second.
bool SetFlip(TZVCamera& camera, const std::string& flipText) {
  const int flip = StrictInt(flipText);
  const std::string mirror =
      FoscamVer2CGI(camera, "mirrorVideo", "&isMirror=" + Flag((flip & 2) != 0));
  const std::string flipURL =
      FoscamVer2CGI(camera, "flipVideo", "&isFlip=" + Flag((flip & 1) != 0));
  return camera.MultiExecute2(
      mirror, flipURL, zvcmdFlipHorizontallyFlipVertically,
      [&camera](TZVCamCommandThread& thread) { camera.ThreadDoneVideoPropertyFor(thread); });
}

bool GetWirelessLanScanResults(TZVCamera& camera);

bool CallMethod(TZVCamera& camera, TZVCamMethod method, const std::string& param1,
                std::string& result) {
  result.clear();
  switch (method) {
    case zvcm_wlScan:
      return Send(camera, "refreshWifiList");
    case zvcm_wlScanResults:
      return GetWirelessLanScanResults(camera);
    case zvcm_dmUpgradeDeviceFirmware:
      return Send(camera, "fwUpgrade", "&file=" + PercentEncode(param1));
    case zvcm_dmBackup:  // the file takes the bytes as they come; none are kept here
      return camera.GetFileHTTP(FoscamVer2CGI(camera, "exportConfig", ""), camera.UserName(),
                                camera.UserPassword(), nullptr, param1, !param1.empty());
    case zvcm_dmRestoreFactorySettings:
      return camera.SendURL(FoscamVer2CGI(camera, "restoreToFactorySetting", ""));
    case zvcm_dmRebootDevice:
      return camera.SendURL(FoscamVer2CGI(camera, "rebootSystem", ""));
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
    const int number = StrictInt(value);
    std::string_view resolution = kResolutionCodes.at(camera.VideoResolution());
    int bitrate = camera.Parameters().Decoder().Bitrate();
    if (property == zvcp_VideoResolution) {
      if (number <= zvDefault || number > zv1900_1280) return {};
      resolution = kResolutionCodes[static_cast<size_t>(number)];
    } else {
      bitrate = number;
    }
    const std::string streamType = StreamType(camera, ChannelName(camera));
    return FoscamVer2CGI(camera, "setVideoStreamParam",
                         StreamParams(camera, streamType, resolution, bitrate));
  }
  if (property == zvcp_VideoMode) {
    const int mode = StrictInt(value);
    const int frequency = mode >= vm50HZ && mode <= vmOutdoor ? kPowerFrequencies[mode] : -1;
    return FoscamVer2CGI(camera, "setPwrFreq", "&freq=" + std::to_string(frequency));
  }
  const TZVCamPropertyRequest* found = FindPropertyRequest(kPropertyCommands, property);
  if (!found) return {};
  return FoscamVer2CGI(camera, found->Script, std::string(found->Parameter) + PercentEncode(value));
}

// Sends the camera's size and bit rate to the stream of `channel`, before it is played.
void SendStreamParams(TZVCamera& camera, const std::string& channel) {
  const std::string streamType = StreamType(camera, channel);
  camera.MultiExecuteVideoProperty(
      FoscamVer2CGI(camera, "setVideoStreamParam",
                    StreamParams(camera, streamType, kResolutionCodes.at(camera.VideoResolution()),
                                 camera.Parameters().Decoder().Bitrate())),
      zvcmdVideoResolution);
}

std::string GetMJpegURL(TZVCamera& camera) {
  SendStreamParams(camera, "Sub");
  camera.ExecuteAnswer(FoscamVer2CGI(camera, "setSubStreamFormat", "&format=1"), true).value_or("");
  const std::string url = FoscamVer2CGI(camera, "GetMJStream", "");
  if (camera.ExecuteAnswer(url, true, 100).value_or("").starts_with(kResultRoot)) {
    return TZVFoscamAPI_Ver1_2::GetMJpegURL2(camera);
  }
  return url;
}

std::string GetH264URL(TZVCamera& camera) {
  const bool main = camera.CameraChannel() == 1;
  SendStreamParams(camera, main ? "Main" : "Sub");
  // The stream settings above may still hold the lock in the no-wait mode.
  if (!main)
    camera.ExecuteAnswer(FoscamVer2CGI(camera, "setSubStreamFormat", "&format=0"), true)
        .value_or("");
  return RTSPURL(camera, main ? "/videoMain" : "/videoSub");
}

constexpr TZVColorRange kColorRanges[] = {{zvccpBrightness, 0, 100, 50},
                                          {zvccpContrast, 0, 100, 50},
                                          {zvccpSaturation, 0, 100, 50},
                                          {zvccpHue, 0, 100, 50},
                                          {zvccpSharpness, 0, 100, 50}};

void GetMoveURLs(TZVCamera& camera, TZVCamMovementEx direction, std::string& url1,
                 std::string& /*url2*/) {
  url1 = FoscamVer2CGI(camera, kMoveCommands.at(direction), "");
}

std::string GetStopURL(TZVCamera& camera, TZVCamMovementEx /*direction*/) {
  return FoscamVer2CGI(camera, "ptzStopRun", "");
}

// --- Readers

TZVReadOutcome GetImageSettings(TZVCamera& camera) {
  const std::string streamType = StreamType(camera, ChannelName(camera));
  const std::string streamText = Ask(camera, "getVideoStreamParam");
  const TReplyTags stream(streamText);
  const std::string imageText = Ask(camera, "getImageSetting");
  const TReplyTags image(imageText);
  const std::string mirrorText = Ask(camera, "getMirrorAndFlipSetting");
  const TReplyTags mirror(mirrorText);
  if (streamText.empty() || imageText.empty() || mirrorText.empty())
    return NoAnswer(camera);  // keep what was known
  const TCommandLockScope lock(camera);
  const std::string code = std::to_string(XML_GetValueInt(stream, "resolution" + streamType, 0));
  const auto found = std::ranges::find(kResolutionCodes, code);
  camera.DoSetVideoResolution(
      found == kResolutionCodes.end()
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
  return zvroRead;
}

TZVReadOutcome GetUsers(TZVCamera& camera) {
  const std::string listText = Ask(camera, "getUserList");
  const TReplyTags list(listText);
  if (listText.empty()) return NoAnswer(camera);  // an empty answer wipes no account
  struct TAccount {
    std::string Name;
    TZVUserAccess Access;
    std::string Password;
  };
  std::vector<TAccount> accounts;
  // The camera's own count, and no more than a camera has; one password request for each account.
  const int slots = std::clamp(XML_GetValueInt(list, "usrCnt", 0), 0, kMostCameraAccounts);
  for (int i = 1; i <= slots; ++i) {
    const std::string tag = "usr" + std::to_string(i);
    if (!XML_HasValue(list, tag)) break;  // however many the camera claims
    const std::string entry = XML_GetValue(list, tag);
    const size_t plus = entry.find('+');
    TAccount account{entry.substr(0, plus), uaVisitor, {}};
    if (plus != std::string::npos) {
      const int privilege = ParseInt(Trim(entry.substr(plus + 1))).value_or(0);
      account.Access = FoscamAccessOf(privilege, uaVisitor);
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
  ReplaceUsers(camera, [&](TZVCamUserCollection& users) {
    for (const TAccount& account : accounts)
      users.AddUser(account.Name, account.Password, account.Access);
    return slots;
  });
  return zvroRead;
}

bool AddAccount(TZVCamera& camera, const TZVCamUser& user) {
  return Send(camera, "addAccount",
              "&usrName=" + PercentEncode(user.UserName()) +
                  "&usrPwd=" + PercentEncode(user.Password()) +
                  "&privilege=" + std::to_string(FoscamPrivilegeOf(user.Access())));
}

bool RemoveAccount(TZVCamera& camera, const std::string& userName) {
  return Send(camera, "delAccount", "&usrName=" + PercentEncode(userName));
}

bool ModifyAccount(TZVCamera& camera, const TZVCamUser& user);

constexpr TZVAccountRequests kAccountRequests{AddAccount, RemoveAccount, ModifyAccount};

bool ModifyAccount(TZVCamera& camera, const TZVCamUser& user) {
  // The camera changes a level only by a new account.
  if (user.Access() != user.OldAccess()) return ReplaceAccount(camera, user, kAccountRequests);
  if (user.UserName() == user.OldUserName() && user.Password() == user.OldPassword()) return true;
  return Send(camera, "changeUserNameAndPwdTogether",
              "&usrName=" + PercentEncode(user.OldUserName()) + "&newUsrName=" +
                  PercentEncode(user.UserName()) + "&oldPwd=" + PercentEncode(user.OldPassword()) +
                  "&newPwd=" + PercentEncode(user.Password()));
}

bool ChangeUsers(TZVCamera& camera, TZVCollectionItemOperation operation, int index) {
  return ChangeAccount(camera, operation, index, kAccountRequests);
}

void StoreNetwork(TZVCamera& camera, const std::string& text) {
  const TReplyTags reply(text);
  TZVCamNetworkProperties& network = camera.Parameters().Network();
  using TNet = TZVCamNetworkProperties;
  network.Store(TNet::kSubnetMask, XML_GetValueDef(reply, "mask", "255.255.255.0"));
  network.Store(TNet::kGateway, XML_GetValueDef(reply, "gate", "192.168.1.0"));
  network.Store(TNet::kDNSServer, XML_GetValueDef(reply, "dns1", "192.168.1.0"));
  network.Store(TNet::kHttpPort, XML_GetValueDef(reply, "port", "80"));
  const std::string ip = XML_GetValue(reply, "ip");
  network.Store(TNet::kIPAddr, ip);
  network.Store(TNet::kDynamicIP, XML_GetValue(reply, "isDHCP") == "1" || ip.empty());
}

TZVReadOutcome GetNetwork(TZVCamera& camera) { return Read(camera, "getIPInfo", StoreNetwork); }

std::string SetNetworkURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  TZVCamNetworkProperties& network = camera.Parameters().Network();
  return FoscamVer2CGI(
      camera, "setIpInfo",
      "&isDHCP=" + Flag(network.DynamicIP()) + "&ip=" + PercentEncode(network.IPAddr()) + "&gate=" +
          PercentEncode(network.Gateway()) + "&mask=" + PercentEncode(network.SubnetMask()) +
          "&dns1=" + PercentEncode(network.DNSServer()));
}

// --- The other groups

TZVReadOutcome GetCameraParameters(TZVCamera& camera) {
  const std::string infoText = Ask(camera, "getDevInfo");
  const TReplyTags info(infoText);
  if (infoText.empty()) return NoAnswer(camera);
  const std::string upnpText = Ask(camera, "getUPnPConfig");
  const TReplyTags upnp(upnpText);
  const TCommandLockScope lock(camera);
  TZVCameraParameters& model = camera.Parameters();
  model.DoSetIdentity(XML_GetValue(info, "productName"), XML_GetValue(info, "firmwareVer"));
  model.SetAliasFromAPI(XML_GetValue(info, "devName"));
  model.DoSetUPnPtoMapPort(XML_GetValueBool(upnp, "isEnable"));
  return zvroRead;
}

void StoreDateTime(TZVCamera& camera, const std::string& text) {
  const TReplyTags reply(text);
  TZVDateTimeParameter& clock = camera.Parameters().DateTimeParameter();
  if (XML_HasValue(reply, "year")) {
    const int year = XML_GetValueInt(reply, "year", 0);
    const int month = XML_GetValueInt(reply, "mon", 0);
    const int day = XML_GetValueInt(reply, "day", 0);
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    if (!date.ok()) throw EConvertError("not a valid date");
    const int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    // Widened first: the camera's hour and minute are not range-checked.
    clock.DoSetNowCam(days * 86400 + int64_t{XML_GetValueInt(reply, "hour", 0)} * 3600 +
                          int64_t{XML_GetValueInt(reply, "minute", 0)} * 60 +
                          XML_GetValueInt(reply, "sec", 0),
                      TZVDateTimeParameter::ComputerNow());
  }
  if (XML_HasValue(reply, "timeZone")) {
    clock.Store(TZVDateTimeParameter::kTimeZone, XML_GetValueInt(reply, "timeZone", 0));
  }
  if (XML_HasValue(reply, "timeSource")) {
    clock.Store(TZVDateTimeParameter::kNTPEnabled, XML_GetValueBool(reply, "timeSource"));
  }
  if (XML_HasValue(reply, "ntpServer")) {
    clock.Store(TZVDateTimeParameter::kNTPServer, XML_GetValue(reply, "ntpServer"));
  }
}

TZVReadOutcome GetDateTime(TZVCamera& camera) {
  return Read(camera, "getSystemTime", StoreDateTime);
}

std::string SetDateTimeURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  TZVDateTimeParameter& clock = camera.Parameters().DateTimeParameter();
  // The camera keeps wall time: the model's, or this computer's own.
  int64_t now = clock.Now();
  if (clock.SyncWithPC()) {
    const time_t utc = static_cast<time_t>(TZVDateTimeParameter::ComputerNow());
    tm local{};
    localtime_r(&utc, &local);
    now = static_cast<int64_t>(utc) + local.tm_gmtoff;
  }
  // Whole days down, and the seconds of the day, for any clock the model may hold.
  constexpr int64_t kDay = 86400;
  const bool before1970 = now % kDay < 0;
  const std::chrono::sys_days days{std::chrono::days(now / kDay - (before1970 ? 1 : 0))};
  const std::chrono::year_month_day date{days};
  const int64_t second = now % kDay + (before1970 ? kDay : 0);
  return FoscamVer2CGI(
      camera, "setSystemTime",
      "&timeSource=" + Flag(clock.NTPEnabled()) + "&ntpServer=" + PercentEncode(clock.NTPServer()) +
          "&dateFormat=0&timeFormat=1&timeZone=" + std::to_string(clock.TimeZone()) +
          "&isDst=0&dst=0&year=" + std::to_string(static_cast<int>(date.year())) +
          "&mon=" + std::to_string(static_cast<unsigned>(date.month())) +
          "&day=" + std::to_string(static_cast<unsigned>(date.day())) +
          "&hour=" + std::to_string(second / 3600) + "&minute=" + std::to_string(second / 60 % 60) +
          "&sec=" + std::to_string(second % 60));
}

void StoreMailService(TZVCamera& camera, const std::string& text) {
  const TReplyTags reply(text);
  using TMail = TZVMailService;
  TMail& mail = camera.Parameters().MailService();
  mail.Store(TMail::kSender, XML_GetValue(reply, "sender"));
  mail.Store(TMail::kSMTPServer, XML_GetValue(reply, "server"));
  mail.Store(TMail::kSMTPPort, XML_GetValue(reply, "port"));
  mail.Store(TMail::kReportInternetIPbyMail, XML_GetValueBool(reply, "isEnable"));
  mail.Store(TMail::kNeedAuthentication, XML_GetValue(reply, "isNeedAuth") == "1");
  mail.Store(TMail::kSMTPUser, XML_GetValue(reply, "user"));
  mail.Store(TMail::kSMTPPassword, XML_GetValue(reply, "password"));
  mail.Store(TMail::kSMTPTLS,
             std::clamp(XML_GetValueInt(reply, "tls", 0), 0, static_cast<int>(zvtlsStartTLS)));
  TStrings receivers;
  const std::string list = XML_GetValue(reply, "reciever");  // so the camera spells it
  if (!list.empty()) {
    for (const std::string_view receiver : Split(list, ',')) receivers.emplace_back(receiver);
  }
  mail.DoSetReceivers(std::move(receivers));
}

TZVReadOutcome GetMailService(TZVCamera& camera) {
  return Read(camera, "getSMTPConfig", StoreMailService);
}

std::string SetMailServiceURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  TZVMailService& mail = camera.Parameters().MailService();
  std::string login = "&isNeedAuth=0&tls=0&user=&password=";
  if (mail.Authentication().NeedAuthentication()) {
    login = "&isNeedAuth=1&tls=" + std::to_string(mail.Authentication().SMTPTLS()) +
            "&user=" + PercentEncode(mail.Authentication().SMTPUser()) +
            "&password=" + PercentEncode(mail.Authentication().SMTPPassword());
  }
  std::string receivers;
  for (const std::string& receiver : mail.ReceiverTexts()) {
    if (!receivers.empty()) receivers += ",";
    receivers += PercentEncode(receiver);
  }
  return FoscamVer2CGI(camera, "setSMTPConfig",
                       "&isEnable=" + Flag(mail.ReportInternetIPbyMail()) +
                           "&server=" + PercentEncode(mail.SMTPServer()) +
                           "&port=" + PercentEncode(mail.SMTPPort()) + login +
                           "&sender=" + PercentEncode(mail.Sender()) + "&receiver=" + receivers);
}

void StoreFtpService(TZVCamera& camera, const std::string& text) {
  const TReplyTags reply(text);
  std::string address = XML_GetValue(reply, "ftpAddr");
  if (StartsText(address, "ftp://")) address.erase(0, 6);
  const size_t slash = address.find('/');
  using TFtp = TZVFtpService;
  TFtp& ftp = camera.Parameters().FtpService();
  ftp.Store(TFtp::kServer, address.substr(0, slash));
  ftp.Store(TFtp::kUploadFolder, slash == std::string::npos ? "" : address.substr(slash + 1));
  ftp.Store(TFtp::kPort, XML_GetValue(reply, "ftpPort"));
  ftp.Store(TFtp::kUser, XML_GetValue(reply, "userName"));
  ftp.Store(TFtp::kPassword, XML_GetValue(reply, "password"));
  ftp.Store(TFtp::kMode,
            static_cast<int>(XML_GetValueInt(reply, "mode", 1) == 0 ? ftpmPASV : ftpmPORT));
  ftp.Store(TFtp::kUploadImageEnabled, false);
  ftp.Store(TFtp::kUploadInterval, 0);
}

TZVReadOutcome GetFtpService(TZVCamera& camera) {
  return Read(camera, "getFtpConfig", StoreFtpService);
}

std::string SetFtpServiceURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  TZVFtpService& ftp = camera.Parameters().FtpService();
  return FoscamVer2CGI(
      camera, "setFtpConfig",
      "&ftpAddr=ftp://" + PercentEncode(ftp.Server()) + "/" + PercentEncode(ftp.UploadFolder()) +
          "&ftpPort=" + PercentEncode(ftp.Port()) +
          "&mode=" + (ftp.Mode() == ftpmPASV ? "0" : "1") +
          "&userName=" + PercentEncode(ftp.User()) + "&password=" + PercentEncode(ftp.Password()));
}

// The camera's sensitivity codes and the model's values.
struct TSensitivity {
  std::string_view Code;
  int Value;
};
constexpr std::array<TSensitivity, 5> kSensitivities{
    {{"4", 1}, {"3", 2}, {"0", 3}, {"1", 5}, {"2", 10}}};

std::string SensitivityCode(int value) {
  if (value == 0 || value == 1) return "4";
  if (value == 2) return "3";
  if (value == 3) return "0";
  if (value >= 8 && value <= 10) return "2";
  return "1";
}

constexpr int kTriggerIntervalOffset = 5;

TZVReadOutcome GetAlarmService(TZVCamera& camera) {
  const std::string recordText = Ask(camera, "getLocalAlarmRecordConfig");
  const TReplyTags record(recordText);
  const std::string snapText = Ask(camera, "getSnapConfig");
  const TReplyTags snap(snapText);
  const std::string ioText = Ask(camera, "getIOAlarmConfig");
  const TReplyTags io(ioText);
  const std::string motionText = Ask(camera, "getMotionDetectConfig");
  const TReplyTags motion(motionText);
  if (motionText.empty()) return NoAnswer(camera);
  using TAlarm = TZVAlarmService;
  std::array<int64_t, TAlarm::kDays> days{};
  std::array<bool, TAlarm::kDays> hasDay{};
  for (int n = 0; n < TAlarm::kDays; ++n) {
    const std::string tag = "schedule" + std::to_string(n);
    if ((hasDay[n] = XML_HasValue(motion, tag))) days[n] = StrictInt64(XML_GetValue(motion, tag));
  }
  std::array<std::optional<int64_t>, TAlarm::kAreaSide> rows{};
  for (int n = 0; n < TAlarm::kAreaSide; ++n) {
    const std::string tag = "area" + std::to_string(n);
    if (XML_HasValue(motion, tag)) rows[n] = StrictInt64(XML_GetValue(motion, tag));
  }
  const TCommandLockScope lock(camera);
  TAlarm& alarm = camera.Parameters().AlarmService();
  for (int day = 1; day <= TAlarm::kDays; ++day) {
    for (int hour = 0; hour < TAlarm::kHours; ++hour) {
      const int64_t v = hasDay[day - 1] ? days[day - 1] : 0;
      alarm.DoSetScheduler(hour, day,
                           (v >> 2 * hour & 1 ? 1 : 0) + (v >> (2 * hour + 1) & 1 ? 4 : 0));
    }
  }
  for (int row = 0; row < TAlarm::kAreaSide; ++row) {
    for (int col = 0; col < TAlarm::kAreaSide; ++col) {
      alarm.DoSetArea(col, row, rows[row] ? static_cast<int>(*rows[row] >> col & 1) : -1);
    }
  }
  const int linkage = XML_GetValueInt(motion, "linkage", 0);
  const std::string sensitivity = XML_GetValue(motion, "sensitivity");
  const auto found = std::ranges::find(kSensitivities, sensitivity, &TSensitivity::Code);
  alarm.Store(TAlarm::kMotionDetectEnabled, XML_GetValueBool(motion, "isEnable"));
  alarm.Store(TAlarm::kMotionDetectSensitivity, found == kSensitivities.end() ? 0 : found->Value);
  alarm.Store(TAlarm::kAlarmInputEnabled, false);
  alarm.Store(TAlarm::kAlarmTriggerLevel, std::clamp(XML_GetValueInt(io, "alarmLevel", 0), 0, 1));
  alarm.Store(TAlarm::kAlarmTriggerInterval,
              static_cast<int>(std::min<int64_t>(
                  int64_t{XML_GetValueInt(motion, "triggerInterval", 0)} + kTriggerIntervalOffset,
                  std::numeric_limits<int>::max())));
  alarm.Store(
      TAlarm::kSchedulerSnapPicQuality,
      std::clamp(XML_GetValueInt(snap, "snapPicQuality", 0), 0, static_cast<int>(zvmpqHigh)));
  alarm.Store(TAlarm::kSchedulerSaveLocation,
              std::clamp(XML_GetValueInt(snap, "saveLocation", 0), 0, static_cast<int>(zvmslFTP)));
  alarm.Store(TAlarm::kOutputLevel, static_cast<int>(zvalLow));
  alarm.Store(TAlarm::kIOLinkage, false);
  alarm.Store(TAlarm::kSendMail, (linkage & 2) != 0);
  alarm.Store(TAlarm::kUploadImageEnabled, (linkage & 4) != 0);
  alarm.Store(TAlarm::kUploadImageInterval, XML_GetValueInt(motion, "snapInterval", 0));
  alarm.Store(TAlarm::kRing, (linkage & 1) != 0);
  alarm.Store(TAlarm::kAlarmRecord,
              (linkage & 8) != 0 || XML_GetValueBool(record, "isEnableLocalAlarmRecord"));
  alarm.Store(TAlarm::kRecordSec, XML_GetValueInt(record, "localAlarmRecordSecs", 0));
  alarm.Store(TAlarm::kScheduler, alarm.IsSchedulerSet());
  return zvroRead;
}

std::string SetAlarmServiceURL(TZVCamera& camera, int index) {
  using TAlarm = TZVAlarmService;
  TAlarm& alarm = camera.Parameters().AlarmService();
  if (index == 1) {
    return FoscamVer2CGI(camera, "setLocalAlarmRecordConfig",
                         "&isEnableLocalAlarmRecord=" + Flag(alarm.AlarmRecord()) +
                             "&localAlarmRecordSecs=" + std::to_string(alarm.RecordSec()));
  }
  if (index == 2) {
    return FoscamVer2CGI(
        camera, "setSnapConfig",
        "&snapPicQuality=" + std::to_string(alarm.Get<int>(TAlarm::kSchedulerSnapPicQuality)) +
            "&saveLocation=" + std::to_string(alarm.Get<int>(TAlarm::kSchedulerSaveLocation)));
  }
  if (index != 0) return {};
  const int interval = alarm.UploadImageEnabled() ? alarm.UploadImageInterval() : 0;
  const int linkage = (alarm.Get<bool>(TAlarm::kRing) ? 1 : 0) + (alarm.SendMail() ? 2 : 0) +
                      (interval > 0 ? 4 : 0) + (alarm.AlarmRecord() ? 8 : 0);
  std::string params = "&isEnable=" + Flag(alarm.MotionDetectEnabled());
  bool scheduled = false;
  if (alarm.MotionDetectEnabled() || alarm.AlarmInputEnabled()) {
    params +=
        "&linkage=" + std::to_string(linkage) + "&snapInterval=" + std::to_string(interval) +
        "&sensitivity=" + SensitivityCode(alarm.MotionDetectSensitivity()) + "&triggerInterval=" +
        std::to_string(std::max<int64_t>(
            0, int64_t{alarm.Get<int>(TAlarm::kAlarmTriggerInterval)} - kTriggerIntervalOffset));
    scheduled = alarm.Scheduler();
  } else {
    params += "&linkage=0&snapInterval=0&sensitivity=Low&triggerInterval=0";
  }
  for (int day = 1; day <= TAlarm::kDays; ++day) {
    params += "&schedule" + std::to_string(day - 1) + "=";
    if (!scheduled) continue;
    uint64_t bits = 0;
    for (int hour = 0; hour < TAlarm::kHours; ++hour) {
      const int cell = alarm.GetScheduler(hour, day);
      if (cell & 1) bits |= uint64_t{1} << 2 * hour;
      if (cell & 4) bits |= uint64_t{1} << (2 * hour + 1);
    }
    params += std::to_string(bits);
  }
  for (int row = 0; row < TAlarm::kAreaSide; ++row) {
    int bits = 0;
    for (int col = 0; col < TAlarm::kAreaSide; ++col) bits |= (alarm.GetArea(col, row) & 1) << col;
    params += "&area" + std::to_string(row) + "=" + std::to_string(bits);
  }
  return FoscamVer2CGI(camera, "setMotionDetectConfig", params);
}

// A key's length: 128 bits only for a key that is there.
constexpr TZVWEPNames kWEPNames{"&authMode=", "&keyFormat=", "&defaultKey=", "Len",
                                [](const TZVWEPKeyData& key) -> std::string {
                                  return !key.Key.empty() && key.KeyBits == zveb128bits ? "128"
                                                                                        : "64";
                                }};

// The camera's encryption numbers: 4 is an old WEP, read as WEP.
TZVWiFiEncryption EncryptionOf(int code) {
  switch (code) {
    case 1:
    case 4:
      return zvetWEP;
    case 2:
      return zvetWPA_Personal_TKIP;
    case 3:
      return zvetWPA2_Personal_TKIP;
    default:
      return zvetNone;
  }
}

int EncryptionCode(TZVWiFiEncryption encryption) {
  switch (encryption) {
    case zvetWEP:
      return 1;
    case zvetWPA_Personal_TKIP:
    case zvetWPA_Personal_AES:
      return 2;
    case zvetWPA2_Personal_AES:
    case zvetWPA2_Personal_TKIP:
      return 3;
    default:
      return 0;
  }
}

void StoreWirelessLan(TZVCamera& camera, const std::string& text) {
  const TReplyTags reply(text);
  TZVWirelessNetworkData network;
  network.SSID = XML_GetValue(reply, "ssid");
  network.Encryption = EncryptionOf(XML_GetValueInt(reply, "encryptType", 0));
  network.ShareKey = XML_GetValue(reply, "psk");
  network.Authentication =
      XML_GetValueInt(reply, "authMode", 0) == 1 ? zvaeShareKey : zvaeOpenSystem;
  network.KeyFormat = XML_GetValueInt(reply, "keyFormat", 0) == 1 ? zvefAscii : zvefHex;
  network.DefaultTXKey = DefaultTXKeyOf(XML_GetValueInt(reply, "defaultKey", 0));
  for (int i = 1; i <= TZVWirelessNetworkData::kWEPKeys; ++i) {
    const std::string n = std::to_string(i);
    TZVWEPKeyData& slot = network.Keys[static_cast<size_t>(i - 1)];
    slot.Key = XML_GetValue(reply, "key" + n);
    if (slot.Key.empty()) continue;  // the slot stays, empty
    slot.KeyBits = XML_GetValueInt(reply, "key" + n + "Len", 0) == 64 ? zveb64bits : zveb128bits;
  }
  TZVWirelessLan& wireless = camera.Parameters().WirelessLan();
  wireless.Store(TZVWirelessLan::kIsUsed, XML_GetValue(reply, "isUseWifi") == "1");
  wireless.DoSetNetworks({network}, 0);
}

TZVReadOutcome GetWirelessLan(TZVCamera& camera) {
  return Read(camera, "getWifiConfig", StoreWirelessLan);
}

std::string SetWirelessLanURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  const std::optional<TZVSentNetwork> sent = NetworkToSend(camera);
  if (!sent) return {};
  const TZVWirelessNetworkData& network = sent->Network;
  return FoscamVer2CGI(
      camera, "setWifiSetting",
      std::string(sent->Used ? "&isEnable=1&isUseWifi=1" : "&isEnable=0&isUseWifi=0") + "&ssid=" +
          PercentEncode(network.SSID) + "&netType=" + std::to_string(network.NetworkType) +
          "&encryptType=" + std::to_string(EncryptionCode(network.Encryption)) +
          "&psk=" + WPAKey(network) + WEPParams(network, kWEPNames));
}

// The request first, the lock only to store; entries count up to "curCnt" or the first missing
// one.
bool GetWirelessLanScanResults(TZVCamera& camera) {
  const std::string replyText = Ask(camera, "getWifiList", "&startNo=0");
  const TReplyTags reply(replyText);
  if (replyText.empty()) return false;
  std::vector<TZVWirelessNetworkData> networks;
  const int count = std::min(XML_GetValueInt(reply, "curCnt", 0), kMostScannedNetworks);
  for (int i = 1; i <= count; ++i) {
    const std::string tag = "ap" + std::to_string(i);
    if (!XML_HasValue(reply, tag)) break;
    const std::string entry = XML_GetValue(reply, tag);
    const std::vector<std::string_view> fields = Split(entry, '+');
    const auto field = [&](size_t n) {
      return n < fields.size() ? std::string(fields[n]) : std::string();
    };
    TZVWirelessNetworkData network;
    network.SSID = field(0);
    network.Mac = field(1);
    network.Quality = ParseInt(Trim(field(2))).value_or(0);
    network.Encryption = EncryptionOf(ParseInt(Trim(field(3))).value_or(0));
    networks.push_back(std::move(network));
  }
  StoreScanResults(camera, std::move(networks));
  return true;
}

constexpr int kMaxSpeed = 4;
constexpr int kMaxRate = 100;

void StorePTZSettings(TZVCamera& camera, const std::string& text) {
  const TReplyTags reply(text);
  // A speed past the camera's range is its fastest or slowest.
  const int rate =
      std::clamp(XML_GetValueInt(reply, "speed", 2), 0, kMaxSpeed) * kMaxRate / kMaxSpeed;
  using TPTZ = TZVPTZSettings;
  TPTZ& ptz = camera.Parameters().PTZSettings();
  ptz.Store(TPTZ::kCenterOnStart, false);
  ptz.Store(TPTZ::kAutoPatrolInterval, 0);
  ptz.Store(TPTZ::kAutoPatrolType, static_cast<int>(ptBoth));
  ptz.Store(TPTZ::kPatrolHoriz, 100);
  ptz.Store(TPTZ::kPatrolVert, 100);
  for (const int id : {TPTZ::kPatrolRate, TPTZ::kPatrolUpRate, TPTZ::kPatrolDownRate,
                       TPTZ::kPatrolLeftRate, TPTZ::kPatrolRightRate}) {
    ptz.Store(id, rate);
  }
}

TZVReadOutcome GetPTZSettings(TZVCamera& camera) {
  return Read(camera, "getPTZSpeed", StorePTZSettings);
}

std::string SetPTZSettingsURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  using TPTZ = TZVPTZSettings;
  const TPTZ& ptz = camera.Parameters().PTZSettings();
  const int64_t sum = int64_t{ptz.Get<int>(TPTZ::kPatrolUpRate)} +
                      ptz.Get<int>(TPTZ::kPatrolDownRate) + ptz.Get<int>(TPTZ::kPatrolLeftRate) +
                      ptz.Get<int>(TPTZ::kPatrolRightRate);
  return FoscamVer2CGI(camera, "setPTZSpeed",
                       "&speed=" + std::to_string(sum / 4 * kMaxSpeed / kMaxRate));
}

void StoreLedSettings(TZVCamera& camera, const std::string& text) {
  const TReplyTags reply(text);
  if (!XML_HasValue(reply, "mode")) return;
  TZVPTZSettings& ptz = camera.Parameters().PTZSettings();
  ptz.Store(TZVPTZSettings::kLedMode, static_cast<int>(lmOn));
  ptz.Store(TZVPTZSettings::kAutoLed, XML_GetValue(reply, "mode") == "0");
}

TZVReadOutcome GetLedSettings(TZVCamera& camera) {
  return Read(camera, "getInfraLedConfig", StoreLedSettings);
}

std::string SetLedSettingsURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  return FoscamVer2CGI(
      camera, "setInfraLedConfig",
      std::string("&mode=") + (camera.Parameters().PTZSettings().AutoLed() ? "0" : "1"));
}

// The bit rate of the stream in use, and with `withResolution` its size too, which this answer
// numbers from 0 up (the picture's reader takes the same element as the camera's size code).
TZVReadOutcome ReadStream(TZVCamera& camera, bool withResolution) {
  const std::string streamType = StreamType(camera, ChannelName(camera));
  const std::string replyText = Ask(camera, "getVideoStreamParam");
  const TReplyTags reply(replyText);
  if (replyText.empty()) return NoAnswer(camera);
  const TCommandLockScope lock(camera);
  const std::string resolution = "resolution" + streamType;
  if (withResolution && XML_HasValue(reply, resolution)) {
    constexpr std::array<TZVVideoResolution, 5> kSizes{zv160_120, zv320_240, zv640_480, zv1024_768,
                                                       zv1280_720};
    const int size = XML_GetValueInt(reply, resolution, -1);
    camera.DoSetVideoResolution(size >= 0 && size < static_cast<int>(kSizes.size())
                                    ? kSizes[static_cast<size_t>(size)]
                                    : zv1900_1280);
  }
  camera.Parameters().Decoder().Store(TZVDecoder::kBitrate,
                                      XML_GetValueInt(reply, "bitRate" + streamType, 0));
  return zvroRead;
}

TZVReadOutcome GetDecoder(TZVCamera& camera) { return ReadStream(camera, false); }

std::string SetDecoderURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  const std::string streamType = StreamType(camera, ChannelName(camera));
  return FoscamVer2CGI(camera, "setVideoStreamParam",
                       "&streamType=" + PercentEncode(streamType) +
                           "&bitRate=" + std::to_string(camera.Parameters().Decoder().Bitrate()));
}

// --- The groups

using TProperties = TZVCamProperties;
constexpr TProperties kPTZProperties{zvcp_PTZSettings,        zvcp_ptzsAutoLed,
                                     zvcp_ptzsPatrolRate,     zvcp_ptzsPatrolUpRate,
                                     zvcp_ptzsPatrolDownRate, zvcp_ptzsPatrolLeftRate,
                                     zvcp_ptzsPatrolRightRate};

// The infrared LED is a group of its own, read and written apart from pan and tilt.
constexpr TZVCamGroupRow kGroups[] = {
    {zvcpNone,
     {zvcp_Switch, zvcp_Bitrate, zvcp_FrameRate, zvcp_SubVideoFormat, zvcp_Parameters},
     {zvcm_Move, zvcm_LedOn, zvcm_LedOff}},
    {zvcpImageSettings,
     {zvcp_FlipHorizontally, zvcp_FlipVertically, zvcp_VideoResolution, zvcp_Brightness,
      zvcp_Contrast, zvcp_Saturation, zvcp_Sharpness},
     {zvcm_Flip, zvcm_ResetImageSettings},
     GetImageSettings},
    {zvcpUsers, {zvcp_Users}, {}, GetUsers},
    {zvcpNetwork,
     TProperties::Range(zvcp_Network, zvcp_netHttpPort),
     {},
     GetNetwork,
     SetNetworkURL},
    {zvcpParameters,
     TProperties::Range(zvcp_dmID, zvcp_dmUPnPtoMapPort),
     {zvcm_dmUpgradeDeviceFirmware, zvcm_dmBackup, zvcm_dmRestoreFactorySettings,
      zvcm_dmRebootDevice, zvcm_dmLog},
     GetCameraParameters},
    {zvcpDateTimeParameter,
     TProperties::Range(zvcp_DateTimeParameter, zvcp_dtpNTPServer),
     {zvul_dtpGetTimeZoneStr},
     GetDateTime,
     SetDateTimeURL},
    {zvcpWirelessLan,
     TProperties::Range(zvcp_WirelessLan, zvcp_wlKeyBits) - TProperties{zvcp_wlNetworkType},
     {zvcm_wlScan, zvcm_wlScanResults},
     GetWirelessLan,
     SetWirelessLanURL},
    {zvcpMailService,
     TProperties::Range(zvcp_MailService, zvcp_msSMTPPassword),
     {},
     GetMailService,
     SetMailServiceURL},
    {zvcpFtpService,
     TProperties::Range(zvcp_FtpService, zvcp_fsMode),
     {},
     GetFtpService,
     SetFtpServiceURL},
    {zvcpAlarmService,
     {zvcp_AlarmService, zvcp_asSchedulerSnapPicQuality, zvcp_asArea, zvcp_asSchedulerSaveLocation,
      zvcp_asMotionDetectEnabled, zvcp_asMotionDetectSensitivity, zvcp_asAlarmInputEnabled,
      zvcp_asAlarmRecord, zvcp_asRecordSecs, zvcp_asRing, zvcp_asAlarmTriggerLevel,
      zvcp_asUploadImageEnabled, zvcp_asUploadImageInterval, zvcp_asSchedulerEnabled},
     {},
     GetAlarmService,
     SetAlarmServiceURL},
    {zvcpPTZSettings, kPTZProperties, {}, GetPTZSettings, SetPTZSettingsURL},
    {zvcpPTZSettingsLed, kPTZProperties, {}, GetLedSettings, SetLedSettingsURL},
    {zvcpDecoder, {zvcp_Decoder, zvcp_dBaudrate}, {}, GetDecoder, SetDecoderURL},
};

const TZVCamMaker kMaker{
    .Groups = kGroups,
    .CallMethod = CallMethod,
    .SetPropURL = SetPropURL,
    .GetMJpegURL = GetMJpegURL,
    .GetH264URL = GetH264URL,
    .ColorRanges = kColorRanges,
    .GetMoveURLs = GetMoveURLs,
    .GetStopURL = GetStopURL,
    .ChangeUsers = ChangeUsers,
};

}  // namespace

const TZVCamMaker& FoscamVer2Maker() { return kMaker; }

TZVReadOutcome FoscamVer2DecoderAndResolution(TZVCamera& camera) {
  return ReadStream(camera, true);
}

// --- The class, over the same functions

using API2 = TZVFoscamAPI_Ver1_2;

std::string API2::DoGetCGI(const std::string& host, uint16_t port, std::string_view command,
                           const std::string& userName, const std::string& password,
                           const std::string& extraParams) {
  if (command.empty()) return {};
  return "http://" + GetHTTPHost(host, port) +
         "/cgi-bin/CGIProxy.fcgi?cmd=" + std::string(command) + extraParams +
         GetUserAndPasswordCGI(userName, password);
}

std::string API2::GetCGI(const TZVCamera& camera, std::string_view command,
                         const std::string& extraParams) {
  return FoscamVer2CGI(camera, command, extraParams);
}

std::string API2::GetUserAndPasswordCGI(const std::string& userName, const std::string& password) {
  if (userName.empty()) return {};
  return "&usr=" + PercentEncode(userName) + "&pwd=" + PercentEncode(password);
}

bool API2::CallMethodStr(TZVCamera& camera, std::string_view command,
                         const std::string& extraParams) {
  return Send(camera, command, extraParams);
}

std::string API2::GetChannelName(const TZVCamera& camera) { return ChannelName(camera); }

std::string API2::GetStreamType(TZVCamera& camera) {
  return StreamType(camera, ChannelName(camera));
}

TZVReadOutcome API2::GetImageSettings(TZVCamera& camera) {
  return vidpack::GetImageSettings(camera);
}
TZVReadOutcome API2::GetUsers(TZVCamera& camera) { return vidpack::GetUsers(camera); }
TZVReadOutcome API2::GetNetwork(TZVCamera& camera) { return vidpack::GetNetwork(camera); }
TZVReadOutcome API2::GetDateTime(TZVCamera& camera) { return vidpack::GetDateTime(camera); }
TZVReadOutcome API2::GetWirelessLan(TZVCamera& camera) { return vidpack::GetWirelessLan(camera); }
TZVReadOutcome API2::GetMailService(TZVCamera& camera) { return vidpack::GetMailService(camera); }
TZVReadOutcome API2::GetFtpService(TZVCamera& camera) { return vidpack::GetFtpService(camera); }
TZVReadOutcome API2::GetAlarmService(TZVCamera& camera) { return vidpack::GetAlarmService(camera); }
TZVReadOutcome API2::GetPTZSettings(TZVCamera& camera) { return vidpack::GetPTZSettings(camera); }
TZVReadOutcome API2::GetLedSettings(TZVCamera& camera) { return vidpack::GetLedSettings(camera); }
TZVReadOutcome API2::GetDecoder(TZVCamera& camera) { return vidpack::GetDecoder(camera); }
TZVReadOutcome API2::GetDecoderAndVideoResolution(TZVCamera& camera) {
  return FoscamVer2DecoderAndResolution(camera);
}
TZVReadOutcome API2::GetCameraParameters(TZVCamera& camera) {
  return vidpack::GetCameraParameters(camera);
}

std::string API2::SetNetworkURL(TZVCamera& camera, int urlIndex) {
  return vidpack::SetNetworkURL(camera, urlIndex);
}
std::string API2::SetDateTimeURL(TZVCamera& camera, int urlIndex) {
  return vidpack::SetDateTimeURL(camera, urlIndex);
}
std::string API2::SetWirelessLanURL(TZVCamera& camera, int urlIndex) {
  return vidpack::SetWirelessLanURL(camera, urlIndex);
}
std::string API2::SetMailServiceURL(TZVCamera& camera, int urlIndex) {
  return vidpack::SetMailServiceURL(camera, urlIndex);
}
std::string API2::SetFtpServiceURL(TZVCamera& camera, int urlIndex) {
  return vidpack::SetFtpServiceURL(camera, urlIndex);
}
std::string API2::SetAlarmServiceURL(TZVCamera& camera, int urlIndex) {
  return vidpack::SetAlarmServiceURL(camera, urlIndex);
}
std::string API2::SetAlarmServiceURL_MotionDetect(TZVCamera& camera) {
  return vidpack::SetAlarmServiceURL(camera, 0);
}
std::string API2::SetAlarmServiceURL_Record(TZVCamera& camera) {
  return vidpack::SetAlarmServiceURL(camera, 1);
}
std::string API2::SetAlarmServiceURL_Snap(TZVCamera& camera) {
  return vidpack::SetAlarmServiceURL(camera, 2);
}
std::string API2::SetPTZSettingsURL(TZVCamera& camera, int urlIndex) {
  return vidpack::SetPTZSettingsURL(camera, urlIndex);
}
std::string API2::SetLedSettingsURL(TZVCamera& camera, int urlIndex) {
  return vidpack::SetLedSettingsURL(camera, urlIndex);
}
std::string API2::SetDecoderURL(TZVCamera& camera, int urlIndex) {
  return vidpack::SetDecoderURL(camera, urlIndex);
}

bool API2::AddUser(TZVCamera& camera, int index) { return ChangeUsers(camera, zvcioAdd, index); }
bool API2::DeleteUser(TZVCamera& camera, int index) {
  return ChangeUsers(camera, zvcioDelete, index);
}
bool API2::ModifyUser(TZVCamera& camera, int index) {
  return ChangeUsers(camera, zvcioModify, index);
}

bool API2::ResetImageSettings(TZVCamera& camera) { return Send(camera, "resetImageSetting"); }
bool API2::SetFlip(TZVCamera& camera, const std::string& flip) {
  return vidpack::SetFlip(camera, flip);
}
bool API2::DoSetFlip(TZVCamera& camera, bool horizontally, bool vertically) {
  return vidpack::SetFlip(camera, std::to_string((horizontally ? 2 : 0) + (vertically ? 1 : 0)));
}

std::string API2::GetMJpegURL2(const TZVCamera& camera) {
  return FoscamVer2CGI(camera, "snapPicture2", "");
}
std::string API2::GetMoveURL(const TZVCamera& camera, TZVCamMovementEx direction) {
  return direction <= zvdDownRight ? FoscamVer2CGI(camera, kMoveCommands.at(direction), "")
                                   : std::string();
}
std::string API2::GetStopURL(const TZVCamera& camera, TZVCamMovementEx /*direction*/) {
  return FoscamVer2CGI(camera, "ptzStopRun", "");
}

bool API2::UpgradeFirmware(TZVCamera& camera, const std::string& fileName) {
  std::string result;
  return CallMethod(camera, zvcm_dmUpgradeDeviceFirmware, fileName, result);
}
bool API2::BackupConfig(TZVCamera& camera, const std::string& fileName, std::string& result) {
  return CallMethod(camera, zvcm_dmBackup, fileName, result);
}
bool API2::RestoreFactorySettings(TZVCamera& camera) {
  std::string result;
  return CallMethod(camera, zvcm_dmRestoreFactorySettings, "", result);
}
bool API2::Reboot(TZVCamera& camera) {
  std::string result;
  return CallMethod(camera, zvcm_dmRebootDevice, "", result);
}
bool API2::Log(TZVCamera& camera, std::string& result) {
  return CallMethod(camera, zvcm_dmLog, "", result);
}
bool API2::SwitchLed(TZVCamera& camera, bool isOn) {
  std::string result;
  return CallMethod(camera, isOn ? zvcm_LedOn : zvcm_LedOff, "", result);
}
bool API2::WirelessLanScan(TZVCamera& camera) { return Send(camera, "refreshWifiList"); }
bool API2::GetWirelessLanScanResults(TZVCamera& camera) {
  return vidpack::GetWirelessLanScanResults(camera);
}

}  // namespace vidpack
