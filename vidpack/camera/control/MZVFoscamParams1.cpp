// The parameter groups of the first Foscam generation: which key of "get_params" (or "get_misc")
// fills which value, and which parameter of the set script carries it back. The tables are the
// description; one reader and one writer go over them.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCamMakers.h>
#include <vidpack/camera/control/MZVFoscamAPI1.h>

#include <limits>

namespace vidpack {

namespace {

using API = TZVFoscamAPI_Ver1;

// One value of a group and the key the camera reports it under; a missing key gives Default.
struct TField {
  int Id;
  std::string_view Key;
  TZVParamValue Default;
  // The last ordinal of an enumeration; a number past it reads as Default.
  int Last = std::numeric_limits<int>::max();
};

// One parameter of a set script and the value that it carries.
struct TParam {
  std::string_view Name;
  int Id;
};

void ReadFields(TZVParamGroup& group, const TReplyKeys& reply, std::span<const TField> fields) {
  for (const TField& field : fields) {
    switch (field.Default.index()) {
      case 0:
        group.Store(field.Id, ReplyBool(reply, field.Key));
        break;
      case 1: {
        const int fallback = std::get<int>(field.Default);
        const int number = ReplyInt(reply, field.Key, fallback);
        group.Store(field.Id, number < 0 || number > field.Last ? fallback : number);
        break;
      }
      default:
        group.Store(field.Id, ReplyText(reply, field.Key, std::get<std::string>(field.Default)));
    }
  }
}

std::string ValueText(const TZVParamValue& value) {
  switch (value.index()) {
    case 0:
      return std::get<bool>(value) ? "1" : "0";
    case 1:
      return std::to_string(std::get<int>(value));
    default:
      return PercentEncode(std::get<std::string>(value));
  }
}

std::string WriteParams(const TZVParamGroup& group, std::span<const TParam> params) {
  std::string query;
  for (const TParam& param : params) {
    if (!query.empty()) query += "&";
    query += std::string(param.Name) + "=" + ValueText(group.Value(param.Id));
  }
  return query;
}

// --- Tables

using TNet = TZVCamNetworkProperties;
const TField kNetworkFields[] = {{TNet::kSubnetMask, "mask", std::string("255.255.255.0")},
                                 {TNet::kGateway, "gateway", std::string("192.168.1.0")},
                                 {TNet::kDNSServer, "dns", std::string("192.168.1.0")},
                                 {TNet::kHttpPort, "port", std::string("80")},
                                 {TNet::kIPAddr, "ip", std::string()}};
const TParam kNetworkParams[] = {{"mask", TNet::kSubnetMask},
                                 {"gateway", TNet::kGateway},
                                 {"dns", TNet::kDNSServer},
                                 {"port", TNet::kHttpPort}};

const TField kADSLFields[] = {{TZVADSL::kIsUsed, "pppoe_enable", false},
                              {TZVADSL::kUser, "pppoe_user", std::string()},
                              {TZVADSL::kPassword, "pppoe_pwd", std::string()}};
const TParam kADSLParams[] = {
    {"enable", TZVADSL::kIsUsed}, {"user", TZVADSL::kUser}, {"pwd", TZVADSL::kPassword}};

using TMail = TZVMailService;
const TField kMailFields[] = {{TMail::kSender, "mail_sender", std::string()},
                              {TMail::kSMTPServer, "mail_svr", std::string()},
                              {TMail::kSMTPPort, "mail_port", std::string()},
                              {TMail::kReportInternetIPbyMail, "mail_inet_ip", false},
                              {TMail::kSMTPUser, "mail_user", std::string()},
                              {TMail::kSMTPPassword, "mail_pwd", std::string()}};
constexpr int kMailReceivers = 4;

using TFtp = TZVFtpService;
const TField kFtpFields[] = {
    {TFtp::kServer, "ftp_svr", std::string()},        {TFtp::kPort, "ftp_port", std::string()},
    {TFtp::kUser, "ftp_user", std::string()},         {TFtp::kPassword, "ftp_pwd", std::string()},
    {TFtp::kUploadFolder, "ftp_dir", std::string()},  {TFtp::kMode, "ftp_mode", 1, ftpmPASV},
    {TFtp::kUploadInterval, "ftp_upload_interval", 0}};
const TParam kFtpParams[] = {{"svr", TFtp::kServer},       {"port", TFtp::kPort},
                             {"user", TFtp::kUser},        {"pwd", TFtp::kPassword},
                             {"dir", TFtp::kUploadFolder}, {"mode", TFtp::kMode}};

using TAlarm = TZVAlarmService;
const TField kAlarmFields[] = {{TAlarm::kMotionDetectEnabled, "alarm_motion_armed", false},
                               {TAlarm::kMotionDetectSensitivity, "alarm_motion_sensitivity", 0},
                               {TAlarm::kAlarmInputEnabled, "alarm_input_armed", false},
                               {TAlarm::kAlarmTriggerLevel, "alarm_ioin_level", 0, zvalHigh},
                               {TAlarm::kOutputLevel, "alarm_ioout_level", 0, zvalHigh},
                               {TAlarm::kIOLinkage, "alarm_iolinkage", false},
                               {TAlarm::kSendMail, "alarm_mail", false},
                               {TAlarm::kUploadImageInterval, "alarm_upload_interval", 0},
                               {TAlarm::kScheduler, "alarm_schedule_enable", false}};
const TParam kAlarmLinkParams[] = {{"iolinkage", TAlarm::kIOLinkage}, {"mail", TAlarm::kSendMail}};
const TParam kAlarmLevelParams[] = {{"ioin_level", TAlarm::kAlarmTriggerLevel},
                                    {"ioout_level", TAlarm::kOutputLevel}};
constexpr std::array<std::string_view, 7> kDays{"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr int kSchedulerParts = 3;
constexpr int kHoursPerPart = 8;
constexpr int kMaxSensitivity = 10;

using TPTZ = TZVPTZSettings;
// The rate goes the other way round on the camera: 0 is the fastest.
constexpr int kMaxRate = 100;
const TField kPTZFields[] = {
    {TPTZ::kLedMode, "led_mode", static_cast<int>(lmOff), lmOff},
    {TPTZ::kCenterOnStart, "ptz_center_onstart", false},
    {TPTZ::kAutoPatrolInterval, "ptz_auto_patrol_interval", 0},
    {TPTZ::kAutoPatrolType, "ptz_auto_patrol_type", static_cast<int>(ptBoth), ptBoth},
    {TPTZ::kPatrolHoriz, "ptz_patrol_h_rounds", 100},
    {TPTZ::kPatrolVert, "ptz_patrol_v_rounds", 100},
    {TPTZ::kPatrolRate, "ptz_patrol_rate", 0},
    {TPTZ::kPatrolUpRate, "ptz_patrol_up_rate", 100},
    {TPTZ::kPatrolDownRate, "ptz_patrol_down_rate", 100},
    {TPTZ::kPatrolLeftRate, "ptz_patrol_left_rate", 100},
    {TPTZ::kPatrolRightRate, "ptz_patrol_right_rate", 100}};
const TParam kPTZParams[] = {{"led_mode", TPTZ::kLedMode},
                             {"ptz_center_onstart", TPTZ::kCenterOnStart},
                             {"ptz_auto_patrol_interval", TPTZ::kAutoPatrolInterval},
                             {"ptz_auto_patrol_type", TPTZ::kAutoPatrolType},
                             {"ptz_patrol_h_rounds", TPTZ::kPatrolHoriz},
                             {"ptz_patrol_v_rounds", TPTZ::kPatrolVert},
                             {"ptz_patrol_rate", TPTZ::kPatrolRate},
                             {"ptz_patrol_up_rate", TPTZ::kPatrolUpRate},
                             {"ptz_patrol_down_rate", TPTZ::kPatrolDownRate},
                             {"ptz_patrol_left_rate", TPTZ::kPatrolLeftRate},
                             {"ptz_patrol_right_rate", TPTZ::kPatrolRightRate}};

struct TBaud {
  int Code;
  int Bitrate;
};
constexpr std::array<TBaud, 8> kBauds{{{9, 1200},
                                       {11, 2400},
                                       {12, 4800},
                                       {13, 9600},
                                       {14, 19200},
                                       {15, 38400},
                                       {4097, 57600},
                                       {4098, 115200}}};
constexpr int kUnknownBitrate = 1 << 21;

template <TZVCamAPIParseProcedure Parse>
TZVReadOutcome ReadParams(TZVCamera& camera) {
  return API::GetFromCamera(camera, Parse, "get_params");
}

template <class TEnum>
TEnum EnumOf(int value, TEnum last) {
  return value >= 0 && value <= last ? static_cast<TEnum>(value) : static_cast<TEnum>(0);
}

// A key's length goes as the model numbers it.
constexpr TZVWEPNames kWEPNames{
    "&authtype=", "&keyformat=", "&defkey=", "_bits",
    [](const TZVWEPKeyData& key) { return std::to_string(key.KeyBits); }};

}  // namespace

// --- Readers: "get_params" holds every group but pan and tilt, which "get_misc" holds.

TZVReadOutcome API::GetNetwork(TZVCamera& camera) { return ReadParams<ParseNetwork>(camera); }
TZVReadOutcome API::GetDateTime(TZVCamera& camera) { return ReadParams<ParseDateTime>(camera); }
TZVReadOutcome API::GetWirelessLan(TZVCamera& camera) {
  return ReadParams<ParseWirelessLan>(camera);
}
TZVReadOutcome API::GetADSL(TZVCamera& camera) { return ReadParams<ParseADSL>(camera); }
TZVReadOutcome API::GetMailService(TZVCamera& camera) {
  return ReadParams<ParseMailService>(camera);
}
TZVReadOutcome API::GetFtpService(TZVCamera& camera) { return ReadParams<ParseFtpService>(camera); }
TZVReadOutcome API::GetAlarmService(TZVCamera& camera) {
  return ReadParams<ParseAlarmService>(camera);
}
TZVReadOutcome API::GetDecoder(TZVCamera& camera) { return ReadParams<ParseDecoder>(camera); }
TZVReadOutcome API::GetCameraParameters(TZVCamera& camera) {
  return ReadParams<ParseCameraParameters>(camera);
}
TZVReadOutcome API::GetPTZSettings(TZVCamera& camera) {
  return GetFromCamera(camera, ParsePTZSettings, "get_misc");
}

// --- Parsers: each indexes the answer first and then stores under the command lock, so that
// nothing goes back to the camera and the lock is held only for the look-ups.

void API::ParseNetwork(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  TNet& network = camera.Parameters().Network();
  ReadFields(network, reply, kNetworkFields);
  network.Store(TNet::kDynamicIP, network.IPAddr().empty());
}

void API::ParseDateTime(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  TZVDateTimeParameter& clock = camera.Parameters().DateTimeParameter();
  if (const std::optional<int64_t> now = ReplyStrictInt(reply, "now")) {
    clock.DoSetNowCam(*now, TZVDateTimeParameter::ComputerNow());
  }
  if (ReplyValue(reply, "tz")) {
    clock.Store(TZVDateTimeParameter::kTimeZone, ReplyInt(reply, "tz", 0));
  }
  if (ReplyValue(reply, "ntp_enable")) {
    clock.Store(TZVDateTimeParameter::kNTPEnabled, ReplyBool(reply, "ntp_enable"));
  }
  if (const std::optional<std::string> server = ReplyValue(reply, "ntp_svr")) {
    clock.Store(TZVDateTimeParameter::kNTPServer, *server);
  }
}

void API::ParseWirelessLan(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  TZVWirelessLan& wireless = camera.Parameters().WirelessLan();
  TZVWirelessNetworkData network;
  network.SSID = ReplyText(reply, "wifi_ssid");
  network.Encryption = EnumOf(ReplyInt(reply, "wifi_encrypt", 0), zvetWPA2_Personal_TKIP);
  network.NetworkType = EnumOf(ReplyInt(reply, "wifi_mode", 0), zvntAdhoc);
  network.ShareKey = ReplyText(reply, "wifi_wpa_psk");
  network.Authentication = EnumOf(ReplyInt(reply, "wifi_authtype", 0), zvaeShareKey);
  network.KeyFormat = EnumOf(ReplyInt(reply, "wifi_keyformat", 0), zvefAscii);
  network.DefaultTXKey = DefaultTXKeyOf(ReplyInt(reply, "wifi_defkey", 0));
  for (int i = 1; i <= TZVWirelessNetworkData::kWEPKeys; ++i) {
    const std::string key = "wifi_key" + std::to_string(i);
    TZVWEPKeyData& slot = network.Keys[static_cast<size_t>(i - 1)];
    slot.Key = ReplyText(reply, key);
    if (slot.Key.empty()) continue;  // the slot stays, empty
    slot.KeyBits =
        EnumOf(static_cast<int>(ReplyStrictInt(reply, key + "_bits").value_or(0)), zveb128bits);
  }
  wireless.Store(TZVWirelessLan::kIsUsed, ReplyBool(reply, "wifi_enable"));
  wireless.DoSetNetworks({network}, 0);
}

std::string API::SetWirelessLanURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  const std::optional<TZVSentNetwork> sent = NetworkToSend(camera);
  if (!sent) return {};
  const TZVWirelessNetworkData& network = sent->Network;
  return API::GetCGI(camera, "set_wifi",
                     std::string("channel=5&enable=") + (sent->Used ? "1" : "0") +
                         "&ssid=" + PercentEncode(network.SSID) +
                         "&mode=" + std::to_string(network.NetworkType) +
                         "&encrypt=" + std::to_string(network.Encryption) +
                         WEPParams(network, kWEPNames) + "&wpa_psk=" + WPAKey(network),
                     false);
}

void API::ParseADSL(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  ReadFields(camera.Parameters().ADSL(), reply, kADSLFields);
}

void API::ParseMailService(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  TMail& mail = camera.Parameters().MailService();
  ReadFields(mail, reply, kMailFields);
  mail.Store(TMail::kNeedAuthentication, !mail.Authentication().SMTPUser().empty());
  mail.Store(TMail::kSMTPTLS, static_cast<int>(zvtlsNone));
  TStrings receivers;
  for (int i = 1; i <= kMailReceivers; ++i) {
    std::string receiver = ReplyText(reply, "mail_receiver" + std::to_string(i));
    if (!receiver.empty()) receivers.push_back(std::move(receiver));
  }
  mail.DoSetReceivers(std::move(receivers));
}

void API::ParseFtpService(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  TFtp& ftp = camera.Parameters().FtpService();
  ReadFields(ftp, reply, kFtpFields);
  ftp.Store(TFtp::kUploadImageEnabled, ftp.UploadInterval() > 0);
}

void API::ParseAlarmService(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  TAlarm& alarm = camera.Parameters().AlarmService();
  ReadFields(alarm, reply, kAlarmFields);
  alarm.Store(TAlarm::kMotionDetectSensitivity, kMaxSensitivity - alarm.MotionDetectSensitivity());
  alarm.Store(TAlarm::kUploadImageEnabled, alarm.UploadImageInterval() > 0);
  alarm.Store(TAlarm::kAlarmTriggerInterval, 0);
  alarm.Store(TAlarm::kSchedulerSnapPicQuality, static_cast<int>(zvmpqNormal));
  alarm.Store(TAlarm::kSchedulerSaveLocation, static_cast<int>(zvmslNotUse));
  alarm.Store(TAlarm::kRing, false);
  alarm.Store(TAlarm::kAlarmRecord, false);
  alarm.Store(TAlarm::kRecordSec, 30);
  for (int day = 1; day <= TAlarm::kDays; ++day) {
    for (int hour = 0; hour < TAlarm::kHours; ++hour) alarm.DoSetScheduler(hour, day, 0);
    for (int part = 0; part < kSchedulerParts; ++part) {
      const std::string key =
          "alarm_schedule_" + std::string(kDays[day - 1]) + "_" + std::to_string(part);
      const std::optional<int64_t> value = ReplyStrictInt(reply, key);
      if (!value) continue;
      const auto bits = static_cast<uint32_t>(*value);
      for (int k = 0; k < kHoursPerPart; ++k) {
        alarm.DoSetScheduler(kHoursPerPart * part + k, day, static_cast<int>(bits >> 4 * k & 15));
      }
    }
  }
  for (int col = 0; col < TAlarm::kAreaSide; ++col) {
    for (int row = 0; row < TAlarm::kAreaSide; ++row) alarm.DoSetArea(col, row, -1);
  }
}

void API::ParsePTZSettings(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  TPTZ& ptz = camera.Parameters().PTZSettings();
  ReadFields(ptz, reply, kPTZFields);
  ptz.Store(TPTZ::kPatrolRate, kMaxRate - ptz.PatrolRate());
  ptz.Store(TPTZ::kAutoLed, false);
}

void API::ParseDecoder(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  const int code = ReplyInt(reply, "decoder_baud", -1);
  const auto found = std::ranges::find(kBauds, code, &TBaud::Code);
  camera.Parameters().Decoder().Store(TZVDecoder::kBitrate,
                                      found == kBauds.end() ? kUnknownBitrate : found->Bitrate);
}

void API::ParseCameraParameters(TZVCamera& camera, const std::string& text) {
  const TReplyKeys reply(text);
  const TCommandLockScope lock(camera);
  TZVCameraParameters& root = camera.Parameters();
  root.DoSetIdentity(ReplyText(reply, "id"), ReplyText(reply, "sys_ver"));
  root.SetAliasFromAPI(ReplyText(reply, "alias"));
  root.DoSetUPnPtoMapPort(ReplyBool(reply, "upnp_enable"));
}

// --- Set-URLs: one for each group.

std::string API::SetNetworkURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  TNet& network = camera.Parameters().Network();
  std::string query = network.DynamicIP() ? "" : "ip=" + PercentEncode(network.IPAddr()) + "&";
  return API::GetCGI(camera, "set_network", query + WriteParams(network, kNetworkParams), false);
}

std::string API::SetDateTimeURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  TZVDateTimeParameter& clock = camera.Parameters().DateTimeParameter();
  const int64_t now = clock.SyncWithPC() ? TZVDateTimeParameter::ComputerNow() : clock.Now();
  const std::string query = "now=" + std::to_string(static_cast<uint32_t>(now)) +
                            "&tz=" + std::to_string(clock.TimeZone()) +
                            "&ntp_enable=" + (clock.NTPEnabled() ? "1" : "0") +
                            "&ntp_server=" + PercentEncode(clock.NTPServer());
  return API::GetCGI(camera, "set_datetime", query, false);
}

std::string API::SetADSLURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  return API::GetCGI(camera, "set_pppoe", WriteParams(camera.Parameters().ADSL(), kADSLParams),
                     true);
}

std::string API::SetMailServiceURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  TMail& mail = camera.Parameters().MailService();
  std::string query =
      "svr=" + PercentEncode(mail.SMTPServer()) + "&port=" + PercentEncode(mail.SMTPPort());
  if (mail.Authentication().NeedAuthentication()) {
    query += "&user=" + PercentEncode(mail.Authentication().SMTPUser()) +
             "&pwd=" + PercentEncode(mail.Authentication().SMTPPassword());
  } else {
    query += "&user=&pwd=";
  }
  const TStrings receivers = mail.ReceiverTexts();
  for (int i = 0; i < kMailReceivers; ++i) {
    query += "&receiver" + std::to_string(i + 1) + "=" +
             (i < static_cast<int>(receivers.size()) ? PercentEncode(receivers[i]) : "");
  }
  query += "&sender=" + PercentEncode(mail.Sender()) +
           "&mail_inet_ip=" + (mail.ReportInternetIPbyMail() ? "1" : "0");
  return API::GetCGI(camera, "set_mail", query, true);
}

std::string API::SetFtpServiceURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  TFtp& ftp = camera.Parameters().FtpService();
  const int interval = ftp.UploadImageEnabled() ? ftp.UploadInterval() : 0;
  return API::GetCGI(camera, "set_ftp",
                     WriteParams(ftp, kFtpParams) + "&upload_interval=" + std::to_string(interval),
                     true);
}

std::string API::SetAlarmServiceURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  TAlarm& alarm = camera.Parameters().AlarmService();
  std::string query = "motion_armed=" + ValueText(alarm.MotionDetectEnabled()) +
                      "&motion_sensitivity=" +
                      std::to_string(int64_t{kMaxSensitivity} - alarm.MotionDetectSensitivity()) +
                      "&input_armed=" + ValueText(alarm.AlarmInputEnabled());
  const int upload = alarm.UploadImageEnabled() ? alarm.UploadImageInterval() : 0;
  bool scheduled = false;
  if (alarm.MotionDetectEnabled() || alarm.AlarmInputEnabled()) {
    query += "&" + WriteParams(alarm, kAlarmLinkParams) +
             "&upload_interval=" + std::to_string(upload) + "&" +
             WriteParams(alarm, kAlarmLevelParams);
    scheduled = alarm.Scheduler();
  } else {
    query += "&iolinkage=0&mail=0&upload_interval=0";
  }
  query += "&schedule_enable=" + ValueText(scheduled);
  for (int day = 1; day <= TAlarm::kDays; ++day) {
    for (int part = 0; part < kSchedulerParts; ++part) {
      query += "&schedule_" + std::string(kDays[day - 1]) + "_" + std::to_string(part) + "=";
      if (!scheduled) continue;
      uint32_t bits = 0;
      for (int k = 0; k < kHoursPerPart; ++k) {
        bits |= static_cast<uint32_t>(alarm.GetScheduler(kHoursPerPart * part + k, day) & 15)
                << 4 * k;
      }
      query += std::to_string(bits);
    }
  }
  return API::GetCGI(camera, "set_alarm", query, false);
}

std::string API::SetPTZSettingsURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  TPTZ& ptz = camera.Parameters().PTZSettings();
  std::string query;
  for (const TParam& param : kPTZParams) {
    if (!query.empty()) query += "&";
    const int64_t rate = int64_t{kMaxRate} - ptz.PatrolRate();
    query +=
        std::string(param.Name) + "=" +
        (param.Id == TPTZ::kPatrolRate ? std::to_string(rate) : ValueText(ptz.Value(param.Id)));
  }
  return API::GetCGI(camera, "set_misc", query, false);
}

std::string API::SetDecoderURL(TZVCamera& camera, int index) {
  if (index != 0) return {};
  const int bitrate = camera.Parameters().Decoder().Bitrate();
  std::string code;
  for (const TBaud& baud : kBauds) {
    if (bitrate >= baud.Bitrate) code = std::to_string(baud.Code);
  }
  return API::GetCGI(camera, "set_decoder", "baud=" + code, false);
}

namespace {

// --- The groups

using TProperties = TZVCamProperties;
constexpr TProperties kPTZProperties =
    TProperties::Range(zvcp_PTZSettings, zvcp_ptzsPatrolRightRate) - TProperties{zvcp_ptzsAutoLed};

// The LED has no reader of its own: get_misc, which pan and tilt read, holds it.
constexpr TZVCamGroupRow kGroups[] = {
    {zvcpNone, {zvcp_Switch, zvcp_Parameters}, {zvcm_Move, zvcm_LedOn, zvcm_LedOff}},
    {zvcpDateTimeParameter,
     TProperties::Range(zvcp_DateTimeParameter, zvcp_dtpNTPServer),
     {zvul_dtpGetTimeZoneStr},
     API::GetDateTime,
     API::SetDateTimeURL},
    {zvcpNetwork,
     TProperties::Range(zvcp_Network, zvcp_netHttpPort),
     {},
     API::GetNetwork,
     API::SetNetworkURL},
    {zvcpWirelessLan,
     TProperties::Range(zvcp_WirelessLan, zvcp_wlKeyBits),
     {zvcm_wlScan, zvcm_wlScanResults},
     API::GetWirelessLan,
     API::SetWirelessLanURL},
    {zvcpADSL, TProperties::Range(zvcp_ADSL, zvcp_adslPassword), {}, API::GetADSL, API::SetADSLURL},
    {zvcpMailService,
     TProperties::Range(zvcp_MailService, zvcp_msSMTPPassword) - TProperties{zvcp_TLS},
     {},
     API::GetMailService,
     API::SetMailServiceURL},
    {zvcpFtpService,
     TProperties::Range(zvcp_FtpService, zvcp_fsUploadInterval),
     {},
     API::GetFtpService,
     API::SetFtpServiceURL},
    {zvcpAlarmService,
     {zvcp_AlarmService, zvcp_asMotionDetectEnabled, zvcp_asMotionDetectSensitivity,
      zvcp_asAlarmInputEnabled, zvcp_asAlarmTriggerLevel, zvcp_asIOLinkage, zvcp_asOutputLevel,
      zvcp_asSendMail, zvcp_asUploadImageEnabled, zvcp_asUploadImageInterval,
      zvcp_asSchedulerEnabled},
     {},
     API::GetAlarmService,
     API::SetAlarmServiceURL},
    {zvcpDecoder, {zvcp_Decoder, zvcp_dBaudrate}, {}, API::GetDecoder, API::SetDecoderURL},
    {zvcpPTZSettings, kPTZProperties, {}, API::GetPTZSettings, API::SetPTZSettingsURL},
    {zvcpPTZSettingsLed, kPTZProperties, {}, nullptr, API::SetPTZSettingsURL},
    {zvcpParameters,
     TProperties::Range(zvcp_dmID, zvcp_dmUPnPtoMapPort),
     {zvcm_dmUpgradeDeviceFirmware, zvcm_dmBackup, zvcm_dmRestoreFactorySettings,
      zvcm_dmRebootDevice, zvcm_dmLog},
     API::GetCameraParameters},
    {zvcpImageSettings,
     {zvcp_FlipHorizontally, zvcp_FlipVertically, zvcp_VideoResolution, zvcp_VideoMode,
      zvcp_Brightness, zvcp_Contrast},
     {zvcm_Flip},
     API::GetImageSettings},
    {zvcpUsers, {zvcp_Users}, {}, API::GetUsers},
};

}  // namespace

// The answer first, and the lock only to store it, so that the request is made and a failed one
// leaves the list as it was. Entries count up to "ap_number" or the first one that is missing, and
// to no more than a scan lists.
bool API::GetWirelessLanScanResults(TZVCamera& camera) {
  const std::string text =
      camera.ExecuteAnswer(API::GetCGI(camera, "get_wifi_scan_result", "", false)).value_or("");
  if (!API::IsAnswer(text)) return false;
  const TReplyKeys reply(text);
  std::vector<TZVWirelessNetworkData> networks;
  const int count = std::min(ReplyInt(reply, "ap_number", 0), kMostScannedNetworks);
  for (int i = 0; i < count; ++i) {
    const std::string n = "[" + std::to_string(i) + "]";
    const std::optional<std::string> ssid = ReplyValue(reply, "ap_ssid" + n);
    if (!ssid) break;
    TZVWirelessNetworkData network;
    network.SSID = *ssid;
    network.Encryption = EnumOf(ReplyInt(reply, "ap_security" + n, 0), zvetWPA2_Personal_TKIP);
    network.NetworkType = EnumOf(ReplyInt(reply, "ap_mode" + n, 0), zvntAdhoc);
    networks.push_back(std::move(network));
  }
  StoreScanResults(camera, std::move(networks));
  return true;
}

bool FoscamVer1AllParams(TZVCamera& camera) {
  const auto parseAll = [](TZVCamera& target, const std::string& reply) {
    for (const TZVCamAPIParseProcedure parse :
         {API::ParseCameraParameters, API::ParseUsers, API::ParseNetwork, API::ParseDateTime,
          API::ParseWirelessLan, API::ParseADSL, API::ParseMailService, API::ParseFtpService,
          API::ParseAlarmService, API::ParseDecoder}) {
      try {
        parse(target, reply);
      } catch (const EConvertError&) {
        // A value the camera wrote wrongly: that group stays as it was, the others are read.
      }
    }
  };
  return API::GetFromCamera(camera, parseAll, "get_params") == zvroRead;
}

std::span<const TZVCamGroupRow> FoscamVer1Groups() { return kGroups; }

}  // namespace vidpack
