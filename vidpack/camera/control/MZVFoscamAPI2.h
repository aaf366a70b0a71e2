// The second Foscam generation, for those who build its requests themselves. The camera reaches it
// through TZVIPCameraAPI. One CGI entry takes the command in "cmd"; every answer is XML under
// CGI_Result, and one whose "result" is not 0 (or whose HTTP status is an error) is no answer.
#pragma once

#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class VIDPACK_EXPORT TZVFoscamAPI_Ver1_2 : public TZVMakerAPI<zvcatFoscam_ver1_2> {
 public:
  TZVFoscamAPI_Ver1_2() = delete;

  // "http://host[:port]/cgi-bin/CGIProxy.fcgi?cmd=..." with `extraParams` (a run of "&name=value",
  // encoded already) and the login; empty for no command.
  static std::string DoGetCGI(const std::string& host, uint16_t port, std::string_view command,
                              const std::string& userName, const std::string& password,
                              const std::string& extraParams);
  static std::string GetCGI(const TZVCamera& camera, std::string_view command,
                            const std::string& extraParams);
  // "&usr=..&pwd=..", each value percent-encoded; empty without a user name.
  static std::string GetUserAndPasswordCGI(const std::string& userName,
                                           const std::string& password);
  // True when the camera answered the command with result 0.
  static bool CallMethodStr(TZVCamera& camera, std::string_view command,
                            const std::string& extraParams);
  // "Main" for the first channel of a stream other than MJPEG, else "Sub".
  static std::string GetChannelName(const TZVCamera& camera);
  // The stream type in use on that channel; "0" when the camera names none.
  static std::string GetStreamType(TZVCamera& camera);

  // Each reader makes its own requests and stores under the command lock.
  static TZVReadOutcome GetImageSettings(TZVCamera& camera);
  static TZVReadOutcome GetUsers(TZVCamera& camera);
  static TZVReadOutcome GetNetwork(TZVCamera& camera);
  static TZVReadOutcome GetDateTime(TZVCamera& camera);
  static TZVReadOutcome GetWirelessLan(TZVCamera& camera);
  static TZVReadOutcome GetMailService(TZVCamera& camera);
  static TZVReadOutcome GetFtpService(TZVCamera& camera);
  static TZVReadOutcome GetAlarmService(TZVCamera& camera);
  static TZVReadOutcome GetPTZSettings(TZVCamera& camera);
  static TZVReadOutcome GetLedSettings(TZVCamera& camera);
  static TZVReadOutcome GetDecoder(TZVCamera& camera);
  static TZVReadOutcome GetDecoderAndVideoResolution(TZVCamera& camera);
  static TZVReadOutcome GetCameraParameters(TZVCamera& camera);

  // Each gives its URL for index 0 and nothing after; the alarm has three, for 0, 1 and 2.
  static std::string SetNetworkURL(TZVCamera& camera, int urlIndex);
  static std::string SetDateTimeURL(TZVCamera& camera, int urlIndex);
  static std::string SetWirelessLanURL(TZVCamera& camera, int urlIndex);
  static std::string SetMailServiceURL(TZVCamera& camera, int urlIndex);
  static std::string SetFtpServiceURL(TZVCamera& camera, int urlIndex);
  static std::string SetAlarmServiceURL(TZVCamera& camera, int urlIndex);
  static std::string SetAlarmServiceURL_MotionDetect(TZVCamera& camera);
  static std::string SetAlarmServiceURL_Record(TZVCamera& camera);
  static std::string SetAlarmServiceURL_Snap(TZVCamera& camera);
  static std::string SetPTZSettingsURL(TZVCamera& camera, int urlIndex);
  static std::string SetLedSettingsURL(TZVCamera& camera, int urlIndex);
  static std::string SetDecoderURL(TZVCamera& camera, int urlIndex);

  // One account of the camera's Users, by its index there.
  static bool AddUser(TZVCamera& camera, int index);
  static bool DeleteUser(TZVCamera& camera, int index);
  static bool ModifyUser(TZVCamera& camera, int index);

  static bool ResetImageSettings(TZVCamera& camera);
  // `flip`: bit 1 mirrors, bit 0 flips. Throws EConvertError for a number that is none.
  static bool SetFlip(TZVCamera& camera, const std::string& flip);
  static bool DoSetFlip(TZVCamera& camera, bool horizontally, bool vertically);

  static std::string GetMJpegURL2(const TZVCamera& camera);
  static std::string GetMoveURL(const TZVCamera& camera, TZVCamMovementEx direction);
  static std::string GetStopURL(const TZVCamera& camera, TZVCamMovementEx direction);

  static bool UpgradeFirmware(TZVCamera& camera, const std::string& fileName);
  static bool BackupConfig(TZVCamera& camera, const std::string& fileName, std::string& result);
  static bool RestoreFactorySettings(TZVCamera& camera);
  static bool Reboot(TZVCamera& camera);
  static bool Log(TZVCamera& camera, std::string& result);
  static bool SwitchLed(TZVCamera& camera, bool isOn);
  static bool WirelessLanScan(TZVCamera& camera);
  static bool GetWirelessLanScanResults(TZVCamera& camera);
};

}  // namespace vidpack
