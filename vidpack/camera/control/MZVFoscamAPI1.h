// The first Foscam generation, for those who build its requests themselves (the search's probe,
// the tests). The camera reaches it through TZVIPCameraAPI. Every value joined into a URL is
// percent-encoded; the login travels in the query, as the camera wants it.
#pragma once

#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class VIDPACK_EXPORT TZVFoscamAPI_Ver1 : public TZVMakerAPI<zvcatFoscam_ver1> {
 public:
  TZVFoscamAPI_Ver1() = delete;

  // "http://host[:port]/script.cgi?params&user=..&pwd=.."; with `useCamPrefix` the login goes as
  // cam_user and cam_pwd. `params` must be encoded already.
  static std::string DoGetCGI(const std::string& host, uint16_t port, std::string_view script,
                              const std::string& userName, const std::string& password,
                              const std::string& params, bool useCamPrefix);
  static std::string GetCGI(const TZVCamera& camera, std::string_view script,
                            const std::string& params, bool useCamPrefix);
  static std::string GetParamsForCGI(const std::string& params, const std::string& userName,
                                     const std::string& password, bool useCamPrefix);
  static std::string DoGetMoveURL(const TZVCamera& camera, int code);

  // Requests the script and parses the answer. An empty answer or an error page changes nothing.
  static TZVReadOutcome GetFromCamera(TZVCamera& camera, TZVCamAPIParseProcedure parse,
                                      std::string_view script);
  static bool IsAnswer(const std::string& reply);
  // True when the camera took the request.
  static bool CallMethodStr(TZVCamera& camera, std::string_view script, const std::string& params);
  // A reboot or a reset: the camera may go before it answers.
  static bool SendOnce(TZVCamera& camera, std::string_view script);

  // The groups' readers: each requests its script and stores what it parsed under the command
  // lock. All but pan and tilt ("get_misc") read "get_params".
  static TZVReadOutcome GetImageSettings(TZVCamera& camera);
  static TZVReadOutcome GetUsers(TZVCamera& camera);
  static TZVReadOutcome GetNetwork(TZVCamera& camera);
  static TZVReadOutcome GetDateTime(TZVCamera& camera);
  static TZVReadOutcome GetWirelessLan(TZVCamera& camera);
  static TZVReadOutcome GetADSL(TZVCamera& camera);
  static TZVReadOutcome GetMailService(TZVCamera& camera);
  static TZVReadOutcome GetFtpService(TZVCamera& camera);
  static TZVReadOutcome GetAlarmService(TZVCamera& camera);
  static TZVReadOutcome GetPTZSettings(TZVCamera& camera);
  static TZVReadOutcome GetDecoder(TZVCamera& camera);
  static TZVReadOutcome GetCameraParameters(TZVCamera& camera);

  // What they parse, from an answer in hand: the keys found, defaults for the missing ones.
  // Values that should be numbers and are none throw EConvertError.
  static void ParseImageSettings(TZVCamera& camera, const std::string& reply);
  static void ParseUsers(TZVCamera& camera, const std::string& reply);
  static void ParseNetwork(TZVCamera& camera, const std::string& reply);
  static void ParseDateTime(TZVCamera& camera, const std::string& reply);
  static void ParseWirelessLan(TZVCamera& camera, const std::string& reply);
  static void ParseADSL(TZVCamera& camera, const std::string& reply);
  static void ParseMailService(TZVCamera& camera, const std::string& reply);
  static void ParseFtpService(TZVCamera& camera, const std::string& reply);
  static void ParseAlarmService(TZVCamera& camera, const std::string& reply);
  static void ParsePTZSettings(TZVCamera& camera, const std::string& reply);
  static void ParseDecoder(TZVCamera& camera, const std::string& reply);
  static void ParseCameraParameters(TZVCamera& camera, const std::string& reply);

  // Each group goes back as one URL, for index 0; every other index gives an empty one.
  static std::string SetNetworkURL(TZVCamera& camera, int urlIndex);
  static std::string SetDateTimeURL(TZVCamera& camera, int urlIndex);
  static std::string SetWirelessLanURL(TZVCamera& camera, int urlIndex);
  static std::string SetADSLURL(TZVCamera& camera, int urlIndex);
  static std::string SetMailServiceURL(TZVCamera& camera, int urlIndex);
  static std::string SetFtpServiceURL(TZVCamera& camera, int urlIndex);
  static std::string SetAlarmServiceURL(TZVCamera& camera, int urlIndex);
  static std::string SetPTZSettingsURL(TZVCamera& camera, int urlIndex);
  static std::string SetDecoderURL(TZVCamera& camera, int urlIndex);

  // Writes every slot, leaving out the account at `deleteIndex` (-1 for none).
  static bool UpdateUsers(TZVCamera& camera, int deleteIndex);

  // Pan and tilt by the numbered commands of "decoder_control"; empty where a direction has no
  // stop.
  static std::string GetMoveURL(const TZVCamera& camera, TZVCamMovementEx direction);
  static std::string GetStopURL(const TZVCamera& camera, TZVCamMovementEx direction);

  static bool WirelessLanScan(TZVCamera& camera);
  // The networks that the last scan found, into the wireless group's list.
  static bool GetWirelessLanScanResults(TZVCamera& camera);
  // The camera is sent the file's name.
  static bool UpgradeFirmware(TZVCamera& camera, const std::string& fileName);
  static bool RestoreFactorySettings(TZVCamera& camera);
  static bool Reboot(TZVCamera& camera);
  // Saves the camera's answer to `fileName`.
  static bool BackupConfig(TZVCamera& camera, const std::string& fileName, std::string& result);
  static bool Log(TZVCamera& camera, std::string& result);
  static bool SwitchLed(TZVCamera& camera, bool isOn);
  // Through the command thread; `flip` is bit 1 horizontal, bit 0 vertical.
  static bool SetFlip(TZVCamera& camera, const std::string& flip);
};

}  // namespace vidpack
