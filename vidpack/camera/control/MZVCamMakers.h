// The makers' tables, and what their interfaces share. Internal to the camera.
#pragma once

#include <vidpack/camera/control/MZVCameraParameters.h>
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/platform/Export.h>

#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vidpack {

class TZVCamUser;
class TZVCamUserCollection;

// What a maker has of one parameter group, and how it reads and writes it.
struct TZVCamGroupRow {
  TZVCamPropertyGroup Group;
  TZVCamProperties Properties;
  TZVCamMethods Methods;
  TZVCamAPIGetFunction Reader = nullptr;  // none: the group is not read
  TZVCamAPIURLFunction Writer = nullptr;  // none: the group is not written
};

// The range of one picture setting, as a maker's camera takes it; the step is 1.
struct TZVColorRange {
  TZVColorControlProperty Property;
  int Min;
  int Max;
  int Default;
};

// A maker is a table of plain functions; a missing entry means the maker has no such operation.
struct VIDPACK_EXPORT TZVCamMaker {
  // A row for each group that the maker has something of; a group without one has nothing.
  std::span<const TZVCamGroupRow> Groups;
  bool (*CallMethod)(TZVCamera& camera, TZVCamMethod method, const std::string& param1,
                     std::string& result) = nullptr;
  std::string (*SetPropURL)(TZVCamera& camera, TZVCamProperty property,
                            const std::string& value) = nullptr;
  std::string (*GetMJpegURL)(TZVCamera& camera) = nullptr;
  std::string (*GetH264URL)(TZVCamera& camera) = nullptr;
  // None: the maker names no range, and the step is left as it is.
  std::span<const TZVColorRange> ColorRanges;
  void (*GetMoveURLs)(TZVCamera& camera, TZVCamMovementEx direction, std::string& url1,
                      std::string& url2) = nullptr;
  std::string (*GetStopURL)(TZVCamera& camera, TZVCamMovementEx direction) = nullptr;
  bool (*ChangeUsers)(TZVCamera& camera, TZVCollectionItemOperation operation, int index) = nullptr;
};

// The maker's row for `group`; nullptr when it has none.
VIDPACK_EXPORT const TZVCamGroupRow* FindGroup(const TZVCamMaker& maker, TZVCamPropertyGroup group);
// The maker's range of `property`. A maker that names ranges gives 0, 0, 0 and a step of 1 for a
// property that it has none of; one that names none leaves every value as it is.
VIDPACK_EXPORT bool FindColorRange(const TZVCamMaker& maker, TZVColorControlProperty property,
                                   int& minValue, int& maxValue, int& defValue, int& step);

VIDPACK_EXPORT const TZVCamMaker& FoscamVer1Maker();
VIDPACK_EXPORT const TZVCamMaker& FoscamVer2Maker();
VIDPACK_EXPORT const TZVCamMaker& PanasonicMaker();
VIDPACK_EXPORT const TZVCamMaker& DLinkMaker();
VIDPACK_EXPORT const TZVCamMaker& AxisMaker();
// Axis: a script under /axis-cgi/, and its readers and parsers of the parameter list.
VIDPACK_EXPORT std::string AxisCGI(const TZVCamera& camera, std::string_view script,
                                   const std::string& params);
VIDPACK_EXPORT std::string AxisParameterList(TZVCamera& camera);
VIDPACK_EXPORT TZVReadOutcome AxisCameraParameters(TZVCamera& camera);
VIDPACK_EXPORT TZVReadOutcome AxisImageSettings(TZVCamera& camera);
VIDPACK_EXPORT TZVReadOutcome AxisUsers(TZVCamera& camera);
VIDPACK_EXPORT void AxisParseCameraParameters(TZVCamera& camera, const std::string& reply);
VIDPACK_EXPORT void AxisParseNetwork(TZVCamera& camera, const std::string& reply);
VIDPACK_EXPORT void AxisParseMailService(TZVCamera& camera, const std::string& reply);
VIDPACK_EXPORT void AxisParseFtpService(TZVCamera& camera, const std::string& reply);
// Throws EConvertError for a date or time that is not one.
VIDPACK_EXPORT void AxisParseDateTime(TZVCamera& camera, const std::string& reply);
VIDPACK_EXPORT void AxisParsePTZSettings(TZVCamera& camera, const std::string& reply);
// Panasonic's and D-Link's requests carry the login as the URL's user-info.
VIDPACK_EXPORT std::string UserInfoCGI(const std::string& host, uint16_t port,
                                       std::string_view script, const std::string& userName,
                                       const std::string& password, const std::string& params);
// The model in a D-Link answer's <product> element, and its group 1 to 6 (0 for none).
VIDPACK_EXPORT std::string DLinkModelName(std::string_view reply);
VIDPACK_EXPORT int DLinkModelIndex(std::string_view modelName);
// Empty for a model of no group.
VIDPACK_EXPORT std::string DLinkSnapshotCommand(const std::string& host, uint16_t port,
                                                const std::string& userName,
                                                const std::string& password, int modelIndex);
// The decoder's group and the stream's size, as the search's preparation reads them.
VIDPACK_EXPORT TZVReadOutcome FoscamVer2DecoderAndResolution(TZVCamera& camera);
// The first generation's parameter groups.
VIDPACK_EXPORT std::span<const TZVCamGroupRow> FoscamVer1Groups();
// One "get_params", read into every group that it holds.
VIDPACK_EXPORT bool FoscamVer1AllParams(TZVCamera& camera);

// --- Reading the makers' "key=value" answers.
// A key counts only where no letter, digit or "_" stands before it, so "port" is not found in
// "ftp_port"; a value runs to a ";", CR or LF outside quotes, and one pair of quotes goes.
//
// A camera's answer can be megabytes long and list thousands of entries, so a reader indexes it
// once (TReplyKeys) and then looks its keys up at the cost of their values alone. The index views
// the answer, which outlives it. It holds at most kMostReplyKeys different keys; those past them,
// which no camera sends, read as absent.

inline constexpr size_t kMostReplyKeys = 65536;

class VIDPACK_EXPORT TReplyKeys {
 public:
  explicit TReplyKeys(std::string_view reply);
  std::optional<std::string> Value(std::string_view key) const;

 private:
  struct TCaseless {
    size_t operator()(std::string_view key) const;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::string_view FReply;
  std::unordered_map<std::string_view, size_t, TCaseless, TCaseless> FEquals;  // key: its "="
};

VIDPACK_EXPORT std::optional<std::string> ReplyValue(const TReplyKeys& reply, std::string_view key);
VIDPACK_EXPORT std::string ReplyText(const TReplyKeys& reply, std::string_view key,
                                     std::string_view fallback = {});
// The fallback also when the value is no whole number.
VIDPACK_EXPORT int ReplyInt(const TReplyKeys& reply, std::string_view key, int fallback);
// Throws EConvertError when the value is there but no whole number.
VIDPACK_EXPORT std::optional<int64_t> ReplyStrictInt(const TReplyKeys& reply, std::string_view key);
// "yes", "no" or a number; false when absent. Throws EConvertError for anything else.
VIDPACK_EXPORT bool ReplyBool(const TReplyKeys& reply, std::string_view key);

// One look-up in an answer that is read for nothing else.
VIDPACK_EXPORT std::optional<std::string> ReplyValue(std::string_view reply, std::string_view key);
VIDPACK_EXPORT std::string ReplyText(std::string_view reply, std::string_view key,
                                     std::string_view fallback = {});
VIDPACK_EXPORT int ReplyInt(std::string_view reply, std::string_view key, int fallback);
VIDPACK_EXPORT std::optional<int64_t> ReplyStrictInt(std::string_view reply, std::string_view key);
VIDPACK_EXPORT bool ReplyBool(std::string_view reply, std::string_view key);

// The same for answers of "<tag>value</tag>" elements, read as the XML_ getters read them: the
// first opening tag in any letter case, and the first closing tag after it in the case given.
// At most kMostReplyKeys tags are indexed.
class VIDPACK_EXPORT TReplyTags {
 public:
  explicit TReplyTags(std::string_view reply);
  bool Has(std::string_view tag) const;
  // Empty without an opening tag; without a closing one, all that follows it.
  std::string Value(std::string_view tag) const;

 private:
  struct TCaseless {
    size_t operator()(std::string_view key) const;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::string_view FReply;
  std::unordered_map<std::string_view, size_t, TCaseless, TCaseless> FOpenings;  // what follows
  std::unordered_map<std::string_view, std::vector<size_t>> FClosings;  // exact case: their "<"
  std::unordered_set<std::string_view, TCaseless, TCaseless> FClosed;   // any case
  size_t FCount = 0;
};

VIDPACK_EXPORT bool XML_HasValue(const TReplyTags& reply, std::string_view tag);
VIDPACK_EXPORT std::string XML_GetValue(const TReplyTags& reply, std::string_view tag);
VIDPACK_EXPORT std::string XML_GetValueDef(const TReplyTags& reply, std::string_view tag,
                                           std::string_view fallback);
VIDPACK_EXPORT int XML_GetValueInt(const TReplyTags& reply, std::string_view tag, int fallback);
VIDPACK_EXPORT bool XML_GetValueBool(const TReplyTags& reply, std::string_view tag);

// The most networks that a scan lists and accounts that a camera holds: more than any camera
// has, and a camera that claims more is read up to them.
inline constexpr int kMostScannedNetworks = 256;
inline constexpr int kMostCameraAccounts = 32;

// A whole number, give or take the spaces around it. Throws EConvertError for anything else.
VIDPACK_EXPORT int StrictInt(const std::string& text);
VIDPACK_EXPORT int64_t StrictInt64(const std::string& text);

// --- What the makers' requests share.

// "rtsp://user:password@host[:port]" and `path`.
VIDPACK_EXPORT std::string RTSPURL(const TZVCamera& camera, std::string_view path);

// A property that one request sets: its script or command, and the parameter that carries the
// value.
struct TZVCamPropertyRequest {
  TZVCamProperty Property;
  std::string_view Script;
  std::string_view Parameter;
};
// The row of `property`; nullptr when the maker sets it by no such request.
VIDPACK_EXPORT const TZVCamPropertyRequest* FindPropertyRequest(
    std::span<const TZVCamPropertyRequest> requests, TZVCamProperty property);

// The network that a wireless writer sends: the current one, or while the wireless network is not
// used one with nothing set. None when no network is current.
struct TZVSentNetwork {
  bool Used;
  TZVWirelessNetworkData Network;
};
VIDPACK_EXPORT std::optional<TZVSentNetwork> NetworkToSend(TZVCamera& camera);
// The WPA key, percent-encoded; empty for a network without WPA.
VIDPACK_EXPORT std::string WPAKey(const TZVWirelessNetworkData& network);

// How a maker names the WEP part of a wireless setting. Each name comes with its "&" and "=";
// a key's length goes as "&keyN" + LengthSuffix + "=" + Length(key).
struct TZVWEPNames {
  std::string_view Authentication;
  std::string_view KeyFormat;
  std::string_view DefaultKey;
  std::string_view LengthSuffix;
  std::string (*Length)(const TZVWEPKeyData& key);
};
// The authentication, the key format, the default key, the four keys and their lengths. For a
// network without WEP, those of one that has none set.
VIDPACK_EXPORT std::string WEPParams(const TZVWirelessNetworkData& network,
                                     const TZVWEPNames& names);

// Replaces the camera's accounts with those that `fill` adds, as one update of the list and under
// the command lock; `fill` gives the number of accounts that the camera has room for.
VIDPACK_EXPORT void ReplaceUsers(TZVCamera& camera,
                                 const std::function<int(TZVCamUserCollection& users)>& fill);

// A maker's requests for one account.
struct TZVAccountRequests {
  bool (*Add)(TZVCamera& camera, const TZVCamUser& user);
  bool (*Remove)(TZVCamera& camera, const std::string& userName);
  bool (*Modify)(TZVCamera& camera, const TZVCamUser& user);
};
// Sends the change of the account at `index` of the camera's Users.
VIDPACK_EXPORT bool ChangeAccount(TZVCamera& camera, TZVCollectionItemOperation operation,
                                  int index, const TZVAccountRequests& requests);
// Adds the account anew and removes it by its old name (under an unchanged name, the other way
// round): for a change that the camera makes only to a new account. False without the password,
// which the new account needs.
VIDPACK_EXPORT bool ReplaceAccount(TZVCamera& camera, const TZVCamUser& user,
                                   const TZVAccountRequests& requests);

// Stores what a scan found, under the command lock. The first network found becomes the current
// one and the wireless network counts as used; nothing found leaves none current.
VIDPACK_EXPORT void StoreScanResults(TZVCamera& camera,
                                     std::vector<TZVWirelessNetworkData> networks);

// Both Foscam generations number the WEP keys from 0, the model from 1. A number of no key is the
// first key; the model's number is sent as it is, less one, and at least 0.
inline int DefaultTXKeyOf(int cameraKey) {
  return (cameraKey >= 0 && cameraKey < TZVWirelessNetworkData::kWEPKeys ? cameraKey : 0) + 1;
}
inline int CameraDefaultKey(int defaultTXKey) { return defaultTXKey > 0 ? defaultTXKey - 1 : 0; }

// Both Foscam generations number an account's level 0 for a visitor, 1 for an operator and 2 for
// an administrator; any other access goes as 0, and a number of no level reads as `fallback`.
VIDPACK_EXPORT int FoscamPrivilegeOf(TZVUserAccess access);
VIDPACK_EXPORT TZVUserAccess FoscamAccessOf(int64_t privilege, TZVUserAccess fallback);

// What a reader reports when it got no answer that it could store.
VIDPACK_EXPORT TZVReadOutcome NoAnswer(const TZVCamera& camera);

// Holds the camera's command lock while a reader stores what the camera said.
class VIDPACK_EXPORT TCommandLockScope {
 public:
  explicit TCommandLockScope(TZVCamera& camera);
  ~TCommandLockScope();
  TCommandLockScope(const TCommandLockScope&) = delete;
  TCommandLockScope& operator=(const TCommandLockScope&) = delete;

 private:
  TZVCamera& FCamera;
};

}  // namespace vidpack
