// Axis cameras, for those who build their requests themselves. The camera reaches them through
// TZVIPCameraAPI. Every request goes to a script under /axis-cgi/; the parameters come as one list
// of dotted keys, which the parsers read. An answer with an error status is no answer.
#pragma once

#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class VIDPACK_EXPORT TZVAxisAPI : public TZVMakerAPI<zvcatAxis> {
 public:
  TZVAxisAPI() = delete;

  // "http://user:password@host[:port]/axis-cgi/script.cgi?params"; `params` encoded already.
  static std::string DoGetCGI(const std::string& host, uint16_t port, std::string_view script,
                              const std::string& userName, const std::string& password,
                              const std::string& params);
  static std::string GetCGI(const TZVCamera& camera, std::string_view script,
                            const std::string& params);

  static TZVReadOutcome GetCameraParameters(TZVCamera& camera);
  static TZVReadOutcome GetImageSettings(TZVCamera& camera);
  static TZVReadOutcome GetUsers(TZVCamera& camera);
  // Each reads its group from the answer of the parameter list and stores it under the command
  // lock. ParseDateTime throws EConvertError for a date or time that is none.
  static void ParseCameraParameters(TZVCamera& camera, const std::string& reply);
  static void ParseNetwork(TZVCamera& camera, const std::string& reply);
  static void ParseMailService(TZVCamera& camera, const std::string& reply);
  static void ParseFtpService(TZVCamera& camera, const std::string& reply);
  static void ParseDateTime(TZVCamera& camera, const std::string& reply);
  static void ParsePTZSettings(TZVCamera& camera, const std::string& reply);

  // One account of the camera's Users, by its index there.
  static bool AddUser(TZVCamera& camera, int index);
  static bool DeleteUser(TZVCamera& camera, int index);
  static bool ModifyUser(TZVCamera& camera, int index);

  static std::string GetMoveURL(TZVCamera& camera, TZVCamMovementEx direction);
  static std::string GetStopURL(TZVCamera& camera, TZVCamMovementEx direction);
};

}  // namespace vidpack
