#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCamMakers.h>

namespace vidpack {

namespace {

// Trendnet: only its RTSP address, which the facade builds.
const TZVCamMaker kTrendnetMaker{};

const TZVCamMaker* MakerOf(TZVIPCamAPIType apiType) {
  switch (apiType) {
    case zvcatFoscam_ver1:
      return &FoscamVer1Maker();
    case zvcatFoscam_ver1_2:
      return &FoscamVer2Maker();
    case zvcatPanasonic:
      return &PanasonicMaker();
    case zvcatDLink:
      return &DLinkMaker();
    case zvcatAxis:
      return &AxisMaker();
    case zvcatTrendnet:
      return &kTrendnetMaker;
    default:
      return nullptr;
  }
}

constexpr TZVCamMethods kBaseMethods{zvcm_VideoStream, zvcm_SnapShot};

}  // namespace

bool TZVIPCameraAPI::GetAPIType(const TZVCamera* camera, TZVIPCamAPIType& apiType) {
  if (!camera || camera->DeviceType() != zvdtIPCamera || camera->AreCommandsLocked()) return false;
  const TZVCameraTypes types = camera->IPCameraTypes();
  if (types.Contains(zvctFoscam)) {
    apiType = camera->ProtocolVersion() == zvpvVer1 ? zvcatFoscam_ver1 : zvcatFoscam_ver1_2;
  } else if (types.Contains(zvctPanasonic)) {
    apiType = zvcatPanasonic;
  } else if (types.Contains(zvctDLink)) {
    apiType = zvcatDLink;
  } else if (types.Contains(zvctAxis)) {
    apiType = zvcatAxis;
  } else if (types.Contains(zvctTrendnet)) {
    apiType = zvcatTrendnet;
  } else {
    return false;
  }
  return true;
}

namespace {

const TZVCamMaker* Maker(const TZVCamera* camera) {
  TZVIPCamAPIType apiType{};
  return TZVIPCameraAPI::GetAPIType(camera, apiType) ? MakerOf(apiType) : nullptr;
}

const TZVCamGroupRow* GroupOf(const TZVCamera* camera, TZVCamPropertyGroup group) {
  const TZVCamMaker* maker = Maker(camera);
  return maker ? FindGroup(*maker, group) : nullptr;
}

}  // namespace

TZVCamProperties TZVIPCameraAPI::GetAvailableProperties(const TZVCamera* camera,
                                                        TZVCamPropertyGroup group) {
  const TZVCamGroupRow* row = GroupOf(camera, group);
  return row ? row->Properties : TZVCamProperties();
}

TZVCamMethods TZVIPCameraAPI::GetAvailableMethods(const TZVCamera* camera,
                                                  TZVCamPropertyGroup group) {
  TZVIPCamAPIType apiType{};
  if (!GetAPIType(camera, apiType)) return {};
  TZVCamMethods methods = group == zvcpNone ? kBaseMethods : TZVCamMethods();
  const TZVCamMaker* maker = MakerOf(apiType);
  const TZVCamGroupRow* row = maker ? FindGroup(*maker, group) : nullptr;
  return row ? methods | row->Methods : methods;
}

TZVCamProperties TZVIPCameraAPI::GetAccessibleProperties(const TZVCamera* camera,
                                                         TZVCamPropertyGroup group) {
  if (!camera) return {};
  const TZVUserAccess access = camera->UserAccess();
  TZVCamProperties properties = GetAvailableProperties(camera, group);
  switch (group) {
    case zvcpNone:
    case zvcpUsers:
      if (access == uaNone) return {};
      if (access < uaAdmin) properties.Exclude(zvcp_Users);
      if (access < uaOperator) properties.Exclude(zvcp_Switch);
      if (access == uaPresent) {
        properties = properties - TZVCamProperties{zvcp_FlipHorizontally, zvcp_FlipVertically,
                                                   zvcp_VideoResolution,  zvcp_VideoMode,
                                                   zvcp_Brightness,       zvcp_Contrast};
      }
      return properties;
    case zvcpParameters:
      if (access == uaNone) return {};
      if (access < uaAdmin) properties.Exclude(zvcp_dmUPnPtoMapPort);
      return properties;
    default:
      return access == uaAdmin ? properties : TZVCamProperties();
  }
}

TZVCamMethods TZVIPCameraAPI::GetAccessibleMethods(const TZVCamera* camera,
                                                   TZVCamPropertyGroup group) {
  if (!camera) return {};
  const TZVCamMethods methods = GetAvailableMethods(camera, group);
  switch (camera->UserAccess()) {
    case uaVisitor:
      return methods & kBaseMethods;
    case uaOperator:
      return methods & (kBaseMethods | TZVCamMethods{zvcm_Move});
    default:
      return methods;
  }
}

TZVCamAPIGetFunction TZVIPCameraAPI::GetGetFunc(const TZVCamera* camera,
                                                TZVCamPropertyGroup group) {
  const TZVCamGroupRow* row = GroupOf(camera, group);
  return row ? row->Reader : nullptr;
}

TZVCamAPIURLFunction TZVIPCameraAPI::GetSetURLFunc(const TZVCamera* camera,
                                                   TZVCamPropertyGroup group) {
  const TZVCamGroupRow* row = GroupOf(camera, group);
  return row ? row->Writer : nullptr;
}

bool TZVIPCameraAPI::GetFromCamera(TZVCamera* camera, TZVCamPropertyGroup group) {
  const TZVCamAPIGetFunction reader = GetGetFunc(camera, group);
  return reader && reader(*camera) == zvroRead;
}

std::string TZVIPCameraAPI::SetToCameraURL(TZVCamera* camera, TZVCamPropertyGroup group,
                                           int urlIndex) {
  const TZVCamAPIURLFunction builder = GetSetURLFunc(camera, group);
  return builder ? builder(*camera, urlIndex) : std::string();
}

bool TZVIPCameraAPI::CallMethod(TZVCamera* camera, TZVCamMethod method, const std::string& param1,
                                std::string& result) {
  result.clear();
  const TZVCamMaker* maker = Maker(camera);
  return maker && maker->CallMethod && maker->CallMethod(*camera, method, param1, result);
}

std::string TZVIPCameraAPI::SetPropURL(TZVCamera* camera, TZVCamProperty property,
                                       const std::string& value) {
  const TZVCamMaker* maker = Maker(camera);
  return maker && maker->SetPropURL ? maker->SetPropURL(*camera, property, value) : std::string();
}

std::string TZVIPCameraAPI::GetMJpegURL(TZVCamera* camera) {
  const TZVCamMaker* maker = Maker(camera);
  return maker && maker->GetMJpegURL ? maker->GetMJpegURL(*camera) : std::string();
}

std::string TZVIPCameraAPI::GetH264URL(TZVCamera* camera) {
  TZVIPCamAPIType apiType{};
  if (!GetAPIType(camera, apiType)) return {};
  if (apiType == zvcatTrendnet) {
    return RTSPURL(*camera, "/Streaming/Channels/" + std::to_string(camera->CameraChannel()));
  }
  const TZVCamMaker* maker = MakerOf(apiType);
  return maker && maker->GetH264URL ? maker->GetH264URL(*camera) : std::string();
}

bool TZVIPCameraAPI::GetColorControlPropertyRange(TZVCamera* camera,
                                                  TZVColorControlProperty property, int& minValue,
                                                  int& maxValue, int& defValue, int& step) {
  minValue = maxValue = defValue = 0;
  const TZVCamMaker* maker = Maker(camera);
  return maker && FindColorRange(*maker, property, minValue, maxValue, defValue, step);
}

void TZVIPCameraAPI::GetMoveURLs(TZVCamera* camera, TZVCamMovementEx direction, std::string& url1,
                                 std::string& url2) {
  url1.clear();
  url2.clear();
  const TZVCamMaker* maker = Maker(camera);
  if (maker && maker->GetMoveURLs) maker->GetMoveURLs(*camera, direction, url1, url2);
}

std::string TZVIPCameraAPI::GetStopURL(TZVCamera* camera, TZVCamMovementEx direction) {
  const TZVCamMaker* maker = Maker(camera);
  return maker && maker->GetStopURL ? maker->GetStopURL(*camera, direction) : std::string();
}

bool TZVIPCameraAPI::NeedsMoveTimer(const TZVCamera* camera, TZVCamMovementEx direction) {
  TZVIPCamAPIType apiType{};
  return direction >= zvdLeft && direction <= zvdDownRight && GetAPIType(camera, apiType) &&
         (apiType == zvcatPanasonic || apiType == zvcatAxis);
}

bool TZVIPCameraAPI::ChangeUsers(TZVCamera* camera, TZVCollectionItemOperation operation,
                                 int index) {
  const TZVCamMaker* maker = Maker(camera);
  return maker && maker->ChangeUsers && maker->ChangeUsers(*camera, operation, index);
}

bool TZVIPCameraAPI::WritesUsers(const TZVCamera* camera) {
  const TZVCamMaker* maker = Maker(camera);
  return maker && maker->ChangeUsers;
}

const TZVCamGroupRow* FindGroup(const TZVCamMaker& maker, TZVCamPropertyGroup group) {
  const auto found = std::ranges::find(maker.Groups, group, &TZVCamGroupRow::Group);
  return found == maker.Groups.end() ? nullptr : &*found;
}

TZVReadOutcome NoAnswer(const TZVCamera& camera) {
  return camera.IsAborted() || camera.IsAborting() ? zvroAborted : zvroFailed;
}

std::string GetRTSPUserInfo(const TZVCamera& camera) {
  const std::string user = camera.UserName();
  if (user.empty()) return {};
  return PercentEncode(user) + ":" + PercentEncode(camera.UserPassword()) + "@";
}

std::string GetRTSPPortText(const TZVCamera& camera) {
  return camera.RTSPPort() == 0 ? std::string() : ":" + std::to_string(camera.RTSPPort());
}

// --- The makers' classes

template <TZVIPCamAPIType Kind>
TZVCamProperties TZVMakerAPI<Kind>::GetAvailableProperties(TZVCamPropertyGroup group) {
  const TZVCamGroupRow* row = FindGroup(*MakerOf(Kind), group);
  return row ? row->Properties : TZVCamProperties();
}

template <TZVIPCamAPIType Kind>
TZVCamMethods TZVMakerAPI<Kind>::GetAvailableMethods(TZVCamPropertyGroup group) {
  const TZVCamGroupRow* row = FindGroup(*MakerOf(Kind), group);
  return row ? row->Methods : TZVCamMethods();
}

template <TZVIPCamAPIType Kind>
TZVCamAPIGetFunction TZVMakerAPI<Kind>::GetGetFunc(TZVCamPropertyGroup group) {
  const TZVCamGroupRow* row = FindGroup(*MakerOf(Kind), group);
  return row ? row->Reader : nullptr;
}

template <TZVIPCamAPIType Kind>
TZVCamAPIURLFunction TZVMakerAPI<Kind>::GetSetURLFunc(TZVCamPropertyGroup group) {
  const TZVCamGroupRow* row = FindGroup(*MakerOf(Kind), group);
  return row ? row->Writer : nullptr;
}

template <TZVIPCamAPIType Kind>
bool TZVMakerAPI<Kind>::CallMethod(TZVCamera& camera, TZVCamMethod method,
                                   const std::string& param1, std::string& result) {
  result.clear();
  const TZVCamMaker& maker = *MakerOf(Kind);
  return maker.CallMethod && maker.CallMethod(camera, method, param1, result);
}

template <TZVIPCamAPIType Kind>
std::string TZVMakerAPI<Kind>::SetPropURL(TZVCamera& camera, TZVCamProperty property,
                                          const std::string& value) {
  const TZVCamMaker& maker = *MakerOf(Kind);
  return maker.SetPropURL ? maker.SetPropURL(camera, property, value) : std::string();
}

template <TZVIPCamAPIType Kind>
std::string TZVMakerAPI<Kind>::GetMJpegURL(TZVCamera& camera) {
  const TZVCamMaker& maker = *MakerOf(Kind);
  return maker.GetMJpegURL ? maker.GetMJpegURL(camera) : std::string();
}

template <TZVIPCamAPIType Kind>
std::string TZVMakerAPI<Kind>::GetH264URL(TZVCamera& camera) {
  const TZVCamMaker& maker = *MakerOf(Kind);
  return maker.GetH264URL ? maker.GetH264URL(camera) : std::string();
}

template <TZVIPCamAPIType Kind>
bool TZVMakerAPI<Kind>::GetColorControlPropertyRange(TZVColorControlProperty property,
                                                     int& minValue, int& maxValue, int& defValue,
                                                     int& step) {
  return FindColorRange(*MakerOf(Kind), property, minValue, maxValue, defValue, step);
}

template class TZVMakerAPI<zvcatFoscam_ver1>;
template class TZVMakerAPI<zvcatFoscam_ver1_2>;
template class TZVMakerAPI<zvcatPanasonic>;
template class TZVMakerAPI<zvcatDLink>;
template class TZVMakerAPI<zvcatAxis>;

}  // namespace vidpack
