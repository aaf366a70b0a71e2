#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCameraParameters.h>
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/platform/internal/Math.h>

#include <chrono>
#include <typeinfo>

namespace vidpack {

// --- The base

void TZVBaseProperty::EndApplyProperties(bool success) const {
  if (FCamera) FCamera->EndApplyProperties(success);
}

bool TZVBaseProperty::DoApplyProperties(TZVCamPropertyGroup group) {
  if (!FCamera) return false;
  if (FCamera->DeviceType() != zvdtIPCamera) {
    EndApplyProperties(false);
    return false;
  }
  if (FCamera->AreCommandsLocked()) return false;
  // All URLs first: the read-back after the first would otherwise change what the rest carry.
  TStrings urls;
  for (int index = 0;; ++index) {
    std::string url = TZVIPCameraAPI::SetToCameraURL(FCamera, group, index);
    if (url.empty()) break;
    urls.push_back(std::move(url));
  }
  bool result = false;
  for (const std::string& url : urls) {
    if (!FCamera->Parameters().Update(url, group)) break;
    result = true;
  }
  if (!result) EndApplyProperties(false);
  return result;
}

bool TZVBaseProperty::DoGetProperties(TZVCamPropertyGroup group) {
  return FCamera && FCamera->DeviceType() == zvdtIPCamera &&
         TZVIPCameraAPI::GetFromCamera(FCamera, group);
}

TZVCamProperties TZVBaseProperty::GetAvailableCamProperties() const {
  return TZVIPCameraAPI::GetAvailableProperties(FCamera, GetIPCamPropertyGroup());
}
TZVCamMethods TZVBaseProperty::GetAvailableCamMethods() const {
  return TZVIPCameraAPI::GetAvailableMethods(FCamera, GetIPCamPropertyGroup());
}
TZVCamProperties TZVBaseProperty::GetAccessibleCamProperties() const {
  return TZVIPCameraAPI::GetAccessibleProperties(FCamera, GetIPCamPropertyGroup());
}
TZVCamMethods TZVBaseProperty::GetAccessibleCamMethods() const {
  return TZVIPCameraAPI::GetAccessibleMethods(FCamera, GetIPCamPropertyGroup());
}

bool TZVBaseProperty::CallMethodRes(TZVCamMethod method, std::string& result,
                                    const std::string& param1) {
  result.clear();
  return FCamera && FCamera->DeviceType() == zvdtIPCamera &&
         TZVIPCameraAPI::CallMethod(FCamera, method, param1, result);
}

bool TZVBaseProperty::CallMethod(TZVCamMethod method, const std::string& param1) {
  std::string result;
  return CallMethodRes(method, result, param1);
}

// --- Groups by table

TZVParamGroup::TZVParamGroup(TZVCamera* camera, TZVCamPropertyGroup group,
                             std::vector<TZVParamValue> initial)
    : TZVBaseProperty(camera), FGroup(group), FValues(std::move(initial)) {}

TZVParamValue TZVParamGroup::Value(int id) const {
  const TLockGuard lock(FMutex);
  return FValues.at(static_cast<size_t>(id));
}

void TZVParamGroup::Store(int id, TZVParamValue value) {
  const TLockGuard lock(FMutex);
  TZVParamValue& stored = FValues.at(static_cast<size_t>(id));
  if (stored.index() != value.index()) throw EConvertError("a value of another kind");
  stored = std::move(value);
}

void TZVParamGroup::Set(int id, TZVParamValue value) {
  if (Value(id) == value) return EndApplyProperties(true);
  Store(id, std::move(value));
  DoApplyProperties(GroupOf(id));
}

void TZVParamGroup::Assign(const TZVParamGroup& source) {
  if (&source == this) return;
  if (typeid(source) != typeid(*this)) throw EConvertError("Cannot assign another kind of group");
  for (int id = 0; id < Count(); ++id) Store(id, source.Value(id));
}

TZVCamNetworkProperties::TZVCamNetworkProperties(TZVCamera* camera)
    : TZVParamGroup(camera, zvcpNetwork,
                    {false, std::string("192.168.0.1"), std::string("255.255.255.0"),
                     std::string("192.168.1.0"), std::string("192.168.1.0"), std::string("80")}) {}

void TZVCamNetworkProperties::SetDynamicIP(bool value) {
  if (DynamicIP() == value) return EndApplyProperties(true);
  if (!value && IPAddr().empty()) Store(kIPAddr, std::string("192.168.0.1"));
  Set(kDynamicIP, value);
}

void TZVCamNetworkProperties::SetIPAddr(const std::string& value) {
  if (IPAddr() == value) return EndApplyProperties(true);
  Store(kDynamicIP, value.empty());
  Set(kIPAddr, value);
}

TZVDateTimeParameter::TZVDateTimeParameter(TZVCamera* camera)
    : TZVParamGroup(camera, zvcpDateTimeParameter, {false, 0, false, std::string()}),
      FNowComputer(ComputerNow()) {}

int64_t TZVDateTimeParameter::ComputerNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string TZVDateTimeParameter::GetTimeZoneStr() const {
  return "GMT " + std::to_string(TimeZone() / -3600);
}

int64_t TZVDateTimeParameter::Now() const {
  const TLockGuard lock(FMutex);
  // Saturated: a camera may report any clock at all.
  return SaturatingAdd(ComputerNow(), SaturatingSubtract(FNowCamera, FNowComputer));
}

void TZVDateTimeParameter::SetNow(int64_t secondsSince1970) {
  if (secondsSince1970 == Now()) return EndApplyProperties(true);
  DoSetNowCam(secondsSince1970, ComputerNow());
  ApplyProperties();
}

void TZVDateTimeParameter::Assign(const TZVParamGroup& source) {
  if (&source == this) return;
  TZVParamGroup::Assign(source);
  const auto& other = static_cast<const TZVDateTimeParameter&>(source);
  int64_t camera = 0;
  int64_t computer = 0;
  {
    const TLockGuard lock(other.FMutex);
    camera = other.FNowCamera;
    computer = other.FNowComputer;
  }
  DoSetNowCam(camera, computer);
}

void TZVDateTimeParameter::DoSetNowCam(int64_t camera, int64_t computer) {
  const TLockGuard lock(FMutex);
  FNowCamera = camera;
  FNowComputer = computer;
}

TZVWirelessLan::TZVWirelessLan(TZVCamera* camera)
    : TZVParamGroup(camera, zvcpWirelessLan, {false, -1}) {}

void TZVWirelessLan::Assign(const TZVParamGroup& source) {
  if (&source == this) return;
  TZVParamGroup::Assign(source);
  const auto& other = static_cast<const TZVWirelessLan&>(source);
  DoSetNetworks(other.Networks(), other.CurrentConnectionIndex());
}

std::vector<TZVWirelessNetwork> TZVWirelessLan::Networks() const {
  const TLockGuard lock(FMutex);
  return FNetworks;
}

TStrings TZVWirelessLan::NetworkNames() const {
  TStrings names;
  for (const TZVWirelessNetwork& network : Networks()) names.push_back(network.SSID);
  return names;
}

void TZVWirelessLan::DoSetNetworks(std::vector<TZVWirelessNetwork> value, int currentIndex) {
  {
    const TLockGuard lock(FMutex);
    FNetworks = std::move(value);
  }
  Store(kCurrentConnectionIndex, currentIndex);
}

void TZVWirelessLan::SetNetworks(const std::vector<TZVWirelessNetwork>& value) {
  if (Networks() == value) return EndApplyProperties(true);
  const int count = static_cast<int>(value.size());
  DoSetNetworks(value, std::clamp(CurrentConnectionIndex(), count > 0 ? 0 : -1, count - 1));
  ApplyProperties();
}

void TZVWirelessLan::SetCurrentConnectionIndex(int value) {
  if (value == CurrentConnectionIndex()) return EndApplyProperties(true);
  const int count = static_cast<int>(Networks().size());
  Store(kCurrentConnectionIndex, std::min(std::max(value, 0), count - 1));
  ApplyProperties();
}

std::optional<TZVWirelessNetwork> TZVWirelessLan::CurrentConnection() {
  const std::vector<TZVWirelessNetwork> networks = Networks();
  const int index = CurrentConnectionIndex();
  if (index >= 0 && index < static_cast<int>(networks.size())) return networks[index];
  if (!networks.empty()) return std::nullopt;
  TZVWirelessNetwork first;
  first.SSID = "SSID0";
  DoSetNetworks({first}, 0);
  return first;
}

void TZVWirelessLan::SetCurrentConnection(const TZVWirelessNetwork& value) {
  std::vector<TZVWirelessNetwork> networks = Networks();
  const int index = CurrentConnectionIndex();
  if (index < 0 || index >= static_cast<int>(networks.size())) {
    networks.push_back(value);
    Store(kCurrentConnectionIndex, static_cast<int>(networks.size()) - 1);
  } else {
    if (networks[index] == value) return EndApplyProperties(true);
    networks[index] = value;
  }
  DoSetNetworks(std::move(networks), CurrentConnectionIndex());
  ApplyProperties();
}

void TZVWirelessLan::Clear() {
  Store(kIsUsed, false);
  DoSetNetworks({}, 0);
}

TZVADSL::TZVADSL(TZVCamera* camera)
    : TZVParamGroup(camera, zvcpADSL, {false, std::string(), std::string()}) {}

TZVMailService::TZVMailService(TZVCamera* camera)
    : TZVParamGroup(camera, zvcpMailService,
                    {std::string(), std::string(), std::string("25"), false, false, std::string(),
                     std::string(), static_cast<int>(zvtlsNone)}) {}

TStrings TZVMailService::Receivers() const {
  const TLockGuard lock(FMutex);
  return FReceivers;
}

void TZVMailService::DoSetReceivers(TStrings value) {
  const TLockGuard lock(FMutex);
  FReceivers = std::move(value);
}

void TZVMailService::Assign(const TZVParamGroup& source) {
  if (&source == this) return;
  TZVParamGroup::Assign(source);
  DoSetReceivers(static_cast<const TZVMailService&>(source).Receivers());
}

void TZVMailService::SetReceivers(const TStrings& value) {
  if (Receivers() == value) return EndApplyProperties(true);
  DoSetReceivers(value);
  ApplyProperties();
}

void TZVMailService::AddReceiver(const std::string& receiver) {
  TStrings receivers = Receivers();
  receivers.push_back(receiver);
  SetReceivers(receivers);
}

void TZVMailService::SetReceiver(int index, const std::string& receiver) {
  TStrings receivers = Receivers();
  CheckIndex(index, receivers.size());
  receivers[static_cast<size_t>(index)] = receiver;
  SetReceivers(receivers);
}

void TZVMailService::DeleteReceiver(int index) {
  TStrings receivers = Receivers();
  CheckIndex(index, receivers.size());
  receivers.erase(receivers.begin() + index);
  SetReceivers(receivers);
}

TZVFtpService::TZVFtpService(TZVCamera* camera)
    : TZVParamGroup(camera, zvcpFtpService,
                    {std::string(), std::string("21"), std::string(), std::string(), std::string(),
                     static_cast<int>(ftpmPASV), false, 1}) {}

TZVAlarmService::TZVAlarmService(TZVCamera* camera)
    : TZVParamGroup(camera, zvcpAlarmService,
                    {false, 5, false, static_cast<int>(zvalLow), 0, static_cast<int>(zvmpqNormal),
                     static_cast<int>(zvmslNotUse), static_cast<int>(zvalLow), false, false, false,
                     1, false, false, 30, false}) {
  FArea.fill(-1);
}

namespace {

std::optional<size_t> SchedulerCell(int hour, int dayOfWeek) {
  if (hour < 0 || dayOfWeek < 1 || dayOfWeek > TZVAlarmService::kDays) return std::nullopt;
  return static_cast<size_t>((hour % TZVAlarmService::kHours) * TZVAlarmService::kDays + dayOfWeek -
                             1);
}

std::optional<size_t> AreaCell(int col, int row) {
  constexpr int side = TZVAlarmService::kAreaSide;
  if (col < 0 || col >= side || row < 0 || row >= side) return std::nullopt;
  return static_cast<size_t>(col * side + row);
}

}  // namespace

void TZVAlarmService::Assign(const TZVParamGroup& source) {
  if (&source == this) return;
  TZVParamGroup::Assign(source);
  const auto& other = static_cast<const TZVAlarmService&>(source);
  decltype(FScheduler) scheduler;
  decltype(FArea) area;
  {
    const TLockGuard lock(other.FMutex);
    scheduler = other.FScheduler;
    area = other.FArea;
  }
  const TLockGuard lock(FMutex);
  FScheduler = scheduler;
  FArea = area;
}

std::span<const int> TZVAlarmService::Cells(TTable table) const {
  if (table == kSchedulerTable) return FScheduler;
  return FArea;
}

std::span<int> TZVAlarmService::Cells(TTable table) {
  if (table == kSchedulerTable) return FScheduler;
  return FArea;
}

int TZVAlarmService::ReadCell(TTable table, std::optional<size_t> cell) const {
  const TLockGuard lock(FMutex);
  return cell ? Cells(table)[*cell] : 0;
}

void TZVAlarmService::StoreCell(TTable table, std::optional<size_t> cell, int value) {
  const TLockGuard lock(FMutex);
  if (cell) Cells(table)[*cell] = value;
}

void TZVAlarmService::ChangeCell(TTable table, std::optional<size_t> cell, int value) {
  if (!cell) return EndApplyProperties(false);
  if (ReadCell(table, cell) == value) return EndApplyProperties(true);
  StoreCell(table, cell, value);
  ApplyProperties();
}

int TZVAlarmService::GetScheduler(int hour, int dayOfWeek) const {
  return ReadCell(kSchedulerTable, SchedulerCell(hour, dayOfWeek));
}
void TZVAlarmService::DoSetScheduler(int hour, int dayOfWeek, int value) {
  StoreCell(kSchedulerTable, SchedulerCell(hour, dayOfWeek), value);
}
void TZVAlarmService::SetScheduler(int hour, int dayOfWeek, int value) {
  ChangeCell(kSchedulerTable, SchedulerCell(hour, dayOfWeek), value);
}

bool TZVAlarmService::IsSchedulerSet() const {
  const TLockGuard lock(FMutex);
  return std::ranges::any_of(FScheduler, [](int cell) { return cell != 0; });
}

int TZVAlarmService::GetArea(int col, int row) const {
  return ReadCell(kAreaTable, AreaCell(col, row));
}
void TZVAlarmService::DoSetArea(int col, int row, int value) {
  StoreCell(kAreaTable, AreaCell(col, row), value);
}
void TZVAlarmService::SetArea(int col, int row, int value) {
  ChangeCell(kAreaTable, AreaCell(col, row), value);
}

TZVPTZSettings::TZVPTZSettings(TZVCamera* camera)
    : TZVParamGroup(camera, zvcpPTZSettings,
                    {static_cast<int>(lmOff), false, false, 0, static_cast<int>(ptBoth), 100, 100,
                     100, 100, 100, 100, 100}) {}

TZVCamPropertyGroup TZVPTZSettings::GroupOf(int id) const {
  return id == kLedMode || id == kAutoLed ? zvcpPTZSettingsLed : zvcpPTZSettings;
}

// A maker that reads the LED with the rest has no reader for it alone.
bool TZVPTZSettings::GetProperties() {
  if (!DoGetProperties(zvcpPTZSettings)) return false;
  return !TZVIPCameraAPI::GetGetFunc(GetCamera(), zvcpPTZSettingsLed) ||
         DoGetProperties(zvcpPTZSettingsLed);
}

TZVDecoder::TZVDecoder(TZVCamera* camera) : TZVParamGroup(camera, zvcpDecoder, {0}) {}

// --- The root

TZVCameraParameters::TZVCameraParameters(TZVCamera* camera)
    : TZVBaseProperty(camera),
      FNetwork(camera),
      FDateTime(camera),
      FWireless(camera),
      FADSL(camera),
      FMail(camera),
      FFtp(camera),
      FAlarm(camera),
      FDecoder(camera),
      FPTZ(camera) {}

std::vector<TZVParamGroup*> TZVCameraParameters::Groups() {
  return {&FNetwork, &FDateTime, &FWireless, &FADSL, &FMail, &FFtp, &FAlarm, &FDecoder, &FPTZ};
}

std::vector<const TZVParamGroup*> TZVCameraParameters::Groups() const {
  return {&FNetwork, &FDateTime, &FWireless, &FADSL, &FMail, &FFtp, &FAlarm, &FDecoder, &FPTZ};
}

TZVBaseProperty* TZVCameraParameters::GroupObject(TZVCamPropertyGroup group) {
  if (group == zvcpParameters) return this;
  if (group == zvcpPTZSettingsLed) return &FPTZ;
  for (TZVParamGroup* object : Groups()) {
    if (object->GetIPCamPropertyGroup() == group) return object;
  }
  return nullptr;
}

void TZVCameraParameters::SetGroup(TZVParamGroup& group, const TZVParamGroup& value) {
  group.Assign(value);
  group.ApplyProperties();
}

void TZVCameraParameters::Assign(const TZVCameraParameters& source) {
  if (&source == this) return;
  DoSetIdentity(source.ID(), source.Version());
  {
    const std::string alias = source.Alias();
    const TLockGuard lock(FMutex);
    FAlias = alias;
  }
  const std::vector<const TZVParamGroup*> from = source.Groups();
  const std::vector<TZVParamGroup*> to = Groups();
  for (size_t i = 0; i < to.size(); ++i) to[i]->Assign(*from[i]);
  FUPnPtoMapPort = source.UPnPtoMapPort();
  FAutoUpdateAlias = source.AutoUpdateAlias();
}

TZVCameraTypes TZVCameraParameters::IPCameraTypes() const {
  return GetCamera() ? GetCamera()->IPCameraTypes() : TZVCameraTypes();
}

TZVDeviceType TZVCameraParameters::DeviceType() const {
  return GetCamera() ? GetCamera()->DeviceType() : zvdtIPCamera;
}

TZVUserAccess TZVCameraParameters::UserAccess() const {
  return GetCamera() ? GetCamera()->UserAccess() : uaNone;
}

std::string TZVCameraParameters::ID() const {
  const TLockGuard lock(FMutex);
  return FID;
}

std::string TZVCameraParameters::Version() const {
  const TLockGuard lock(FMutex);
  return FVersion;
}

void TZVCameraParameters::DoSetIdentity(std::string id, std::string version) {
  const TLockGuard lock(FMutex);
  FID = std::move(id);
  FVersion = std::move(version);
}

std::string TZVCameraParameters::Alias() const {
  const TLockGuard lock(FMutex);
  return FAlias;
}

void TZVCameraParameters::SetAliasFromAPI(const std::string& value) {
  if (!AutoUpdateAlias()) return;
  const TLockGuard lock(FMutex);
  FAlias = value;
}

void TZVCameraParameters::SetAlias(const std::string& value) {
  const bool changed = Alias() != value;
  if (changed) {
    const TLockGuard lock(FMutex);
    FAlias = value;
  }
  if (!AutoUpdateAlias() || !changed) return EndApplyProperties(true);
  SendOwnValue(zvcp_dmAlias, value);
}

void TZVCameraParameters::SetUPnPtoMapPort(bool value) {
  if (FUPnPtoMapPort == value) return EndApplyProperties(true);
  FUPnPtoMapPort = value;
  SendOwnValue(zvcp_dmUPnPtoMapPort, value ? "1" : "0");
}

void TZVCameraParameters::SendOwnValue(TZVCamProperty property, const std::string& value) {
  TZVCamera* camera = GetCamera();
  if (!camera || camera->DeviceType() != zvdtIPCamera) return EndApplyProperties(false);
  const std::string url = TZVIPCameraAPI::SetPropURL(camera, property, value);
  if (url.empty()) return EndApplyProperties(false);
  Update(url, zvcpParameters);
}

std::string TZVCameraParameters::IPCameraTypesStr() const {
  constexpr std::pair<TZVCameraType, std::string_view> kNames[] = {
      {zvctFoscam, "Foscam"}, {zvctPanasonic, "Panasonic"}, {zvctDLink, "DLink"},
      {zvctAxis, "Axis"},     {zvctTrendnet, "Trendnet"},   {zvctAviosys, "Aviosys"},
      {zvctACTi, "Acti"}};
  const TZVCameraTypes types = IPCameraTypes();
  std::string text;
  for (const auto& [type, name] : kNames) {
    if (!types.Contains(type)) continue;
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text.empty() ? "NoCamera" : text;
}

std::string TZVCameraParameters::UserAccessStr() const {
  constexpr std::array<std::string_view, 5> kNames{"None", "Present", "Visitor", "Operator",
                                                   "Admin"};
  return std::string(kNames.at(UserAccess()));
}

bool TZVCameraParameters::Update(const std::string& url, TZVCamPropertyGroup group) {
  TZVCamera* camera = GetCamera();
  if (!camera) return false;
  camera->SetProperty(group, url);
  return true;
}

namespace {

// The root's own set for its group, and those of every group.
template <class TResult>
TResult UnionOfGroups(const TZVCameraParameters& root, TResult own,
                      TResult (TZVBaseProperty::*of)() const) {
  for (const TZVParamGroup* group : root.Groups()) own = own | (group->*of)();
  return own;
}

}  // namespace

TZVCamProperties TZVCameraParameters::GetAvailableCamProperties() const {
  return UnionOfGroups(*this, TZVBaseProperty::GetAvailableCamProperties(),
                       &TZVBaseProperty::GetAvailableCamProperties);
}

TZVCamMethods TZVCameraParameters::GetAvailableCamMethods() const {
  return UnionOfGroups(*this, TZVBaseProperty::GetAvailableCamMethods(),
                       &TZVBaseProperty::GetAvailableCamMethods);
}

TZVCamProperties TZVCameraParameters::GetAccessibleCamProperties() const {
  return UnionOfGroups(*this, TZVBaseProperty::GetAccessibleCamProperties(),
                       &TZVBaseProperty::GetAccessibleCamProperties);
}

TZVCamMethods TZVCameraParameters::GetAccessibleCamMethods() const {
  return UnionOfGroups(*this, TZVBaseProperty::GetAccessibleCamMethods(),
                       &TZVBaseProperty::GetAccessibleCamMethods);
}

bool TZVCameraParameters::UpgradeDeviceFirmware(const std::string& fileName) {
  return CallMethod(zvcm_dmUpgradeDeviceFirmware, fileName) && RebootDevice();
}

bool TZVCameraParameters::Backup(const std::string& fileName) {
  return CallMethod(zvcm_dmBackup, fileName);
}

bool TZVCameraParameters::Restore(const std::string& fileName) {
  return CallMethod(zvcm_dmRestore, fileName) && RebootDevice();
}

bool TZVCameraParameters::RestoreFactorySettings() {
  return CallMethod(zvcm_dmRestoreFactorySettings);
}

bool TZVCameraParameters::RebootDevice() { return CallMethod(zvcm_dmRebootDevice); }

std::string TZVCameraParameters::Log() {
  std::string log;
  CallMethodRes(zvcm_dmLog, log);
  return log;
}

}  // namespace vidpack
