#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/Mzvipcamlist.h>
#include <vidpack/camera/control/MZVCamMakers.h>
#include <vidpack/camera/control/MZVFoscamAPI1.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace vidpack {

namespace {

// A start page that streams for ever must not hold the search.
constexpr uint64_t kMostProbeReply = 4 << 20;
constexpr int kEndedWaitMs = 1000;

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Neither empty nor a page that a refusal may come as. The status has been judged already.
bool IsPage(std::string_view reply) { return !reply.empty() && !reply.starts_with("<html>"); }

}  // namespace

void TZVBaseCamThread::Abort() {
  FTAbort = true;
  TZVBaseThread::Abort();
}

namespace {

// The turns and deadlines of every camera's probes. One watcher thread aborts a probe whose time
// is up; a probe leaves before it goes, so the watcher never reaches one that is gone.
class TProbeLimits {
 public:
  static TProbeLimits& Instance() {
    static TProbeLimits limits;
    return limits;
  }

  ~TProbeLimits() {
    {
      const std::lock_guard lock(FMutex);
      FStopping = true;
    }
    FChanged.notify_all();
    if (FWatcher.joinable()) FWatcher.join();
  }

  bool Reserve(const std::function<bool()>& stopped) {
    std::unique_lock lock(FMutex);
    // The step only bounds how late a search that is stopped meanwhile notices it.
    while (FTurns >= kMostProbesAtOnce) {
      if (stopped()) return false;
      FTurnEnded.wait_for(lock, std::chrono::milliseconds(kStoppedStepMs));
    }
    ++FTurns;
    return true;
  }

  void Unreserve() {
    {
      const std::lock_guard lock(FMutex);
      --FTurns;
    }
    FTurnEnded.notify_one();
  }

  void Watch(TZVBaseCamThread& probe, int timeOutMs) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeOutMs, 0));
    {
      const std::lock_guard lock(FMutex);
      FDeadlines[&probe] = deadline;
      if (!FWatcher.joinable()) FWatcher = std::thread([this] { WatchDeadlines(); });
    }
    FChanged.notify_all();
  }

  void Unwatch(TZVBaseCamThread& probe) {
    const std::lock_guard lock(FMutex);
    FDeadlines.erase(&probe);
  }

 private:
  static constexpr int kStoppedStepMs = 50;

  void WatchDeadlines() {
    std::unique_lock lock(FMutex);
    while (!FStopping) {
      const auto now = std::chrono::steady_clock::now();
      auto next = now + std::chrono::hours(1);
      for (auto it = FDeadlines.begin(); it != FDeadlines.end();) {
        if (it->second <= now) {
          it->first->Abort();
          it = FDeadlines.erase(it);
        } else {
          next = std::min(next, it->second);
          ++it;
        }
      }
      FChanged.wait_until(lock, next);
    }
  }

  std::mutex FMutex;
  std::condition_variable FChanged;
  std::condition_variable FTurnEnded;
  int FTurns = 0;
  bool FStopping = false;
  std::map<TZVBaseCamThread*, std::chrono::steady_clock::time_point> FDeadlines;
  std::thread FWatcher;
};

}  // namespace

bool TZVBaseCamThread::ReserveTurn(const std::function<bool()>& stopped) {
  if (!TProbeLimits::Instance().Reserve(stopped)) return false;
  FHasTurn = true;
  return true;
}

void TZVBaseCamThread::EndTurn() {
  if (FHasTurn.exchange(false)) TProbeLimits::Instance().Unreserve();
}

TZVBaseCamThread::TProbeScope::TProbeScope(TZVBaseCamThread& probe) : FProbe(probe) {
  TProbeLimits::Instance().Watch(probe, probe.FOwner.CameraSearchTimeOut());
}

TZVBaseCamThread::TProbeScope::~TProbeScope() {
  TProbeLimits::Instance().Unwatch(FProbe);
  FProbe.EndTurn();
}

// --- The Foscam probe

std::string TIsFoscamThread::Ask(const std::string& pathAndQuery) {
  const std::string url = "http://" + FIP + ":" + std::to_string(FPort ? FPort : 80) + pathAndQuery;
  return LowerCase(FOwner.ExecuteAnswer(url, false, kMostProbeReply, &Termination()).value_or(""));
}

bool TIsFoscamThread::ProbeFirstGeneration() {
  const std::string login =
      TZVFoscamAPI_Ver1::GetParamsForCGI("", FOwner.UserName(), FOwner.UserPassword(), false);
  if (!Contains(Ask("/get_status.cgi" + login), "sys_ver=")) return false;
  FProtocolVersion = zvpvVer1;
  FAccess = uaPresent;
  constexpr std::pair<std::string_view, TZVUserAccess> kLevels[] = {
      {"get_camera_params", uaVisitor}, {"camera_control", uaOperator}, {"get_params", uaAdmin}};
  for (const auto& [script, level] : kLevels) {
    if (IsAborted() || !IsPage(Ask("/" + std::string(script) + ".cgi" + login))) break;
    FAccess = level;
  }
  return true;
}

bool TIsFoscamThread::ProbeSecondGeneration() {
  const std::string root = Ask("/");
  if (!Contains(root, "<title>ipcam client</title>") && !Contains(root, "<title>foscam</title>")) {
    return false;
  }
  FProtocolVersion = zvpvVer1_2;
  FAccess = uaPresent;
  std::string login;
  if (!FOwner.UserName().empty()) {
    login =
        "&usr=" + PercentEncode(FOwner.UserName()) + "&pwd=" + PercentEncode(FOwner.UserPassword());
  }
  struct TLevel {
    std::string_view Command;
    std::string_view Sign;
    TZVUserAccess Access;
  };
  constexpr TLevel kLevels[] = {{"getDevInfo", "devname", uaVisitor},
                                {"getPTZSpeed", "speed", uaOperator},
                                {"getIOAlarmConfig", "alarmlevel", uaAdmin}};
  for (const TLevel& level : kLevels) {
    if (IsAborted()) break;
    const std::string reply =
        Ask("/cgi-bin/CGIProxy.fcgi?cmd=" + std::string(level.Command) + login);
    if (!Contains(reply, level.Sign)) break;
    FAccess = level.Access;
  }
  return true;
}

void TIsFoscamThread::StoreFindings() const {
  FOwner.DoSetProtocolVersion(FProtocolVersion);
  FOwner.DoSetUserAccess(FAccess);
}

void TIsFoscamThread::Execute() {
  const TProbeScope scope(*this);
  const bool found = ProbeFirstGeneration() || (!IsAborted() && ProbeSecondGeneration());
  FTResult = found && !IsAborted();
}

// --- Panasonic and D-Link

std::string TIsMakerThread::Ask(std::string_view path, const std::string& params) {
  std::string url = UserInfoCGI(FIP, 0, path, FOwner.UserName(), FOwner.UserPassword(), params);
  // The probe's own port, written even when it is 80, so that no default stands in for it.
  const size_t hostEnd = url.find('/', 7);
  url.insert(hostEnd, ":" + std::to_string(FPort ? FPort : 80));
  return LowerCase(FOwner.ExecuteAnswer(url, false, kMostProbeReply, &Termination()).value_or(""));
}

bool TIsMakerThread::ProbePanasonic() {
  const std::string reply = Ask("nphPanTiltControl", "Mode=Disp");
  if (!Contains(reply, "<title>nphpantiltcontrol</title>") &&
      !Contains(reply, "nphcontrolcamera")) {
    return false;
  }
  FAccess = uaPresent;
  if (IsAborted() || !Contains(reply, "resolution=")) return true;
  FAccess = uaVisitor;
  if (!IsAborted() && Contains(reply, "nphcontrolcamera?direction") && Contains(reply, "panleft")) {
    FAccess = uaOperator;
  }
  return true;
}

bool TIsMakerThread::ProbeDLink() {
  std::string reply = Ask("eng/admin/st_device.cgi");
  if (!Contains(reply, "product") || !Contains(reply, "cameraname")) {
    if (IsAborted()) return false;
    reply = Ask("cgi-bin/admin/getparam.cgi");
    if (!Contains(reply, "system.modelname") || !Contains(reply, "system.serialnumber")) {
      return false;
    }
  }
  FAccess = uaPresent;
  FDLinkModelIndex = vidpack::DLinkModelIndex(DLinkModelName(reply));
  if (FDLinkModelIndex == 0 || IsAborted()) return true;
  const std::string snapshot =
      DLinkSnapshotCommand(FIP, FPort, FOwner.UserName(), FOwner.UserPassword(), FDLinkModelIndex);
  const std::string picture = LowerCase(
      FOwner.ExecuteAnswer(snapshot, false, kMostProbeReply, &Termination()).value_or(""));
  if (picture.empty() || Contains(picture, "<html>")) return true;
  FAccess = uaVisitor;
  for (const auto& [path, level] : {std::pair{"eng/admin/adv_lan.cgi", uaOperator},
                                    std::pair{"eng/admin/tools_admin.cgi", uaAdmin}}) {
    if (IsAborted()) break;
    const std::string page = Ask(path);
    if (!Contains(page, "<cameraname>") || !Contains(page, "</cameraname>")) break;
    FAccess = level;
  }
  return true;
}

bool TIsMakerThread::ProbeAxis() {
  std::string reply = Ask("axis-cgi/view/param.cgi", "action=list");
  if (!Contains(reply, "properties.")) {
    if (IsAborted()) return false;
    reply = Ask("axis-cgi/param.cgi", "action=list");
    if (!Contains(reply, "properties.")) return false;
  }
  FAccess = uaPresent;
  if (IsAborted() || !Contains(reply, "image.")) return true;
  FAccess = uaVisitor;
  if (IsAborted() || !Contains(reply, "root.ptz")) return true;
  FAccess = uaOperator;
  if (!IsAborted() && Contains(Ask("axis-cgi/pwdgrp.cgi", "action=get"), "admin=\"")) {
    FAccess = uaAdmin;
  }
  return true;
}

void TIsMakerThread::StoreFindings() const {
  if (Maker == zvctDLink) FOwner.DoSetDLinkModelIndex(FDLinkModelIndex);
  FOwner.DoSetUserAccess(FAccess);
}

void TIsMakerThread::Execute() {
  const TProbeScope scope(*this);
  bool found = false;
  if (Maker == zvctPanasonic) {
    found = ProbePanasonic();
  } else if (Maker == zvctDLink) {
    found = ProbeDLink();
  } else {
    found = ProbeAxis();
  }
  FTResult = found && !IsAborted();
}

// --- The model table

void TIsCamDeviceThread::Execute() {
  const TProbeScope scope(*this);
  URL = PrepareURL(FOwner, Row.URL);
  bool passes = false;
  if (FindText(URL, "http://") != std::string::npos) {
    passes = FOwner.CheckConnectMJPEG(URL, &Termination());
  } else if (FindText(URL, "rtsp://") != std::string::npos) {
    passes = CheckRTSP_URL(FOwner.Agent(), URL, FOwner.UserName(), FOwner.UserPassword(),
                           FOwner.SearchRTSPTimeOut(), FOwner.RTSPPort(), &Termination());
  }
  FTResult = passes && !IsAborted();
  Done = true;
  FEnded.SetEvent();
}

void TIsCamDevicesThread::Abort() {
  TZVBaseCamThread::Abort();
  const TLockGuard lock(FSlotsMutex);
  for (TIsCamDeviceThread* probe : FRunning) probe->Abort();
}

void TIsCamDevicesThread::Take(const TIsCamDeviceThread& probe) {
  URL = probe.URL;
  Models = std::string(probe.Row.Model);
  Devices = probe.Row.Device;
}

void TIsCamDevicesThread::Execute() {
  // A connection beyond the host's limit fails at once, and would fail a probe that runs alongside.
  const size_t slotCount = static_cast<size_t>(
      std::max(1, std::min(FOwner.MaxCameraSearchThreadCount(), glZVInetMaxConnect - Alongside)));
  std::vector<std::unique_ptr<TIsCamDeviceThread>> slots(slotCount);
  const std::span<const TZVCamFormat> table = VideoFormat == zvvfMJPEG
                                                  ? std::span<const TZVCamFormat>(CamAnyMJPEG)
                                                  : std::span<const TZVCamFormat>(CamAnyH264);
  const auto publish = [&] {
    const TLockGuard lock(FSlotsMutex);
    FRunning.clear();
    for (const auto& slot : slots) {
      if (slot) FRunning.push_back(slot.get());
    }
  };
  size_t turn = 0;  // the slot the cyclic wait looks at first
  const auto freeSlot = [&]() -> std::optional<size_t> {
    for (;;) {
      for (size_t i = 0; i < slotCount; ++i) {
        if (!slots[i]) return i;
      }
      for (size_t looked = 0; looked < slotCount; ++looked, turn = (turn + 1) % slotCount) {
        if (!slots[turn]->Done) continue;
        slots[turn]->WaitFinish(false);
        if (slots[turn]->Result() && URL.empty()) Take(*slots[turn]);
        // Out of Abort's reach before it goes.
        const std::unique_ptr<TIsCamDeviceThread> ended = std::move(slots[turn]);
        publish();
        return turn;
      }
      if (IsAborted()) return std::nullopt;
      FEnded.WaitFor(kEndedWaitMs);
    }
  };
  for (const TZVCamFormat& row : table) {
    if (IsAborted() || !URL.empty()) break;
    if (!CameraTypes.Contains(zvctUnknown) && (row.Device & CameraTypes).IsEmpty()) continue;
    const std::optional<size_t> slot = freeSlot();
    if (!slot || !URL.empty()) break;
    auto probe = std::make_unique<TIsCamDeviceThread>(FOwner, row, FEnded);
    if (!probe->ReserveTurn([this] { return IsAborted(); })) break;
    slots[*slot] = std::move(probe);
    StartThread(*slots[*slot]);
    publish();
  }
  const bool foundBefore = !URL.empty();
  for (auto& slot : slots) {
    if (!slot) continue;
    if (foundBefore || IsAborted()) slot->Abort();
    slot->WaitFinish(false);
    if (!foundBefore && slot->Result()) Take(*slot);  // a later slot wins
  }
  const std::vector<std::unique_ptr<TIsCamDeviceThread>> ended = std::exchange(slots, {});
  publish();
  FTResult = !URL.empty() && !IsAborted();
}

// --- Preparation

void TPrepareThread::Execute() {
  if (IsAborted() || FOwner.UserAccess() == uaNone) return;
  if (!FIPCameraTypes.Contains(zvctFoscam)) {
    if (FIPCameraTypes.Contains(zvctPanasonic) || FIPCameraTypes.Contains(zvctDLink)) {
      PrepareOther(FIPCameraTypes.Contains(zvctPanasonic));
    } else if (FIPCameraTypes.Contains(zvctAxis)) {
      try {
        PrepareAxis();
      } catch (const EConvertError&) {
        // A date the camera wrote wrongly ends the preparation; what was read stays.
      }
    }
    return;
  }
  // The readers of the generation in force, in its order; each stores under the command lock.
  using TReader = std::function<bool()>;
  const auto group = [this](TZVCamPropertyGroup group) -> TReader {
    return [this, group] { return TZVIPCameraAPI::GetFromCamera(&FOwner, group); };
  };
  std::vector<TReader> readers;
  if (FProtocolVersion == zvpvVer1_2) {
    readers = {group(zvcpParameters),
               [this] { return FoscamVer2DecoderAndResolution(FOwner) == zvroRead; },
               group(zvcpImageSettings),
               [this] {
                 ClearADSL();  // this generation has none
                 return false;
               },
               group(zvcpUsers),
               group(zvcpNetwork),
               group(zvcpDateTimeParameter),
               group(zvcpWirelessLan),
               group(zvcpFtpService),
               group(zvcpMailService),
               group(zvcpAlarmService),
               group(zvcpPTZSettingsLed),
               group(zvcpPTZSettings)};
  } else {
    // One "get_params" holds every group but the picture's and pan and tilt.
    readers = {group(zvcpImageSettings), [this] { return FoscamVer1AllParams(FOwner); },
               group(zvcpPTZSettings)};
  }
  bool anyRead = false;
  for (const TReader& reader : readers) {
    if (IsAborted()) return;
    try {
      anyRead |= reader();
    } catch (const EConvertError&) {
      // A value the camera wrote wrongly: that group stays as it was.
    }
  }
  FTResult = anyRead && !IsAborted();
}

void TPrepareThread::ClearADSL() {
  const TCommandLockScope lock(FOwner);
  TZVADSL& adsl = FOwner.Parameters().ADSL();
  adsl.Store(TZVADSL::kIsUsed, false);
  adsl.Store(TZVADSL::kUser, std::string());
  adsl.Store(TZVADSL::kPassword, std::string());
}

// What Panasonic and D-Link do not report stands at its usual value.
void TPrepareThread::PrepareOther(bool panasonic) {
  const bool read =
      TZVIPCameraAPI::GetFromCamera(&FOwner, panasonic ? zvcpImageSettings : zvcpParameters);
  if (IsAborted()) return;
  const TCommandLockScope lock(FOwner);
  FOwner.Parameters().WirelessLan().Clear();
  if (panasonic) {
    FOwner.Parameters().DoSetIdentity("", "");
    FOwner.Parameters().SetAliasFromAPI("Panasonic Camera");
  } else {
    FOwner.DoSetBrightness(8);
  }
  FOwner.DoSetVideoResolution(zv640_480);
  FOwner.DoSetQuality(qtStandard);
  FOwner.DoSetFocusType(0);
  FOwner.DoSetFocusDistance(1);
  FOwner.DoSetContrast(4);
  FOwner.DoSetSaturation(50);
  FOwner.DoSetSharpness(50);
  FOwner.DoSetHue(50);
  FOwner.DoSetVideoMode(vm50HZ);
  FOwner.DoSetFlip(0);
  FOwner.Users().BeginUpdate();
  FOwner.Users().Clear();
  FOwner.Users().EndUpdate();
  FTResult = read;
}

void TPrepareThread::PrepareAxis() {
  FOwner.DoSetAxisParamScriptName("param");
  std::string list = AxisParameterList(FOwner);
  if (FindText(list, "properties") == std::string::npos && !IsAborted()) {
    FOwner.DoSetAxisParamScriptName("view/param");
    list = AxisParameterList(FOwner);
  }
  if (list.empty() || IsAborted()) return;
  {
    const TCommandLockScope lock(FOwner);
    AxisParseCameraParameters(FOwner, list);
    AxisParseNetwork(FOwner, list);
    AxisParseDateTime(FOwner, list);
    AxisParseMailService(FOwner, list);
    AxisParseFtpService(FOwner, list);
    AxisParsePTZSettings(FOwner, list);
    FOwner.Parameters().WirelessLan().Clear();
    ClearADSL();
    FOwner.Parameters().DoSetUPnPtoMapPort(ReplyBool(list, "Network.UPnP.Enabled"));
    FOwner.DoSetQuality(qtStandard);
    FOwner.DoSetFocusType(0);
    FOwner.DoSetFocusDistance(1);
    FOwner.DoSetVideoResolution(zvDefault);
    FOwner.DoSetBrightness(8);
    FOwner.DoSetVideoMode(vm50HZ);
    FOwner.DoSetFlip(0);
  }
  FTResult = !IsAborted() && AxisUsers(FOwner) == zvroRead;
}

// --- The search

void TSearchCameraThread::Abort() {
  TZVBaseCamThread::Abort();
  const TLockGuard lock(FMutex);
  if (FRunning) FRunning->Abort();
  for (TZVBaseCamThread* probe : FProbes) probe->Abort();
}

TZVCameraTypes TSearchCameraThread::SearchCameraToIP(const std::string& ip, uint16_t port) {
  FOwner.DoSetUserAccess(uaNone);
  if (!CheckConnect(FOwner.Agent(), ip, FOwner.UserName(), FOwner.UserPassword(),
                    FOwner.SearchHTTPTimeOut(), port, &Termination())) {
    return {};
  }
  const TZVCameraTypes types =
      CameraTypes.IsEmpty() ? TZVCameraTypes::Range(zvctFoscam, zvctUnknown) : CameraTypes;
  const auto run = [&](TZVBaseCamThread& probe) {
    {
      const TLockGuard lock(FMutex);
      FRunning = &probe;
    }
    if (!IsAborted()) StartThread(probe);
    probe.WaitFinish(IsAborted());
    const TLockGuard lock(FMutex);
    FRunning = nullptr;
  };
  // The makers' probes run side by side; each keeps its own level, and the first maker found in
  // this order decides the camera's.
  std::optional<TIsFoscamThread> foscam;
  std::vector<std::unique_ptr<TIsMakerThread>> others;
  if (types.Contains(zvctFoscam)) foscam.emplace(FOwner, ip, port);
  for (const TZVCameraType maker : {zvctPanasonic, zvctDLink, zvctAxis}) {
    if (types.Contains(maker))
      others.push_back(std::make_unique<TIsMakerThread>(FOwner, maker, ip, port));
  }
  std::vector<TZVBaseCamThread*> probes;
  if (foscam) probes.push_back(&*foscam);
  for (const auto& probe : others) probes.push_back(probe.get());
  {
    const TLockGuard lock(FMutex);
    FProbes = probes;
  }
  for (TZVBaseCamThread* probe : probes) {
    if (!IsAborted() && probe->ReserveTurn([this] { return IsAborted(); })) StartThread(*probe);
  }
  for (TZVBaseCamThread* probe : probes) probe->WaitFinish(IsAborted());
  {
    const TLockGuard lock(FMutex);
    FProbes.clear();
  }
  TZVCameraTypes found;
  bool decided = false;
  if (foscam && foscam->Result()) {
    found.Include(zvctFoscam);
    foscam->StoreFindings();
    decided = true;
  }
  for (const auto& probe : others) {
    if (!probe->Result()) continue;
    found.Include(probe->Maker);
    if (probe->Maker == zvctDLink) FOwner.DoSetDLinkModelIndex(probe->DLinkModelIndex());
    if (!std::exchange(decided, true)) FOwner.DoSetUserAccess(probe->Access());
  }
  if (!found.IsEmpty()) return found;
  if (IsAborted()) return {};
  TIsCamDevicesThread devices(FOwner, types, VideoFormat);
  run(devices);
  if (!devices.Result()) return {};
  FOwner.FoundStreamURL(devices.URL, devices.Models);
  return devices.Devices;
}

void TSearchCameraThread::Execute() {
  const TZVCameraTypes found = SearchCameraToIP(FOwner.CameraHost(), FOwner.CameraPort());
  if (IsAborted()) return;
  FOwner.DoSetIPCameraTypes(found);
  if (!found.IsEmpty() && !FOwner.CameraHost().empty()) {
    TPrepareThread prepare(FOwner, found, FOwner.ProtocolVersion());
    {
      const TLockGuard lock(FMutex);
      FRunning = &prepare;
    }
    StartThread(prepare);
    prepare.WaitFinish(false);
    const TLockGuard lock(FMutex);
    FRunning = nullptr;
  }
  FTResult = !found.IsEmpty() && !IsAborted();
}

}  // namespace vidpack
