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

  static TZVReadOutcome GetImageSettings(TZVCamera& camera);
  static TZVReadOutcome GetUsers(TZVCamera& camera);
  static void ParseImageSettings(TZVCamera& camera, const std::string& reply);
  static void ParseUsers(TZVCamera& camera, const std::string& reply);
  // Writes every slot, leaving out the account at `deleteIndex` (-1 for none).
  static bool UpdateUsers(TZVCamera& camera, int deleteIndex);

  // Saves the camera's answer to `fileName`.
  static bool BackupConfig(TZVCamera& camera, const std::string& fileName, std::string& result);
  static bool Log(TZVCamera& camera, std::string& result);
  static bool SwitchLed(TZVCamera& camera, bool isOn);
  // Through the command thread; `flip` is bit 1 horizontal, bit 0 vertical.
  static bool SetFlip(TZVCamera& camera, const std::string& flip);
};

}  // namespace vidpack
