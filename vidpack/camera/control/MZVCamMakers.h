// The makers' tables, and what their interfaces share. Internal to the camera.
#pragma once

#include <vidpack/camera/control/MZVIPCamAPI.h>

#include <optional>

namespace vidpack {

const TZVCamMaker& FoscamVer1Maker();
const TZVCamMaker& FoscamVer2Maker();
const TZVCamMaker& PanasonicMaker();
const TZVCamMaker& DLinkMaker();
// Panasonic's and D-Link's requests carry the login as the URL's user-info.
std::string UserInfoCGI(const std::string& host, uint16_t port, std::string_view script,
                        const std::string& userName, const std::string& password,
                        const std::string& params);
// The model in a D-Link answer's <product> element, and its group 1 to 6 (0 for none).
std::string DLinkModelName(std::string_view reply);
int DLinkModelIndex(std::string_view modelName);
// Empty for a model of no group.
std::string DLinkSnapshotCommand(const std::string& host, uint16_t port,
                                 const std::string& userName, const std::string& password,
                                 int modelIndex);
// The second generation's request for `command`; empty for no command. `extraParams` is a run
// of "&name=value", encoded already.
std::string FoscamVer2CGI(const TZVCamera& camera, std::string_view command,
                          const std::string& extraParams);
// A CGI_Result whose result code, when it has one, is 0.
bool IsFoscamVer2Answer(const std::string& reply);
// The first generation's parameter groups.
TZVCamAPIGetFunction FoscamVer1GroupReader(TZVCamPropertyGroup group);
TZVCamAPIURLFunction FoscamVer1GroupWriter(TZVCamPropertyGroup group);

// --- Reading the makers' "key=value" answers.
// A key counts only where no letter, digit or "_" stands before it, so "port" is not found in
// "ftp_port"; a value runs to a ";", CR or LF outside quotes, and one pair of quotes goes.

std::optional<std::string> ReplyValue(std::string_view reply, std::string_view key);
std::string ReplyText(std::string_view reply, std::string_view key, std::string_view fallback = {});
// The fallback also when the value is no whole number.
int ReplyInt(std::string_view reply, std::string_view key, int fallback);
// Throws EConvertError when the value is there but no whole number.
std::optional<int64_t> ReplyStrictInt(std::string_view reply, std::string_view key);
// "yes", "no" or a number; false when absent. Throws EConvertError for anything else.
bool ReplyBool(std::string_view reply, std::string_view key);

// Holds the camera's command lock while a reader stores what the camera said.
class TCommandLockScope {
 public:
  explicit TCommandLockScope(TZVCamera& camera);
  ~TCommandLockScope();
  TCommandLockScope(const TCommandLockScope&) = delete;
  TCommandLockScope& operator=(const TCommandLockScope&) = delete;

 private:
  TZVCamera& FCamera;
};

}  // namespace vidpack
