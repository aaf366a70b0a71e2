// The one door through which the camera reaches its maker's HTTP control interface. It chooses the
// maker from what the camera knows (its camera types and interface generation) and forwards; it
// keeps no state. While the camera's commands are locked it does nothing at all: that is how the
// makers' readers keep what they store from being sent back. An operation that the maker does not
// have gives an empty result.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

#include <string>

namespace vidpack {

class TZVCamera;

enum TZVIPCamAPIType : uint8_t {
  zvcatFoscam_ver1,
  zvcatFoscam_ver1_2,
  zvcatPanasonic,
  zvcatDLink,
  zvcatAxis,
  zvcatTrendnet
};

// A change of one of the camera's accounts.
enum TZVCollectionItemOperation : uint8_t { zvcioAdd, zvcioDelete, zvcioModify };

// What a reader of one group did. Only zvroRead changed the camera or its model.
enum TZVReadOutcome : uint8_t {
  zvroRead,     // the camera answered as expected, and what it said is stored
  zvroFailed,   // no answer, or one that was not the group's
  zvroAborted,  // no answer, because the camera was being stopped
};

// Reads one group into the camera and its model.
using TZVCamAPIGetFunction = TZVReadOutcome (*)(TZVCamera& camera);
// The `urlIndex`-th URL that writes a group; empty past the last.
using TZVCamAPIURLFunction = std::string (*)(TZVCamera& camera, int urlIndex);
using TZVCamAPIParseProcedure = void (*)(TZVCamera& camera, const std::string& reply);

// Any thread; it blocks while a request that it makes runs.
class VIDPACK_EXPORT TZVIPCameraAPI {
 public:
  TZVIPCameraAPI() = delete;

  // False for no camera, another source, locked commands, or a maker it does not know.
  static bool GetAPIType(const TZVCamera* camera, TZVIPCamAPIType& apiType);

  static TZVCamProperties GetAvailableProperties(const TZVCamera* camera,
                                                 TZVCamPropertyGroup group);
  static TZVCamMethods GetAvailableMethods(const TZVCamera* camera, TZVCamPropertyGroup group);
  // Cut down to what the camera's login may use.
  static TZVCamProperties GetAccessibleProperties(const TZVCamera* camera,
                                                  TZVCamPropertyGroup group);
  static TZVCamMethods GetAccessibleMethods(const TZVCamera* camera, TZVCamPropertyGroup group);

  static TZVCamAPIGetFunction GetGetFunc(const TZVCamera* camera, TZVCamPropertyGroup group);
  static TZVCamAPIURLFunction GetSetURLFunc(const TZVCamera* camera, TZVCamPropertyGroup group);
  static bool GetFromCamera(TZVCamera* camera, TZVCamPropertyGroup group);
  static std::string SetToCameraURL(TZVCamera* camera, TZVCamPropertyGroup group, int urlIndex);
  static bool CallMethod(TZVCamera* camera, TZVCamMethod method, const std::string& param1,
                         std::string& result);
  static std::string SetPropURL(TZVCamera* camera, TZVCamProperty property,
                                const std::string& value);
  static std::string GetMJpegURL(TZVCamera* camera);
  static std::string GetH264URL(TZVCamera* camera);
  // Step is left as it is when no maker names a range.
  static bool GetColorControlPropertyRange(TZVCamera* camera, TZVColorControlProperty property,
                                           int& minValue, int& maxValue, int& defValue, int& step);
  static void GetMoveURLs(TZVCamera* camera, TZVCamMovementEx direction, std::string& url1,
                          std::string& url2);
  static std::string GetStopURL(TZVCamera* camera, TZVCamMovementEx direction);
  // Makers that need a move sent again and again while it lasts.
  static bool NeedsMoveTimer(const TZVCamera* camera, TZVCamMovementEx direction);
  static bool ChangeUsers(TZVCamera* camera, TZVCollectionItemOperation operation, int index);
  // The camera's maker is known and writes accounts.
  static bool WritesUsers(const TZVCamera* camera);
};

// What every maker's class offers, over that maker's own table; an operation that the maker does
// not have gives an empty result. Unlike the facade, it does not choose by the camera's maker,
// and it builds addresses while the commands are locked too (their requests are not sent then).
template <TZVIPCamAPIType Kind>
class VIDPACK_EXPORT TZVMakerAPI {
 public:
  TZVMakerAPI() = delete;

  static TZVCamProperties GetAvailableProperties(TZVCamPropertyGroup group);
  static TZVCamMethods GetAvailableMethods(TZVCamPropertyGroup group);
  static TZVCamAPIGetFunction GetGetFunc(TZVCamPropertyGroup group);
  static TZVCamAPIURLFunction GetSetURLFunc(TZVCamPropertyGroup group);
  static bool CallMethod(TZVCamera& camera, TZVCamMethod method, const std::string& param1,
                         std::string& result);
  // Empty for a property that the maker does not handle. Throws EConvertError for a value that
  // should be a number and is none.
  static std::string SetPropURL(TZVCamera& camera, TZVCamProperty property,
                                const std::string& value);
  static std::string GetMJpegURL(TZVCamera& camera);
  static std::string GetH264URL(TZVCamera& camera);
  static bool GetColorControlPropertyRange(TZVColorControlProperty property, int& minValue,
                                           int& maxValue, int& defValue, int& step);
};

// "user:password@", each percent-encoded, when the camera has a user name; empty otherwise.
VIDPACK_EXPORT std::string GetRTSPUserInfo(const TZVCamera& camera);
// ":" and RTSPPort, or empty when it is 0.
VIDPACK_EXPORT std::string GetRTSPPortText(const TZVCamera& camera);

}  // namespace vidpack
