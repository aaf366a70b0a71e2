// Panasonic and D-Link cameras, for those who build their requests themselves. The camera reaches
// them through TZVIPCameraAPI. Both carry the login as the URL's user-info; an answer with an
// error status is no answer.
#pragma once

#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class VIDPACK_EXPORT TZVPanasonicAPI : public TZVMakerAPI<zvcatPanasonic> {
 public:
  TZVPanasonicAPI() = delete;

  // "http://user:password@host[:port]/script?params"; `params` must be encoded already.
  static std::string DoGetCGI(const std::string& host, uint16_t port, std::string_view script,
                              const std::string& userName, const std::string& password,
                              const std::string& params);
  static std::string GetCGI(const TZVCamera& camera, std::string_view script,
                            const std::string& params);

  static TZVReadOutcome GetImageSettings(TZVCamera& camera);
  static bool Reboot(TZVCamera& camera);
  // A diagonal is two moves; `url2` is empty otherwise.
  static void GetMoveURLs(TZVCamera& camera, TZVCamMovementEx direction, std::string& url1,
                          std::string& url2);
};

class VIDPACK_EXPORT TZVDLinkAPI : public TZVMakerAPI<zvcatDLink> {
 public:
  TZVDLinkAPI() = delete;

  static std::string DoGetCGI(const std::string& host, uint16_t port, std::string_view script,
                              const std::string& userName, const std::string& password,
                              const std::string& params);
  static std::string GetCGI(const TZVCamera& camera, std::string_view script,
                            const std::string& params);

  // The model in an answer's <product> element, and its group 1 to 6 (0 for none).
  static std::string GetModelName(std::string_view reply);
  static int GetModelIndex(std::string_view modelName);
  // The still picture of the camera's model group; empty for a model of no group.
  static std::string GetSnapshopCommand(const TZVCamera& camera);
  static std::string DoGetSnapshopCommand(const std::string& host, uint16_t port,
                                          const std::string& userName, const std::string& password,
                                          int dlinkModelIndex);
  static TZVReadOutcome GetCameraParameters(TZVCamera& camera);
};

}  // namespace vidpack
