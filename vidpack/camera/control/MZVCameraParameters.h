// What an IP camera holds of its own configuration, as the camera last reported it. Reading a
// group asks the camera; writing a value stores it and sends the whole group, after which the
// camera reads the group back and raises OnSetProperty. A value equal to the stored one sends
// nothing and reports success. While the camera's commands are locked (a maker's reader stores
// what the camera said), a write only stores.
//
// Each group keeps its values in one table, so that the makers read and write them by table too.
// Values may be read on any thread; write on the thread that owns the camera.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Text.h>
#include <vidpack/platform/ThreadSafety.h>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace vidpack {

class TZVCamera;
class TZVCameraParameters;

using TZVParamValue = std::variant<bool, int, std::string>;

class VIDPACK_EXPORT TZVBaseProperty {
 public:
  TZVBaseProperty(const TZVBaseProperty&) = delete;
  TZVBaseProperty& operator=(const TZVBaseProperty&) = delete;
  virtual ~TZVBaseProperty() = default;

  virtual TZVCamPropertyGroup GetIPCamPropertyGroup() const = 0;
  TZVCamera* GetCamera() const { return FCamera; }

  // Sends the group; false when nothing could be sent.
  virtual bool ApplyProperties() { return DoApplyProperties(GetIPCamPropertyGroup()); }
  bool DoApplyProperties(TZVCamPropertyGroup group);
  // Reads the group from the camera.
  virtual bool GetProperties() { return DoGetProperties(GetIPCamPropertyGroup()); }
  bool DoGetProperties(TZVCamPropertyGroup group);

  virtual TZVCamProperties GetAvailableCamProperties() const;
  virtual TZVCamMethods GetAvailableCamMethods() const;
  virtual TZVCamProperties GetAccessibleCamProperties() const;
  virtual TZVCamMethods GetAccessibleCamMethods() const;

  bool CallMethodRes(TZVCamMethod method, std::string& result, const std::string& param1 = "");
  bool CallMethod(TZVCamMethod method, const std::string& param1 = "");

 protected:
  explicit TZVBaseProperty(TZVCamera* camera) : FCamera(camera) {}
  void EndApplyProperties(bool success) const;

 private:
  TZVCamera* const FCamera;
};

// A group whose values stand in a table, by the group's own numbering.
class VIDPACK_EXPORT TZVParamGroup : public TZVBaseProperty {
 public:
  TZVCamPropertyGroup GetIPCamPropertyGroup() const override { return FGroup; }
  int Count() const {
    const TLockGuard lock(FMutex);
    return static_cast<int>(FValues.size());
  }

  TZVParamValue Value(int id) const;
  template <class T>
  T Get(int id) const {
    const TZVParamValue value = Value(id);
    return std::get<T>(value);
  }
  // The setter rule: an equal value reports success; a new one is stored and the group sent.
  void Set(int id, TZVParamValue value);
  // Only stores: for the makers' readers.
  void Store(int id, TZVParamValue value);
  // Copies every value of a group of the same kind, and sends nothing. Throws EConvertError for
  // a group of another kind.
  virtual void Assign(const TZVParamGroup& source);

 protected:
  TZVParamGroup(TZVCamera* camera, TZVCamPropertyGroup group, std::vector<TZVParamValue> initial);
  // What a change of the value sends; the whole group unless a part is named.
  virtual TZVCamPropertyGroup GroupOf(int /*id*/) const { return FGroup; }

  mutable TMutex FMutex;

 private:
  const TZVCamPropertyGroup FGroup;
  std::vector<TZVParamValue> FValues VIDPACK_GUARDED_BY(FMutex);
};

class VIDPACK_EXPORT TZVCamNetworkProperties : public TZVParamGroup {
 public:
  enum TKey : int { kDynamicIP, kIPAddr, kSubnetMask, kGateway, kDNSServer, kHttpPort };
  explicit TZVCamNetworkProperties(TZVCamera* camera);

  bool DynamicIP() const { return Get<bool>(kDynamicIP); }
  // False with no address also sets the address to 192.168.0.1.
  void SetDynamicIP(bool value);
  std::string IPAddr() const { return Get<std::string>(kIPAddr); }
  // An empty address makes the address dynamic.
  void SetIPAddr(const std::string& value);
  std::string SubnetMask() const { return Get<std::string>(kSubnetMask); }
  void SetSubnetMask(const std::string& value) { Set(kSubnetMask, value); }
  std::string Gateway() const { return Get<std::string>(kGateway); }
  void SetGateway(const std::string& value) { Set(kGateway, value); }
  std::string DNSServer() const { return Get<std::string>(kDNSServer); }
  void SetDNSServer(const std::string& value) { Set(kDNSServer, value); }
  std::string HttpPort() const { return Get<std::string>(kHttpPort); }
  void SetHttpPort(const std::string& value) { Set(kHttpPort, value); }
};

// Times are seconds since 1970-01-01 00:00.
class VIDPACK_EXPORT TZVDateTimeParameter : public TZVParamGroup {
 public:
  enum TKey : int { kSyncWithPC, kTimeZone, kNTPEnabled, kNTPServer };
  explicit TZVDateTimeParameter(TZVCamera* camera);

  bool SyncWithPC() const { return Get<bool>(kSyncWithPC); }
  void SetSyncWithPC(bool value) { Set(kSyncWithPC, value); }
  // Seconds, in the camera's sign: -3600 is an hour east of Greenwich.
  int TimeZone() const { return Get<int>(kTimeZone); }
  void SetTimeZone(int value) { Set(kTimeZone, value); }
  bool NTPEnabled() const { return Get<bool>(kNTPEnabled); }
  void SetNTPEnabled(bool value) { Set(kNTPEnabled, value); }
  std::string NTPServer() const { return Get<std::string>(kNTPServer); }
  void SetNTPServer(const std::string& value) { Set(kNTPServer, value); }
  // "GMT 8" for -28800.
  std::string GetTimeZoneStr() const;

  // The camera's clock, carried on by this computer's since it was read.
  int64_t Now() const;
  void SetNow(int64_t secondsSince1970);
  // For the readers: the camera's clock, and this computer's at the same moment.
  void DoSetNowCam(int64_t camera, int64_t computer);
  // This computer's clock.
  static int64_t ComputerNow();

  void Assign(const TZVParamGroup& source) override;

 private:
  int64_t FNowCamera VIDPACK_GUARDED_BY(FMutex) = 0;
  int64_t FNowComputer VIDPACK_GUARDED_BY(FMutex);
};

// One wireless network's values as the makers' readers store them and their writers send them.
struct VIDPACK_EXPORT TZVWEPKeyData {
  std::string Key;
  TZVWiFiEncryptionBits KeyBits = zveb64bits;
  bool operator==(const TZVWEPKeyData&) const = default;
};

struct VIDPACK_EXPORT TZVWirelessNetworkData {
  static constexpr int kWEPKeys = 4;
  std::string SSID;
  TZVWiFiEncryption Encryption = zvetNone;
  TZVWiFiNetworkType NetworkType = zvntInfra;
  std::string Mac;
  int Quality = -1;  // until a scan tells it
  // WEP. The keys keep their slots: an empty one is a slot with no key.
  TZVWiFiAuthenticationEncryption Authentication = zvaeOpenSystem;
  TZVWiFiEncryptionKeyFormat KeyFormat = zvefHex;
  int DefaultTXKey = 1;  // 1 to 4
  std::array<TZVWEPKeyData, kWEPKeys> Keys{};
  // WPA.
  std::string ShareKey;
  bool operator==(const TZVWirelessNetworkData&) const = default;
};

class TZVWirelessLan;

// The objects below a wireless group are views of it: each reads the group's values as they are
// now, and each setter follows the group's rule (an equal value reports success, a new one is
// stored and the whole group sent once). A view of a network that the list no longer holds
// throws EListError. Init only stores, for the makers' readers.

// One WEP key slot of a network; the slots run 0 to 3.
class VIDPACK_EXPORT TZVWEPKey {
 public:
  std::string Key() const;
  void SetKey(const std::string& value);
  TZVWiFiEncryptionBits KeyBits() const;
  void SetKeyBits(TZVWiFiEncryptionBits value);
  int Index() const { return FKey; }

 private:
  friend class TZVWEPKeyCollection;
  TZVWEPKey(TZVWirelessLan& group, int network, int key)
      : FGroup(&group), FNetwork(network), FKey(key) {}
  TZVWirelessLan* FGroup;
  int FNetwork;
  int FKey;
};

// The slots up to the last that holds a key.
class VIDPACK_EXPORT TZVWEPKeyCollection {
 public:
  int Count() const;
  TZVWEPKey operator[](int index) const;
  // Fills the next slot; EListError when all four hold a key.
  TZVWEPKey AddKey(const std::string& key, TZVWiFiEncryptionBits keyBits);
  // One line for each key.
  void AssignTo(TStrings& list) const;

 private:
  friend class TZVWEP;
  TZVWEPKeyCollection(TZVWirelessLan& group, int network) : FGroup(&group), FNetwork(network) {}
  TZVWirelessLan* FGroup;
  int FNetwork;
};

class VIDPACK_EXPORT TZVWEP {
 public:
  TZVWiFiAuthenticationEncryption Authentication() const;
  void SetAuthentication(TZVWiFiAuthenticationEncryption value);
  TZVWiFiEncryptionKeyFormat KeyFormat() const;
  void SetKeyFormat(TZVWiFiEncryptionKeyFormat value);
  // The number, 1 to 4, of the key used for sending.
  int DefaultTXKey() const;
  void SetDefaultTXKey(int value);
  TZVWEPKeyCollection Keys() const { return {*FGroup, FNetwork}; }
  // Copies the keys of another network, slot by slot.
  void SetKeys(const TZVWEPKeyCollection& value);
  void Init(TZVWiFiAuthenticationEncryption authentication, TZVWiFiEncryptionKeyFormat keyFormat,
            int defaultTXKey);

 private:
  friend class TZVWirelessNetworkItem;
  TZVWEP(TZVWirelessLan& group, int network) : FGroup(&group), FNetwork(network) {}
  TZVWirelessLan* FGroup;
  int FNetwork;
};

class VIDPACK_EXPORT TZVWPA {
 public:
  // The pre-shared key.
  std::string ShareKey() const;
  void SetShareKey(const std::string& value);
  void Init(const std::string& shareKey);

 private:
  friend class TZVWirelessNetworkItem;
  TZVWPA(TZVWirelessLan& group, int network) : FGroup(&group), FNetwork(network) {}
  TZVWirelessLan* FGroup;
  int FNetwork;
};

class VIDPACK_EXPORT TZVWirelessNetworkItem {
 public:
  int Index() const { return FNetwork; }
  std::string SSID() const;
  void SetSSID(const std::string& value);
  TZVWiFiEncryption Encryption() const;
  void SetEncryption(TZVWiFiEncryption value);
  TZVWiFiNetworkType NetworkType() const;
  void SetWiFiNetworkType(TZVWiFiNetworkType value);
  TZVWEP WEP() const { return {*FGroup, FNetwork}; }
  // Copy another network's WEP or WPA settings, keys and all.
  void SetWEP(const TZVWEP& value);
  TZVWPA WPA() const { return {*FGroup, FNetwork}; }
  void SetWPA(const TZVWPA& value);
  // From a scan: the access point's address, and the signal's quality (-1 until a scan tells).
  std::string Mac() const;
  int Quality() const;
  void Init(const std::string& ssid, TZVWiFiEncryption encryption, TZVWiFiNetworkType networkType,
            const std::string& mac, int quality);

 private:
  friend class TZVWirelessNetworkCollection;
  friend class TZVWirelessLan;
  TZVWirelessNetworkItem(TZVWirelessLan& group, int network) : FGroup(&group), FNetwork(network) {}
  TZVWirelessLan* FGroup;
  int FNetwork;
};

class VIDPACK_EXPORT TZVWirelessNetworkCollection {
 public:
  TZVWirelessNetworkCollection(const TZVWirelessNetworkCollection&) = delete;
  TZVWirelessNetworkCollection& operator=(const TZVWirelessNetworkCollection&) = delete;

  int Count() const;
  TZVWirelessNetworkItem operator[](int index) const;
  // A network named "SSID" and its index, sent with the group.
  TZVWirelessNetworkItem Add();
  void Delete(int index);
  // One line for each network: its SSID.
  void AssignTo(TStrings& list) const;
  TZVWirelessLan& GetOwner() const { return FOwner; }

 private:
  friend class TZVWirelessLan;
  explicit TZVWirelessNetworkCollection(TZVWirelessLan& owner) : FOwner(owner) {}
  TZVWirelessLan& FOwner;
};

class VIDPACK_EXPORT TZVWirelessLan : public TZVParamGroup {
 public:
  enum TKey : int { kIsUsed, kCurrentConnectionIndex };
  explicit TZVWirelessLan(TZVCamera* camera);

  bool IsUsed() const { return Get<bool>(kIsUsed); }
  void SetIsUsed(bool value) { Set(kIsUsed, value); }
  // -1 when there are no networks.
  int CurrentConnectionIndex() const { return Get<int>(kCurrentConnectionIndex); }
  // Kept within the list.
  void SetCurrentConnectionIndex(int value);
  TStrings NetworkNames() const;
  TZVWirelessNetworkCollection& Networks() { return FNetworkList; }
  const TZVWirelessNetworkCollection& Networks() const { return FNetworkList; }
  // Copies another group's networks.
  void SetNetworks(const TZVWirelessNetworkCollection& value);
  // The network the camera uses; a new one when there is none yet, which is not sent. None
  // without a camera, or when the index is outside a list that is not empty.
  std::optional<TZVWirelessNetworkItem> CurrentConnection();
  // Empties the group without sending.
  void Clear();
  bool Scan() { return CallMethod(zvcm_wlScan); }
  bool GetScanResults() { return CallMethod(zvcm_wlScanResults); }
  // For the makers: the networks' values, and storing them without sending.
  std::vector<TZVWirelessNetworkData> NetworkData() const;
  void DoSetNetworks(std::vector<TZVWirelessNetworkData> value, int currentIndex);
  void DoSetIsUsed(bool value) { Store(kIsUsed, value); }
  void DoSetCurrentConnectionIndex(int value) { Store(kCurrentConnectionIndex, value); }

  void Assign(const TZVParamGroup& source) override;

 private:
  friend class TZVWEPKey;
  friend class TZVWEPKeyCollection;
  friend class TZVWEP;
  friend class TZVWPA;
  friend class TZVWirelessNetworkItem;
  friend class TZVWirelessNetworkCollection;

  TZVWirelessNetworkData Network(int index) const;
  // The setter rule over one network: `edit` changes a copy, and a changed copy is stored and
  // the group sent. With `send` false it only stores.
  void EditNetwork(int index, const std::function<void(TZVWirelessNetworkData&)>& edit,
                   bool send = true);

  std::vector<TZVWirelessNetworkData> FNetworks VIDPACK_GUARDED_BY(FMutex);
  TZVWirelessNetworkCollection FNetworkList{*this};
};

class VIDPACK_EXPORT TZVADSL : public TZVParamGroup {
 public:
  enum TKey : int { kIsUsed, kUser, kPassword };
  explicit TZVADSL(TZVCamera* camera);

  bool IsUsed() const { return Get<bool>(kIsUsed); }
  void SetIsUsed(bool value) { Set(kIsUsed, value); }
  std::string User() const { return Get<std::string>(kUser); }
  void SetUser(const std::string& value) { Set(kUser, value); }
  std::string Password() const { return Get<std::string>(kPassword); }
  void SetPassword(const std::string& value) { Set(kPassword, value); }
};

class TZVMailService;

// The mail group's login to its SMTP server, a view of the group as the wireless views are.
class VIDPACK_EXPORT TZVMailAuthentication {
 public:
  bool NeedAuthentication() const;
  void SetNeedAuthentication(bool value);
  std::string SMTPUser() const;
  void SetSMTPUser(const std::string& value);
  std::string SMTPPassword() const;
  void SetSMTPPassword(const std::string& value);
  TZVTLS SMTPTLS() const;
  void SetSMTPTLS(TZVTLS value);
  void Init(bool needAuthentication, const std::string& smtpUser, const std::string& smtpPassword,
            TZVTLS smtpTLS);

 private:
  friend class TZVMailService;
  explicit TZVMailAuthentication(TZVMailService& service) : FService(service) {}
  TZVMailService& FService;
};

// One receiver address.
class VIDPACK_EXPORT TZVMailReceiver {
 public:
  int Index() const { return FIndex; }
  std::string Receiver() const;
  void SetReceiver(const std::string& value);

 private:
  friend class TZVMailReceiverCollection;
  TZVMailReceiver(TZVMailService& service, int index) : FService(&service), FIndex(index) {}
  TZVMailService* FService;
  int FIndex;
};

// Each change sends the group once, with the list as it is after the change.
class VIDPACK_EXPORT TZVMailReceiverCollection {
 public:
  TZVMailReceiverCollection(const TZVMailReceiverCollection&) = delete;
  TZVMailReceiverCollection& operator=(const TZVMailReceiverCollection&) = delete;

  int Count() const;
  TZVMailReceiver operator[](int index) const;
  TZVMailReceiver AddReceiver(const std::string& receiver);
  void Delete(int index);
  // One line for each receiver.
  void AssignTo(TStrings& list) const;
  TZVMailService& GetOwner() const { return FOwner; }

 private:
  friend class TZVMailService;
  explicit TZVMailReceiverCollection(TZVMailService& owner) : FOwner(owner) {}
  TZVMailService& FOwner;
};

class VIDPACK_EXPORT TZVMailService : public TZVParamGroup {
 public:
  enum TKey : int {
    kSender,
    kSMTPServer,
    kSMTPPort,
    kReportInternetIPbyMail,
    kNeedAuthentication,
    kSMTPUser,
    kSMTPPassword,
    kSMTPTLS,
  };
  explicit TZVMailService(TZVCamera* camera);

  std::string Sender() const { return Get<std::string>(kSender); }
  void SetSender(const std::string& value) { Set(kSender, value); }
  std::string SMTPServer() const { return Get<std::string>(kSMTPServer); }
  void SetSMTPServer(const std::string& value) { Set(kSMTPServer, value); }
  std::string SMTPPort() const { return Get<std::string>(kSMTPPort); }
  void SetSMTPPort(const std::string& value) { Set(kSMTPPort, value); }
  bool ReportInternetIPbyMail() const { return Get<bool>(kReportInternetIPbyMail); }
  void SetReportInternetIPbyMail(bool value) { Set(kReportInternetIPbyMail, value); }
  TZVMailAuthentication& Authentication() { return FAuthentication; }
  const TZVMailAuthentication& Authentication() const { return FAuthentication; }
  // Copies another group's login.
  void SetAuthentication(const TZVMailAuthentication& value);

  TZVMailReceiverCollection& Receivers() { return FReceiverList; }
  const TZVMailReceiverCollection& Receivers() const { return FReceiverList; }
  // Copies another group's receivers.
  void SetReceivers(const TZVMailReceiverCollection& value);
  void Init(const std::string& sender, const std::string& smtpServer, const std::string& smtpPort,
            bool reportInternetIPbyMail);
  // For the makers: the addresses, and storing them without sending.
  TStrings ReceiverTexts() const;
  void DoSetReceivers(TStrings value);

  void Assign(const TZVParamGroup& source) override;

 private:
  friend class TZVMailReceiver;
  friend class TZVMailReceiverCollection;
  // The setter rule over the whole list.
  void ChangeReceivers(const std::function<void(TStrings&)>& edit);

  TStrings FReceivers VIDPACK_GUARDED_BY(FMutex);
  TZVMailAuthentication FAuthentication{*this};
  TZVMailReceiverCollection FReceiverList{*this};
};

class VIDPACK_EXPORT TZVFtpService : public TZVParamGroup {
 public:
  enum TKey : int {
    kServer,
    kPort,
    kUser,
    kPassword,
    kUploadFolder,
    kMode,
    kUploadImageEnabled,
    kUploadInterval
  };
  explicit TZVFtpService(TZVCamera* camera);

  std::string Server() const { return Get<std::string>(kServer); }
  void SetServer(const std::string& value) { Set(kServer, value); }
  std::string Port() const { return Get<std::string>(kPort); }
  void SetPort(const std::string& value) { Set(kPort, value); }
  std::string User() const { return Get<std::string>(kUser); }
  void SetUser(const std::string& value) { Set(kUser, value); }
  std::string Password() const { return Get<std::string>(kPassword); }
  void SetPassword(const std::string& value) { Set(kPassword, value); }
  std::string UploadFolder() const { return Get<std::string>(kUploadFolder); }
  void SetUploadFolder(const std::string& value) { Set(kUploadFolder, value); }
  TZVFTPMode Mode() const { return static_cast<TZVFTPMode>(Get<int>(kMode)); }
  void SetMode(TZVFTPMode value) { Set(kMode, value); }
  bool UploadImageEnabled() const { return Get<bool>(kUploadImageEnabled); }
  void SetUploadImageEnabled(bool value) { Set(kUploadImageEnabled, value); }
  int UploadInterval() const { return Get<int>(kUploadInterval); }
  void SetUploadInterval(int value) { Set(kUploadInterval, value); }
};

class VIDPACK_EXPORT TZVAlarmService : public TZVParamGroup {
 public:
  enum TKey : int {
    kMotionDetectEnabled,
    kMotionDetectSensitivity,
    kAlarmInputEnabled,
    kAlarmTriggerLevel,
    kAlarmTriggerInterval,
    kSchedulerSnapPicQuality,
    kSchedulerSaveLocation,
    kOutputLevel,
    kIOLinkage,
    kSendMail,
    kUploadImageEnabled,
    kUploadImageInterval,
    kRing,
    kAlarmRecord,
    kRecordSec,
    kScheduler,
  };
  static constexpr int kHours = 24;
  static constexpr int kDays = 7;
  static constexpr int kAreaSide = 10;
  explicit TZVAlarmService(TZVCamera* camera);

  bool MotionDetectEnabled() const { return Get<bool>(kMotionDetectEnabled); }
  void SetMotionDetectEnabled(bool value) { Set(kMotionDetectEnabled, value); }
  int MotionDetectSensitivity() const { return Get<int>(kMotionDetectSensitivity); }
  void SetMotionDetectSensitivity(int value) { Set(kMotionDetectSensitivity, value); }
  bool AlarmInputEnabled() const { return Get<bool>(kAlarmInputEnabled); }
  void SetAlarmInputEnabled(bool value) { Set(kAlarmInputEnabled, value); }
  TZVAlarmLevel AlarmTriggerLevel() const {
    return static_cast<TZVAlarmLevel>(Get<int>(kAlarmTriggerLevel));
  }
  void SetAlarmTriggerLevel(TZVAlarmLevel value) { Set(kAlarmTriggerLevel, value); }
  TZVAlarmLevel OutputLevel() const { return static_cast<TZVAlarmLevel>(Get<int>(kOutputLevel)); }
  void SetOutputLevel(TZVAlarmLevel value) { Set(kOutputLevel, value); }
  bool IOLinkage() const { return Get<bool>(kIOLinkage); }
  void SetIOLinkage(bool value) { Set(kIOLinkage, value); }
  bool SendMail() const { return Get<bool>(kSendMail); }
  void SetSendMail(bool value) { Set(kSendMail, value); }
  bool UploadImageEnabled() const { return Get<bool>(kUploadImageEnabled); }
  void SetUploadImageEnabled(bool value) { Set(kUploadImageEnabled, value); }
  int UploadImageInterval() const { return Get<int>(kUploadImageInterval); }
  void SetUploadImageInterval(int value) { Set(kUploadImageInterval, value); }
  bool Ring() const { return Get<bool>(kRing); }
  void SetRing(bool value) { Set(kRing, value); }
  bool AlarmRecord() const { return Get<bool>(kAlarmRecord); }
  void SetAlarmRecord(bool value) { Set(kAlarmRecord, value); }
  int AlarmTriggerInterval() const { return Get<int>(kAlarmTriggerInterval); }
  void SetAlarmTriggerInterval(int value) { Set(kAlarmTriggerInterval, value); }
  TZVMPicQuality SchedulerSnapPicQuality() const {
    return static_cast<TZVMPicQuality>(Get<int>(kSchedulerSnapPicQuality));
  }
  void SetSchedulerSnapPicQuality(TZVMPicQuality value) { Set(kSchedulerSnapPicQuality, value); }
  TZVMSaveLocation SchedulerSaveLocation() const {
    return static_cast<TZVMSaveLocation>(Get<int>(kSchedulerSaveLocation));
  }
  void SetSchedulerSaveLocation(TZVMSaveLocation value) { Set(kSchedulerSaveLocation, value); }
  int RecordSec() const { return Get<int>(kRecordSec); }
  void SetRecordSecs(int value) { Set(kRecordSec, value); }
  bool Scheduler() const { return Get<bool>(kScheduler); }
  void SetSchedulerEnabled(bool value) { Set(kScheduler, value); }

  // The hour counts modulo 24; days are 1 to 7; outside the table a read gives 0, a write fails.
  int GetScheduler(int hour, int dayOfWeek) const;
  void SetScheduler(int hour, int dayOfWeek, int value);
  bool IsSchedulerSet() const;
  // Columns and rows 0 to 9.
  int GetArea(int col, int row) const;
  void SetArea(int col, int row, int value);
  // Only store.
  void DoSetScheduler(int hour, int dayOfWeek, int value);
  void DoSetArea(int col, int row, int value);

  void Assign(const TZVParamGroup& source) override;

 private:
  enum TTable { kSchedulerTable, kAreaTable };
  std::span<const int> Cells(TTable table) const VIDPACK_REQUIRES(FMutex);
  std::span<int> Cells(TTable table) VIDPACK_REQUIRES(FMutex);
  int ReadCell(TTable table, std::optional<size_t> cell) const;
  void StoreCell(TTable table, std::optional<size_t> cell, int value);
  // The setter rule for one cell; a cell outside the table fails.
  void ChangeCell(TTable table, std::optional<size_t> cell, int value);

  std::array<int, kHours * kDays> FScheduler VIDPACK_GUARDED_BY(FMutex){};
  std::array<int, kAreaSide * kAreaSide> FArea VIDPACK_GUARDED_BY(FMutex);
};

class VIDPACK_EXPORT TZVPTZSettings : public TZVParamGroup {
 public:
  enum TKey : int {
    kLedMode,
    kAutoLed,
    kCenterOnStart,
    kAutoPatrolInterval,
    kAutoPatrolType,
    kPatrolHoriz,
    kPatrolVert,
    kPatrolRate,
    kPatrolUpRate,
    kPatrolDownRate,
    kPatrolLeftRate,
    kPatrolRightRate
  };
  explicit TZVPTZSettings(TZVCamera* camera);

  TZVLedMode LedMode() const { return static_cast<TZVLedMode>(Get<int>(kLedMode)); }
  void SetLedMode(TZVLedMode value) { Set(kLedMode, value); }
  bool AutoLed() const { return Get<bool>(kAutoLed); }
  void SetAutoLed(bool value) { Set(kAutoLed, value); }
  bool CenterOnStart() const { return Get<bool>(kCenterOnStart); }
  void SetCenterOnStart(bool value) { Set(kCenterOnStart, value); }
  int AutoPatrolInterval() const { return Get<int>(kAutoPatrolInterval); }
  void SetAutoPatrolInterval(int value) { Set(kAutoPatrolInterval, value); }
  TZVPatrolType AutoPatrolType() const {
    return static_cast<TZVPatrolType>(Get<int>(kAutoPatrolType));
  }
  void SetAutoPatrolType(TZVPatrolType value) { Set(kAutoPatrolType, value); }
  int PatrolHoriz() const { return Get<int>(kPatrolHoriz); }
  void SetPatrolHoriz(int value) { Set(kPatrolHoriz, value); }
  int PatrolVert() const { return Get<int>(kPatrolVert); }
  void SetPatrolVert(int value) { Set(kPatrolVert, value); }
  int PatrolRate() const { return Get<int>(kPatrolRate); }
  void SetPatrolRate(int value) { Set(kPatrolRate, value); }
  int PatrolUpRate() const { return Get<int>(kPatrolUpRate); }
  void SetPatrolUpRate(int value) { Set(kPatrolUpRate, value); }
  int PatrolDownRate() const { return Get<int>(kPatrolDownRate); }
  void SetPatrolDownRate(int value) { Set(kPatrolDownRate, value); }
  int PatrolLeftRate() const { return Get<int>(kPatrolLeftRate); }
  void SetPatrolLeftRate(int value) { Set(kPatrolLeftRate, value); }
  int PatrolRightRate() const { return Get<int>(kPatrolRightRate); }
  void SetPatrolRightRate(int value) { Set(kPatrolRightRate, value); }

  bool ApplyLed() { return DoApplyProperties(zvcpPTZSettingsLed); }
  // Both parts; the LED part only after the first succeeded.
  bool GetProperties() override;

 protected:
  TZVCamPropertyGroup GroupOf(int id) const override;
};

// The serial decoder's speed, in bit/s.
class VIDPACK_EXPORT TZVDecoder : public TZVParamGroup {
 public:
  enum TKey : int { kBitrate };
  explicit TZVDecoder(TZVCamera* camera);
  int Bitrate() const { return Get<int>(kBitrate); }
  void SetBitrate(int value) { Set(kBitrate, value); }
};

class VIDPACK_EXPORT TZVCameraParameters : public TZVBaseProperty {
 public:
  explicit TZVCameraParameters(TZVCamera* camera);

  TZVCamPropertyGroup GetIPCamPropertyGroup() const override { return zvcpParameters; }

  TZVCamNetworkProperties& Network() { return FNetwork; }
  TZVDateTimeParameter& DateTimeParameter() { return FDateTime; }
  TZVWirelessLan& WirelessLan() { return FWireless; }
  TZVADSL& ADSL() { return FADSL; }
  TZVMailService& MailService() { return FMail; }
  TZVFtpService& FtpService() { return FFtp; }
  TZVAlarmService& AlarmService() { return FAlarm; }
  TZVPTZSettings& PTZSettings() { return FPTZ; }
  TZVDecoder& Decoder() { return FDecoder; }
  // Each copies the values into the group of its kind and sends that group.
  void SetNetwork(const TZVCamNetworkProperties& value) { SetGroup(FNetwork, value); }
  void SetDateTimeParameter(const TZVDateTimeParameter& value) { SetGroup(FDateTime, value); }
  void SetWirelessLan(const TZVWirelessLan& value) { SetGroup(FWireless, value); }
  void SetADSL(const TZVADSL& value) { SetGroup(FADSL, value); }
  void SetMailService(const TZVMailService& value) { SetGroup(FMail, value); }
  void SetFtpService(const TZVFtpService& value) { SetGroup(FFtp, value); }
  void SetAlarmService(const TZVAlarmService& value) { SetGroup(FAlarm, value); }
  void SetPTZSettings(const TZVPTZSettings& value) { SetGroup(FPTZ, value); }
  void SetDecoder(const TZVDecoder& value) { SetGroup(FDecoder, value); }
  // Copies the identity and every group, and sends nothing.
  void Assign(const TZVCameraParameters& source);
  // Every group, in the order of their creation.
  std::vector<TZVParamGroup*> Groups();
  std::vector<const TZVParamGroup*> Groups() const;

  std::string ID() const;
  std::string Version() const;
  void DoSetIdentity(std::string id, std::string version);
  std::string Alias() const;
  void SetAlias(const std::string& value);
  // What the camera announced; kept only while AutoUpdateAlias is on.
  void SetAliasFromAPI(const std::string& value);
  bool AutoUpdateAlias() const { return FAutoUpdateAlias; }
  void SetAutoUpdateAlias(bool value) { FAutoUpdateAlias = value; }
  bool UPnPtoMapPort() const { return FUPnPtoMapPort; }
  void SetUPnPtoMapPort(bool value);
  void DoSetUPnPtoMapPort(bool value) { FUPnPtoMapPort = value; }

  // The camera's; without one, no types, an IP camera and no access.
  TZVCameraTypes IPCameraTypes() const;
  TZVDeviceType DeviceType() const;
  TZVUserAccess UserAccess() const;
  // "Foscam, Axis", or "NoCamera".
  std::string IPCameraTypesStr() const;
  std::string UserAccessStr() const;

  // Asks the camera to request one set-URL of a group.
  bool Update(const std::string& url, TZVCamPropertyGroup group);
  // The root's own values go one at a time.
  bool ApplyProperties() override { return false; }

  TZVCamProperties GetAvailableCamProperties() const override;
  TZVCamMethods GetAvailableCamMethods() const override;
  TZVCamProperties GetAccessibleCamProperties() const override;
  TZVCamMethods GetAccessibleCamMethods() const override;

  bool UpgradeDeviceFirmware(const std::string& fileName);
  // Saves the camera's settings to the file.
  bool Backup(const std::string& fileName);
  bool Restore(const std::string& fileName);
  bool RestoreFactorySettings();
  bool RebootDevice();
  std::string Log();

  // The group object of a group number; null for one without.
  TZVBaseProperty* GroupObject(TZVCamPropertyGroup group);

 private:
  void SendOwnValue(TZVCamProperty property, const std::string& value);
  static void SetGroup(TZVParamGroup& group, const TZVParamGroup& value);

  TZVCamNetworkProperties FNetwork;
  TZVDateTimeParameter FDateTime;
  TZVWirelessLan FWireless;
  TZVADSL FADSL;
  TZVMailService FMail;
  TZVFtpService FFtp;
  TZVAlarmService FAlarm;
  TZVDecoder FDecoder;
  TZVPTZSettings FPTZ;
  mutable TMutex FMutex;
  std::string FID VIDPACK_GUARDED_BY(FMutex);
  std::string FVersion VIDPACK_GUARDED_BY(FMutex);
  std::string FAlias VIDPACK_GUARDED_BY(FMutex);
  std::atomic<bool> FUPnPtoMapPort = false;
  std::atomic<bool> FAutoUpdateAlias = true;
};

}  // namespace vidpack
