/*
 * Keeps a camera's settings in memory by group and sends changes to the device. Most values sit in
 * a table indexed by id under the group's mutex; lists and grids stand beside it. A setter
 * compares, stores and then applies: DoApplyProperties has TZVIPCameraAPI build URLs for the group
 * and passes them through the root's Update to the camera, so values must be stored before the
 * send. A setter with nothing to send reports through EndApplyProperties. Networks, WEP keys and
 * mail receivers are handles, an owner and an index, that read and edit through their owner.
 */
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCameraParameters.h>
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/platform/internal/Math.h>

#include <chrono>
#include <typeinfo>

namespace vidpack {

// --- The base

void TZVBaseProperty::EndApplyProperties(bool success) const {
  // With no camera there is nobody to tell, so a group that stands alone can still be filled and
  // copied.
  if (FCamera) FCamera->EndApplyProperties(success);
}

// True means that at least one URL was handed over, and then nothing is reported here. Another
// kind of device, or a group with no URL, is reported as failed; a missing camera or locked
// commands return false without a report.
bool TZVBaseProperty::DoApplyProperties(TZVCamPropertyGroup group) {
  if (!FCamera) return false;
  if (FCamera->DeviceType() != zvdtIPCamera) {
    EndApplyProperties(false);
    return false;
  }
  // The new values stay stored. This is what lets a reader fill the groups under TCommandLockScope
  // without sending them straight back.
  if (FCamera->AreCommandsLocked()) return false;
  // All URLs first: the read-back after the first would otherwise change what the rest carry.
  TStrings urls;
  // One group may need several requests. The API is asked for index 0, 1, 2 and so on until it
  // answers with an empty URL.
  for (int index = 0;; ++index) {
    std::string url = TZVIPCameraAPI::SetToCameraURL(FCamera, group, index);
    if (url.empty()) break;
    urls.push_back(std::move(url));
  }
  bool result = false;
  // A refusal stops the rest, but the result stays true if an earlier URL went out.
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

// The result is cleared first, so that a call that never reaches a camera leaves no text from an
// earlier one.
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

// Returns a copy made under the lock. A negative id turns into a huge size_t, so at() throws for
// it as for one that is too large.
TZVParamValue TZVParamGroup::Value(int id) const {
  const TLockGuard lock(FMutex);
  return FValues.at(static_cast<size_t>(id));
}

// Stores without sending. A value keeps the kind it got in the constructor's initial list: an int
// stored where the table holds a text port such as "80" throws, since readers ask for a fixed
// type.
void TZVParamGroup::Store(int id, TZVParamValue value) {
  const TLockGuard lock(FMutex);
  TZVParamValue& stored = FValues.at(static_cast<size_t>(id));
  if (stored.index() != value.index()) throw EConvertError("a value of another kind");
  stored = std::move(value);
}

// The usual path of a change: an equal value is reported as done and not sent, any other is stored
// first and then its group is sent. GroupOf lets a class send some ids under another group.
void TZVParamGroup::Set(int id, TZVParamValue value) {
  if (Value(id) == value) return EndApplyProperties(true);
  Store(id, std::move(value));
  DoApplyProperties(GroupOf(id));
}

// Copies without sending. The type check guarantees that both tables have the same ids and kinds,
// and the overrides rely on it for their static_cast. Each value is read under the source's lock
// and stored under this one's, never under both, so two groups assigned to each other cannot
// deadlock.
void TZVParamGroup::Assign(const TZVParamGroup& source) {
  if (&source == this) return;
  if (typeid(source) != typeid(*this)) throw EConvertError("Cannot assign another kind of group");
  for (int id = 0; id < Count(); ++id) Store(id, source.Value(id));
}

// The initial list sets the number, kind and order of the values. Its order must be that of the
// ids, because an id is the index into it; this holds for the other groups too.
TZVCamNetworkProperties::TZVCamNetworkProperties(TZVCamera* camera)
    : TZVParamGroup(camera, zvcpNetwork,
                    {false, std::string("192.168.0.1"), std::string("255.255.255.0"),
                     std::string("192.168.1.0"), std::string("192.168.1.0"), std::string("80")}) {}

void TZVCamNetworkProperties::SetDynamicIP(bool value) {
  if (DynamicIP() == value) return EndApplyProperties(true);
  // An empty address goes with a dynamic IP, so switching to a fixed one needs an address. It must
  // be stored before Set, which sends.
  if (!value && IPAddr().empty()) Store(kIPAddr, std::string("192.168.0.1"));
  Set(kDynamicIP, value);
}

void TZVCamNetworkProperties::SetIPAddr(const std::string& value) {
  if (IPAddr() == value) return EndApplyProperties(true);
  // An empty address turns dynamic IP on and any other turns it off. The flag is only stored, so
  // that the Set below makes a single send with both values in place.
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
  // The zone is held in seconds with the sign turned round, so -3600 reads "GMT 1" and 18000 reads
  // "GMT -5".
  return "GMT " + std::to_string(TimeZone() / -3600);
}

int64_t TZVDateTimeParameter::Now() const {
  const TLockGuard lock(FMutex);
  // Saturated: a camera may report any clock at all.
  return SaturatingAdd(ComputerNow(), SaturatingSubtract(FNowCamera, FNowComputer));
}

void TZVDateTimeParameter::SetNow(int64_t secondsSince1970) {
  if (secondsSince1970 == Now()) return EndApplyProperties(true);
  // The wanted time is paired with the computer's present time, so that Now() runs on from it at
  // once.
  DoSetNowCam(secondsSince1970, ComputerNow());
  ApplyProperties();
}

void TZVDateTimeParameter::Assign(const TZVParamGroup& source) {
  if (&source == this) return;
  // The base checks the type, which makes the cast below valid, and copies the table. The clock
  // pair lies outside the table and has to be copied here.
  TZVParamGroup::Assign(source);
  const auto& other = static_cast<const TZVDateTimeParameter&>(source);
  int64_t camera = 0;
  int64_t computer = 0;
  {
    // Both halves are read under one lock, and the lock is let go before DoSetNowCam takes this
    // object's own.
    const TLockGuard lock(other.FMutex);
    camera = other.FNowCamera;
    computer = other.FNowComputer;
  }
  DoSetNowCam(camera, computer);
}

void TZVDateTimeParameter::DoSetNowCam(int64_t camera, int64_t computer) {
  // One lock for both, or Now() could combine a new camera time with an old computer time.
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
  // The list of networks is not in the table, so the base's Assign does not copy it.
  DoSetNetworks(other.NetworkData(), other.CurrentConnectionIndex());
}

// A copy, so that callers can walk the list without the lock while others change it.
std::vector<TZVWirelessNetworkData> TZVWirelessLan::NetworkData() const {
  const TLockGuard lock(FMutex);
  return FNetworks;
}

TZVWirelessNetworkData TZVWirelessLan::Network(int index) const {
  const TLockGuard lock(FMutex);
  CheckIndex(index, FNetworks.size());
  return FNetworks[static_cast<size_t>(index)];
}

// The edit works on a copy and runs without the lock. The result is stored only if it differs;
// then the group is sent, while an unchanged network is just reported as done. With send false
// nothing is sent or reported.
void TZVWirelessLan::EditNetwork(int index,
                                 const std::function<void(TZVWirelessNetworkData&)>& edit,
                                 bool send) {
  TZVWirelessNetworkData network = Network(index);
  edit(network);
  bool changed = false;
  {
    const TLockGuard lock(FMutex);
    // Checked again, as the list may have become shorter while the edit ran without the lock.
    CheckIndex(index, FNetworks.size());
    TZVWirelessNetworkData& stored = FNetworks[static_cast<size_t>(index)];
    changed = stored != network;
    if (changed) stored = std::move(network);
  }
  if (!send) return;
  // Both arms of the conditional must have the same type, hence the cast of the first to void.
  changed ? void(ApplyProperties()) : EndApplyProperties(true);
}

TStrings TZVWirelessLan::NetworkNames() const {
  TStrings names;
  Networks().AssignTo(names);
  return names;
}

// Stores only, and takes the index as it is: a caller that wants it within the list must clamp it
// first. The block ends the lock before Store takes the same mutex.
void TZVWirelessLan::DoSetNetworks(std::vector<TZVWirelessNetworkData> value, int currentIndex) {
  {
    const TLockGuard lock(FMutex);
    FNetworks = std::move(value);
  }
  Store(kCurrentConnectionIndex, currentIndex);
}

void TZVWirelessLan::SetNetworks(const TZVWirelessNetworkCollection& value) {
  std::vector<TZVWirelessNetworkData> networks = value.GetOwner().NetworkData();
  if (NetworkData() == networks) return EndApplyProperties(true);
  const int count = static_cast<int>(networks.size());
  // Keeps the current index inside the new list: index 5 with three networks becomes 2. For an
  // empty list both bounds are -1, because std::clamp needs a lower bound no greater than the
  // upper.
  DoSetNetworks(std::move(networks),
                std::clamp(CurrentConnectionIndex(), count > 0 ? 0 : -1, count - 1));
  ApplyProperties();
}

void TZVWirelessLan::SetCurrentConnectionIndex(int value) {
  if (value == CurrentConnectionIndex()) return EndApplyProperties(true);
  // With three networks, 7 becomes 2 and -4 becomes 0. The minimum is taken last, so that an empty
  // list gives -1.
  Store(kCurrentConnectionIndex, std::min(std::max(value, 0), Networks().Count() - 1));
  ApplyProperties();
}

// Not a plain getter: with a camera and an empty list it stores a first network named SSID0, makes
// it current and returns it, without sending. An index outside a list that has networks gives
// nullopt.
std::optional<TZVWirelessNetworkItem> TZVWirelessLan::CurrentConnection() {
  if (!GetCamera()) return std::nullopt;
  const int count = Networks().Count();
  const int index = CurrentConnectionIndex();
  if (index >= 0 && index < count) return TZVWirelessNetworkItem(*this, index);
  if (count > 0) return std::nullopt;
  TZVWirelessNetworkData first;
  first.SSID = "SSID0";
  DoSetNetworks({first}, 0);
  return TZVWirelessNetworkItem(*this, 0);
}

// Stores only; the camera is not told.
void TZVWirelessLan::Clear() {
  Store(kIsUsed, false);
  DoSetNetworks({}, 0);
}

// --- What stands below the wireless group

int TZVWirelessNetworkCollection::Count() const {
  const TLockGuard lock(FOwner.FMutex);
  return static_cast<int>(FOwner.FNetworks.size());
}

// The item remembers a position, not a network. After network 0 is deleted, an item for index 2
// stands for what was at 3.
TZVWirelessNetworkItem TZVWirelessNetworkCollection::operator[](int index) const {
  CheckIndex(index, static_cast<size_t>(Count()));
  return {FOwner, index};
}

TZVWirelessNetworkItem TZVWirelessNetworkCollection::Add() {
  int index = 0;
  {
    const TLockGuard lock(FOwner.FMutex);
    index = static_cast<int>(FOwner.FNetworks.size());
    // The name comes from the position: the third network starts as SSID2.
    FOwner.FNetworks.emplace_back().SSID = "SSID" + std::to_string(index);
  }
  // Sent after the lock is released. The item is returned whether or not the send went out.
  FOwner.ApplyProperties();
  return {FOwner, index};
}

void TZVWirelessNetworkCollection::Delete(int index) {
  {
    const TLockGuard lock(FOwner.FMutex);
    // Checked under the same lock as the erase, so the list cannot change between the two.
    CheckIndex(index, FOwner.FNetworks.size());
    FOwner.FNetworks.erase(FOwner.FNetworks.begin() + index);
  }
  const int count = Count();
  // The current index must stay within the shorter list: 2 of three networks becomes 1, and
  // deleting the last network leaves -1.
  FOwner.Store(TZVWirelessLan::kCurrentConnectionIndex,
               std::clamp(FOwner.CurrentConnectionIndex(), count > 0 ? 0 : -1, count - 1));
  FOwner.ApplyProperties();
}

void TZVWirelessNetworkCollection::AssignTo(TStrings& list) const {
  list.clear();
  for (const TZVWirelessNetworkData& network : FOwner.NetworkData()) list.push_back(network.SSID);
}

// Items keep no copy: each getter fetches the network anew, so it sees what others stored and
// checks the index every time.
std::string TZVWirelessNetworkItem::SSID() const { return FGroup->Network(FNetwork).SSID; }
void TZVWirelessNetworkItem::SetSSID(const std::string& value) {
  FGroup->EditNetwork(FNetwork, [&](TZVWirelessNetworkData& network) { network.SSID = value; });
}
TZVWiFiEncryption TZVWirelessNetworkItem::Encryption() const {
  return FGroup->Network(FNetwork).Encryption;
}
void TZVWirelessNetworkItem::SetEncryption(TZVWiFiEncryption value) {
  FGroup->EditNetwork(FNetwork,
                      [&](TZVWirelessNetworkData& network) { network.Encryption = value; });
}
TZVWiFiNetworkType TZVWirelessNetworkItem::NetworkType() const {
  return FGroup->Network(FNetwork).NetworkType;
}
void TZVWirelessNetworkItem::SetWiFiNetworkType(TZVWiFiNetworkType value) {
  FGroup->EditNetwork(FNetwork,
                      [&](TZVWirelessNetworkData& network) { network.NetworkType = value; });
}
std::string TZVWirelessNetworkItem::Mac() const { return FGroup->Network(FNetwork).Mac; }
int TZVWirelessNetworkItem::Quality() const { return FGroup->Network(FNetwork).Quality; }

// Four fields in one edit make one send at most, where the single setters could make four. The
// source is read before the edit, so value may belong to this same network.
void TZVWirelessNetworkItem::SetWEP(const TZVWEP& value) {
  const TZVWirelessNetworkData from = value.FGroup->Network(value.FNetwork);
  FGroup->EditNetwork(FNetwork, [&](TZVWirelessNetworkData& network) {
    network.Authentication = from.Authentication;
    network.KeyFormat = from.KeyFormat;
    network.DefaultTXKey = from.DefaultTXKey;
    network.Keys = from.Keys;
  });
}

void TZVWirelessNetworkItem::SetWPA(const TZVWPA& value) {
  const std::string shareKey = value.ShareKey();
  FGroup->EditNetwork(FNetwork,
                      [&](TZVWirelessNetworkData& network) { network.ShareKey = shareKey; });
}

// Fills the fields with send false, so unlike the setters it neither sends nor reports.
void TZVWirelessNetworkItem::Init(const std::string& ssid, TZVWiFiEncryption encryption,
                                  TZVWiFiNetworkType networkType, const std::string& mac,
                                  int quality) {
  FGroup->EditNetwork(
      FNetwork,
      [&](TZVWirelessNetworkData& network) {
        network.SSID = ssid;
        network.Encryption = encryption;
        network.NetworkType = networkType;
        network.Mac = mac;
        network.Quality = quality;
      },
      false);
}

TZVWiFiAuthenticationEncryption TZVWEP::Authentication() const {
  return FGroup->Network(FNetwork).Authentication;
}
void TZVWEP::SetAuthentication(TZVWiFiAuthenticationEncryption value) {
  FGroup->EditNetwork(FNetwork,
                      [&](TZVWirelessNetworkData& network) { network.Authentication = value; });
}
TZVWiFiEncryptionKeyFormat TZVWEP::KeyFormat() const { return FGroup->Network(FNetwork).KeyFormat; }
void TZVWEP::SetKeyFormat(TZVWiFiEncryptionKeyFormat value) {
  FGroup->EditNetwork(FNetwork,
                      [&](TZVWirelessNetworkData& network) { network.KeyFormat = value; });
}
int TZVWEP::DefaultTXKey() const { return FGroup->Network(FNetwork).DefaultTXKey; }
void TZVWEP::SetDefaultTXKey(int value) {
  FGroup->EditNetwork(FNetwork,
                      [&](TZVWirelessNetworkData& network) { network.DefaultTXKey = value; });
}

// Copies every slot, empty ones too, so each key keeps its index.
void TZVWEP::SetKeys(const TZVWEPKeyCollection& value) {
  const auto keys = value.FGroup->Network(value.FNetwork).Keys;
  FGroup->EditNetwork(FNetwork, [&](TZVWirelessNetworkData& network) { network.Keys = keys; });
}

// Like the network's Init, stores without sending.
void TZVWEP::Init(TZVWiFiAuthenticationEncryption authentication,
                  TZVWiFiEncryptionKeyFormat keyFormat, int defaultTXKey) {
  FGroup->EditNetwork(
      FNetwork,
      [&](TZVWirelessNetworkData& network) {
        network.Authentication = authentication;
        network.KeyFormat = keyFormat;
        network.DefaultTXKey = defaultTXKey;
      },
      false);
}

std::string TZVWPA::ShareKey() const { return FGroup->Network(FNetwork).ShareKey; }
void TZVWPA::SetShareKey(const std::string& value) {
  FGroup->EditNetwork(FNetwork, [&](TZVWirelessNetworkData& network) { network.ShareKey = value; });
}
// Stores the key without a send; SetShareKey is the one that applies it.
void TZVWPA::Init(const std::string& shareKey) {
  FGroup->EditNetwork(
      FNetwork, [&](TZVWirelessNetworkData& network) { network.ShareKey = shareKey; }, false);
}

// Counts up to the last slot in use, gaps included: with "a", "", "c" and then empty slots the
// result is 3. With no key at all the search ends at rend() and gives 0. The local copy keeps the
// iterators valid.
int TZVWEPKeyCollection::Count() const {
  const auto keys = FGroup->Network(FNetwork).Keys;
  const auto last = std::ranges::find_if(keys.rbegin(), keys.rend(),
                                         [](const TZVWEPKeyData& key) { return !key.Key.empty(); });
  return static_cast<int>(keys.rend() - last);
}

TZVWEPKey TZVWEPKeyCollection::operator[](int index) const {
  CheckIndex(index, static_cast<size_t>(Count()));
  return {*FGroup, FNetwork, index};
}

// The key goes behind the last one in use, not into a gap. When the last slot is taken, CheckIndex
// gets an index equal to the number of slots. Adding an empty key leaves Count() as it was.
TZVWEPKey TZVWEPKeyCollection::AddKey(const std::string& key, TZVWiFiEncryptionBits keyBits) {
  const int index = Count();
  CheckIndex(index, TZVWirelessNetworkData::kWEPKeys);
  FGroup->EditNetwork(FNetwork, [&](TZVWirelessNetworkData& network) {
    network.Keys[static_cast<size_t>(index)] = {key, keyBits};
  });
  return {*FGroup, FNetwork, index};
}

void TZVWEPKeyCollection::AssignTo(TStrings& list) const {
  list.clear();
  const auto keys = FGroup->Network(FNetwork).Keys;
  // Empty slots between keys are listed as empty texts, so a place in the list equals the key's
  // index.
  for (int i = 0; i < Count(); ++i) list.push_back(keys[static_cast<size_t>(i)].Key);
}

std::string TZVWEPKey::Key() const {
  return FGroup->Network(FNetwork).Keys.at(static_cast<size_t>(FKey)).Key;
}
// An empty text frees the slot. If it was the last one in use, Count() drops, and operator[] no
// longer accepts this index.
void TZVWEPKey::SetKey(const std::string& value) {
  FGroup->EditNetwork(FNetwork, [&](TZVWirelessNetworkData& network) {
    network.Keys.at(static_cast<size_t>(FKey)).Key = value;
  });
}
TZVWiFiEncryptionBits TZVWEPKey::KeyBits() const {
  return FGroup->Network(FNetwork).Keys.at(static_cast<size_t>(FKey)).KeyBits;
}
void TZVWEPKey::SetKeyBits(TZVWiFiEncryptionBits value) {
  FGroup->EditNetwork(FNetwork, [&](TZVWirelessNetworkData& network) {
    network.Keys.at(static_cast<size_t>(FKey)).KeyBits = value;
  });
}

TZVADSL::TZVADSL(TZVCamera* camera)
    : TZVParamGroup(camera, zvcpADSL, {false, std::string(), std::string()}) {}

// An enumeration is kept in the table as int, so it is cast here and cast back in SMTPTLS(). The
// receivers have their own list beside the table.
TZVMailService::TZVMailService(TZVCamera* camera)
    : TZVParamGroup(camera, zvcpMailService,
                    {std::string(), std::string(), std::string("25"), false, false, std::string(),
                     std::string(), static_cast<int>(zvtlsNone)}) {}

TStrings TZVMailService::ReceiverTexts() const {
  const TLockGuard lock(FMutex);
  return FReceivers;
}

// Stores without sending; ChangeReceivers is the way that applies a change.
void TZVMailService::DoSetReceivers(TStrings value) {
  const TLockGuard lock(FMutex);
  FReceivers = std::move(value);
}

void TZVMailService::Assign(const TZVParamGroup& source) {
  if (&source == this) return;
  TZVParamGroup::Assign(source);
  // The cast is valid because the base's Assign has thrown by now if the types differ.
  DoSetReceivers(static_cast<const TZVMailService&>(source).ReceiverTexts());
}

// Every edit of the list goes through here. It works on a copy, so an edit that throws, for
// instance on a bad index, leaves the stored list as it was. An edit that changes nothing is
// reported as done and not sent.
void TZVMailService::ChangeReceivers(const std::function<void(TStrings&)>& edit) {
  TStrings receivers = ReceiverTexts();
  const TStrings before = receivers;
  edit(receivers);
  if (receivers == before) return EndApplyProperties(true);
  DoSetReceivers(std::move(receivers));
  ApplyProperties();
}

void TZVMailService::SetReceivers(const TZVMailReceiverCollection& value) {
  const TStrings receivers = value.GetOwner().ReceiverTexts();
  ChangeReceivers([&](TStrings& list) { list = receivers; });
}

void TZVMailService::SetAuthentication(const TZVMailAuthentication& value) {
  // All four values are read before any is stored, since value may look at this same service.
  const std::vector<TZVParamValue> wanted{value.NeedAuthentication(), value.SMTPUser(),
                                          value.SMTPPassword(), static_cast<int>(value.SMTPTLS())};
  // The loop counts on the four ids being consecutive, in the order of the list above: the flag,
  // user, password and TLS.
  const int first = kNeedAuthentication;
  bool changed = false;
  for (int i = 0; i < static_cast<int>(wanted.size()); ++i) {
    // Once a difference is found the comparison is skipped, but each value is still stored. The
    // single send comes after the loop.
    changed = changed || Value(first + i) != wanted[static_cast<size_t>(i)];
    Store(first + i, wanted[static_cast<size_t>(i)]);
  }
  if (!changed) return EndApplyProperties(true);
  ApplyProperties();
}

// Stores four values without sending them; the setters would send after each.
void TZVMailService::Init(const std::string& sender, const std::string& smtpServer,
                          const std::string& smtpPort, bool reportInternetIPbyMail) {
  Store(kSender, sender);
  Store(kSMTPServer, smtpServer);
  Store(kSMTPPort, smtpPort);
  Store(kReportInternetIPbyMail, reportInternetIPbyMail);
}

// This object holds no settings itself. It reads and writes the service's table, so a change made
// here shows in the service at once.
bool TZVMailAuthentication::NeedAuthentication() const {
  return FService.Get<bool>(TZVMailService::kNeedAuthentication);
}
void TZVMailAuthentication::SetNeedAuthentication(bool value) {
  FService.Set(TZVMailService::kNeedAuthentication, value);
}
std::string TZVMailAuthentication::SMTPUser() const {
  return FService.Get<std::string>(TZVMailService::kSMTPUser);
}
void TZVMailAuthentication::SetSMTPUser(const std::string& value) {
  FService.Set(TZVMailService::kSMTPUser, value);
}
std::string TZVMailAuthentication::SMTPPassword() const {
  return FService.Get<std::string>(TZVMailService::kSMTPPassword);
}
void TZVMailAuthentication::SetSMTPPassword(const std::string& value) {
  FService.Set(TZVMailService::kSMTPPassword, value);
}
TZVTLS TZVMailAuthentication::SMTPTLS() const {
  return static_cast<TZVTLS>(FService.Get<int>(TZVMailService::kSMTPTLS));
}
void TZVMailAuthentication::SetSMTPTLS(TZVTLS value) {
  FService.Set(TZVMailService::kSMTPTLS, static_cast<int>(value));
}
// Uses Store where the setters use Set, so nothing goes to the camera.
void TZVMailAuthentication::Init(bool needAuthentication, const std::string& smtpUser,
                                 const std::string& smtpPassword, TZVTLS smtpTLS) {
  FService.Store(TZVMailService::kNeedAuthentication, needAuthentication);
  FService.Store(TZVMailService::kSMTPUser, smtpUser);
  FService.Store(TZVMailService::kSMTPPassword, smtpPassword);
  FService.Store(TZVMailService::kSMTPTLS, static_cast<int>(smtpTLS));
}

int TZVMailReceiverCollection::Count() const {
  return static_cast<int>(FOwner.ReceiverTexts().size());
}

TZVMailReceiver TZVMailReceiverCollection::operator[](int index) const {
  CheckIndex(index, static_cast<size_t>(Count()));
  return {FOwner, index};
}

TZVMailReceiver TZVMailReceiverCollection::AddReceiver(const std::string& receiver) {
  // The size before the addition is the index of the new receiver.
  const int index = Count();
  FOwner.ChangeReceivers([&](TStrings& list) { list.push_back(receiver); });
  return {FOwner, index};
}

void TZVMailReceiverCollection::Delete(int index) {
  FOwner.ChangeReceivers([&](TStrings& list) {
    // Checked inside the edit, against the very copy that is about to be changed.
    CheckIndex(index, list.size());
    list.erase(list.begin() + index);
  });
}

void TZVMailReceiverCollection::AssignTo(TStrings& list) const { list = FOwner.ReceiverTexts(); }

std::string TZVMailReceiver::Receiver() const {
  const TStrings receivers = FService->ReceiverTexts();
  // The list may have become shorter since this item was made, so the index is checked at each
  // use.
  CheckIndex(FIndex, receivers.size());
  return receivers[static_cast<size_t>(FIndex)];
}

void TZVMailReceiver::SetReceiver(const std::string& value) {
  FService->ChangeReceivers([&](TStrings& list) {
    CheckIndex(FIndex, list.size());
    list[static_cast<size_t>(FIndex)] = value;
  });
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
  // A new area cell reads -1, whereas ReadCell gives 0 for a place outside the grid.
  FArea.fill(-1);
}

namespace {

// Hours are the rows and days, counted from 1, the columns: hour 0 on day 1 is cell 0, and hour 1
// on day 1 is cell kDays. An hour of kHours or more wraps round, so kHours means hour 0, while a
// negative hour or a day out of range has no cell.
std::optional<size_t> SchedulerCell(int hour, int dayOfWeek) {
  if (hour < 0 || dayOfWeek < 1 || dayOfWeek > TZVAlarmService::kDays) return std::nullopt;
  return static_cast<size_t>((hour % TZVAlarmService::kHours) * TZVAlarmService::kDays + dayOfWeek -
                             1);
}

// Cells run column by column: column 0, row 1 is cell 1, and column 1, row 0 is cell kAreaSide.
// Nothing wraps here; without the range test a row that is too large would land in the next
// column.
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
    // The grids are copied out under the source's lock, which ends before this object's own is
    // taken. Holding both could deadlock two groups assigned to each other.
    const TLockGuard lock(other.FMutex);
    scheduler = other.FScheduler;
    area = other.FArea;
  }
  const TLockGuard lock(FMutex);
  FScheduler = scheduler;
  FArea = area;
}

// Gives a view of the grid itself and does not lock, so the caller must hold FMutex for as long as
// it uses the view.
std::span<const int> TZVAlarmService::Cells(TTable table) const {
  if (table == kSchedulerTable) return FScheduler;
  return FArea;
}

std::span<int> TZVAlarmService::Cells(TTable table) {
  if (table == kSchedulerTable) return FScheduler;
  return FArea;
}

// A place with no cell reads as 0.
int TZVAlarmService::ReadCell(TTable table, std::optional<size_t> cell) const {
  const TLockGuard lock(FMutex);
  return cell ? Cells(table)[*cell] : 0;
}

// A place with no cell is ignored without a word; ChangeCell is the one that reports it.
void TZVAlarmService::StoreCell(TTable table, std::optional<size_t> cell, int value) {
  const TLockGuard lock(FMutex);
  if (cell) Cells(table)[*cell] = value;
}

// Three outcomes: a place outside the grid is reported as failed, an equal value as done, and any
// other value is stored and then sent with the group.
void TZVAlarmService::ChangeCell(TTable table, std::optional<size_t> cell, int value) {
  if (!cell) return EndApplyProperties(false);
  if (ReadCell(table, cell) == value) return EndApplyProperties(true);
  StoreCell(table, cell, value);
  ApplyProperties();
}

int TZVAlarmService::GetScheduler(int hour, int dayOfWeek) const {
  return ReadCell(kSchedulerTable, SchedulerCell(hour, dayOfWeek));
}
// Stores without sending, so a whole schedule can be filled cell by cell. SetScheduler sends after
// each change.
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
// The same split as for the scheduler: this one only stores, SetArea also sends.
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

// The two LED values are sent under a group of their own, so changing one of them does not send
// the other PTZ settings.
TZVCamPropertyGroup TZVPTZSettings::GroupOf(int id) const {
  return id == kLedMode || id == kAutoLed ? zvcpPTZSettingsLed : zvcpPTZSettings;
}

// A maker that reads the LED with the rest has no reader for it alone.
bool TZVPTZSettings::GetProperties() {
  if (!DoGetProperties(zvcpPTZSettings)) return false;
  // A missing LED reader counts as success. Where there is one, it must succeed too.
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

// Assign pairs the groups of two roots by position, so both versions of this list must name the
// same groups in the same order.
std::vector<TZVParamGroup*> TZVCameraParameters::Groups() {
  return {&FNetwork, &FDateTime, &FWireless, &FADSL, &FMail, &FFtp, &FAlarm, &FDecoder, &FPTZ};
}

std::vector<const TZVParamGroup*> TZVCameraParameters::Groups() const {
  return {&FNetwork, &FDateTime, &FWireless, &FADSL, &FMail, &FFtp, &FAlarm, &FDecoder, &FPTZ};
}

// The root answers for zvcpParameters, and the PTZ object also for the LED group, which has no
// object of its own. A group that nobody holds gives nullptr.
TZVBaseProperty* TZVCameraParameters::GroupObject(TZVCamPropertyGroup group) {
  if (group == zvcpParameters) return this;
  if (group == zvcpPTZSettingsLed) return &FPTZ;
  for (TZVParamGroup* object : Groups()) {
    if (object->GetIPCamPropertyGroup() == group) return object;
  }
  return nullptr;
}

// Copies everything first, so the group is sent as a whole. There is no comparison: it is sent
// even if nothing differs.
void TZVCameraParameters::SetGroup(TZVParamGroup& group, const TZVParamGroup& value) {
  group.Assign(value);
  group.ApplyProperties();
}

// Copies all settings and sends none of them.
void TZVCameraParameters::Assign(const TZVCameraParameters& source) {
  if (&source == this) return;
  DoSetIdentity(source.ID(), source.Version());
  {
    // Read before this object's lock is taken, as Alias() locks the source. FAlias is then set
    // directly, because SetAlias could send it.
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

// Without a camera the parameters pass for those of an IP camera.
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

// Both texts change under one lock.
void TZVCameraParameters::DoSetIdentity(std::string id, std::string version) {
  const TLockGuard lock(FMutex);
  FID = std::move(id);
  FVersion = std::move(version);
}

std::string TZVCameraParameters::Alias() const {
  const TLockGuard lock(FMutex);
  return FAlias;
}

// An alias that comes from the API is taken only while AutoUpdateAlias is on; otherwise the stored
// one stays. Nothing is sent.
void TZVCameraParameters::SetAliasFromAPI(const std::string& value) {
  if (!AutoUpdateAlias()) return;
  const TLockGuard lock(FMutex);
  FAlias = value;
}

// The new alias is always stored, but goes to the camera only if it changed and AutoUpdateAlias is
// on. In the other cases the change is complete here and is reported as done.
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

// Sends one value of the root, which has no table. No camera, another kind of device or an empty
// URL for this property is reported as failed.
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
  // The names follow the order of the table above: a camera that is both Axis and Panasonic gives
  // "Panasonic, Axis".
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
  // The access level is the index, so the names must stay in the order of the enumeration. at()
  // throws for a level that has no name.
  return std::string(kNames.at(UserAccess()));
}

// True says only that the URL was handed to the camera object, not how the device answered. False
// means that there is no camera.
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
  // The groups' sets are joined with "|", so whatever one group offers is in the result.
  for (const TZVParamGroup* group : root.Groups()) own = own | (group->*of)();
  return own;
}

}  // namespace

TZVCamProperties TZVCameraParameters::GetAvailableCamProperties() const {
  // The qualified call asks the base for the root's own group. Without the qualifier this method
  // would call itself without end; the same goes for the three below.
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

// The reboot is asked for only after the upgrade call succeeded, and the result is true only if
// both did.
bool TZVCameraParameters::UpgradeDeviceFirmware(const std::string& fileName) {
  return CallMethod(zvcm_dmUpgradeDeviceFirmware, fileName) && RebootDevice();
}

bool TZVCameraParameters::Backup(const std::string& fileName) {
  return CallMethod(zvcm_dmBackup, fileName);
}

// As with the firmware, a failed restore does not reboot the device.
bool TZVCameraParameters::Restore(const std::string& fileName) {
  return CallMethod(zvcm_dmRestore, fileName) && RebootDevice();
}

// Asks for no reboot afterwards, unlike Restore.
bool TZVCameraParameters::RestoreFactorySettings() {
  return CallMethod(zvcm_dmRestoreFactorySettings);
}

bool TZVCameraParameters::RebootDevice() { return CallMethod(zvcm_dmRebootDevice); }

std::string TZVCameraParameters::Log() {
  std::string log;
  // The result of the call is not looked at: with no IP camera attached the log comes back empty.
  CallMethodRes(zvcm_dmLog, log);
  return log;
}

}  // namespace vidpack
