// The camera's search: starting the workers, and storing and telling what they found. Main thread.
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>
#include <vidpack/platform/MainThread.h>

namespace vidpack {

namespace {

int StatusOf(bool found) { return found ? kStatusSuccess : kStatusFailure; }

}  // namespace

// --- The camera's calls

bool TZVCamera::SearchCamera(TZVCameraTypes cameraTypes) {
  return FState->FSearch.Search(cameraTypes);
}

TZVCameraTypes TZVCamera::SearchCameraToIP(const std::string& ip, uint16_t port,
                                           TZVCameraTypes cameraTypes) {
  return FState->FSearch.SearchToIP(ip, port, cameraTypes);
}

bool TZVCamera::IsFoscam(const std::string& ip, uint16_t port) {
  return FState->FSearch.Probe(std::make_unique<TIsFoscamThread>(*this, ip, port));
}

bool TZVCamera::IsPanasonic(const std::string& ip, uint16_t port) {
  return FState->FSearch.Probe(std::make_unique<TIsMakerThread>(*this, zvctPanasonic, ip, port));
}

bool TZVCamera::IsDLink(const std::string& ip, uint16_t port) {
  return FState->FSearch.Probe(std::make_unique<TIsMakerThread>(*this, zvctDLink, ip, port));
}

bool TZVCamera::IsAxis(const std::string& ip, uint16_t port) {
  return FState->FSearch.Probe(std::make_unique<TIsMakerThread>(*this, zvctAxis, ip, port));
}

std::string TZVCamera::IsCamDevices(TZVCameraTypes cameraTypes, TZVCameraTypes& devices,
                                    std::string& models) {
  return FState->FSearch.ProbeModelTable(cameraTypes, devices, models);
}

bool TZVCamera::IsSearchCamera() const { return FState->FSearch.IsSearching(); }

void TZVCamera::WaitForSearch() { FState->FSearch.WaitForSearch(); }

bool TZVCamera::Prepare() { return FState->FSearch.Prepare(IPCameraTypes()); }

bool TZVCamera::PrepareFoscam() { return FState->FSearch.Prepare({zvctFoscam}); }

bool TZVCamera::PreparePanasonic() { return FState->FSearch.Prepare({zvctPanasonic}); }

bool TZVCamera::PrepareDLink() { return FState->FSearch.Prepare({zvctDLink}); }

bool TZVCamera::PrepareAxis() { return FState->FSearch.Prepare({zvctAxis}); }

void TZVCamera::FoundStreamURL(const std::string& url, const std::string& models) {
  SetURL(url);
  FState->FParameters->SetAliasFromAPI(models);
  SetCameraHost("");
  SetCameraPort(0);
}

// --- The search

TCameraSearch::TCameraSearch(TZVCamera& camera, TCameraCommands& commands)
    : FCamera(camera), FCommands(commands), FAnimation(!camera.IsDesigning(), [&camera] {
        camera.CamViews().ForEach([](IVideoViewer& view) { view.ViewerSearchAnimationTimer(); });
      }) {}

bool TCameraSearch::CanStart() const { return FCommands.CanCommand() && !FCamera.IsDestroying(); }

bool TCameraSearch::Run(TOwnedWorkers<TZVBaseCamThread>& workers,
                        std::unique_ptr<TZVBaseCamThread> worker, const TDone& done) {
  FCamera.ResetAbort();
  auto ended = [this, done](TZVBaseCamThread& worker, int) {
    if (!FCamera.IsDestroying()) done(worker);
  };
  if (FCommands.Mode() == zvsmNoWait) {
    workers.Start(std::move(worker), ended);
    return false;
  }
  return workers.Run(std::move(worker), ended) == kStatusSuccess;
}

bool TCameraSearch::Search(TZVCameraTypes cameraTypes) {
  AssertMainThread();
  if (!CanStart()) return false;
  TZVCamera& camera = FCamera;
  if (IsSearching()) {
    camera.Abort();
    FSearch.Abort();
    WaitForSearch();
  }
  camera.CamViews().ForEach([&](IVideoViewer& view) { view.ViewerSearchCamera(&camera); });
  camera.CamSenders().ForEach([&](IMediaSender& sender) { sender.SenderSearchCamera(&camera); });
  FAnimation.Start();
  camera.SetURL("");
  auto thread = std::make_unique<TSearchCameraThread>(camera, cameraTypes, camera.VideoFormat());
  return Run(FSearch, std::move(thread), [this, &camera](TZVBaseCamThread& ended) {
    if (IsSearching()) return;  // an older search, which a newer one could not wait for
    FCommands.SetResult(ended.Result());
    FinishAnimation();
    const int status = StatusOf(ended.Result());
    camera.OnSearchComplete(&camera, status);
    camera.CamViews().ForEach(
        [&](IVideoViewer& view) { view.ViewerDoneSearchCamera(&camera, status); });
    camera.CamSenders().ForEach(
        [&](IMediaSender& sender) { sender.SenderDoneSearchCamera(&camera, status); });
  });
}

void TCameraSearch::FinishAnimation() {
  FCamera.ResetAbort();
  FAnimation.Finish();
}

// The makers one after the other, then the model table; the first that answers decides. Without
// waiting, all of them start at once and each tells its outcome through OnCommandStart.
TZVCameraTypes TCameraSearch::SearchToIP(const std::string& ip, uint16_t port,
                                         TZVCameraTypes cameraTypes) {
  AssertMainThread();
  if (!CanStart()) return {};
  const bool waiting = FCommands.Mode() == zvsmWait;
  using TProbe = bool (TZVCamera::*)(const std::string&, uint16_t);
  constexpr std::pair<TZVCameraType, TProbe> kMakers[] = {{zvctFoscam, &TZVCamera::IsFoscam},
                                                          {zvctPanasonic, &TZVCamera::IsPanasonic},
                                                          {zvctDLink, &TZVCamera::IsDLink},
                                                          {zvctAxis, &TZVCamera::IsAxis}};
  for (const auto& [maker, probe] : kMakers) {
    if (!cameraTypes.IsEmpty() && !cameraTypes.Contains(maker)) continue;
    if ((FCamera.*probe)(ip, port) && waiting) return {maker};
    if (FCamera.IsDestroying()) return {};
  }
  TZVCameraTypes devices;
  std::string models;
  if (ProbeModelTable(cameraTypes, devices, models).empty() || !waiting) return {};
  return devices;
}

// What a probe learnt is stored as it ends; until then the login counts for nothing.
bool TCameraSearch::Probe(std::unique_ptr<TZVBaseCamThread> probe) {
  AssertMainThread();
  if (!CanStart()) return false;
  FCamera.DoSetUserAccess(uaNone);
  return Run(FProbes, std::move(probe), [this](TZVBaseCamThread& ended) {
    FCommands.SetResult(ended.Result());
    if (ended.Result()) ended.StoreFindings();
    FCamera.OnCommandStart(&FCamera, StatusOf(ended.Result()));
  });
}

std::string TCameraSearch::ProbeModelTable(TZVCameraTypes cameraTypes, TZVCameraTypes& devices,
                                           std::string& models) {
  AssertMainThread();
  models.clear();
  if (!CanStart()) return {};
  // Without waiting, the makers' probes may still be asking the same host.
  auto thread = std::make_unique<TIsCamDevicesThread>(FCamera, cameraTypes, FCamera.VideoFormat(),
                                                      static_cast<int>(FProbes.Count()));
  TIsCamDevicesThread* const probe = thread.get();
  std::string url;
  const bool waiting = FCommands.Mode() == zvsmWait;
  Run(FProbes, std::move(thread), [&, this, probe, waiting](TZVBaseCamThread& ended) {
    FCommands.SetResult(ended.Result());
    if (ended.Result()) {
      FCamera.DoSetIPCameraTypes(probe->Devices);
      FCamera.FoundStreamURL(probe->URL, probe->Models);
      if (waiting) {
        url = probe->URL;
        models = probe->Models;
        devices = probe->Devices;
      }
    }
    FCamera.OnCommandStart(&FCamera, StatusOf(ended.Result()));
  });
  return url;
}

void TCameraSearch::PrepareAgain() {
  if (FCamera.DeviceType() != zvdtIPCamera) return;
  const TZVCameraTypes types = FCamera.IPCameraTypes();
  for (const TZVCameraType maker : {zvctFoscam, zvctPanasonic, zvctDLink, zvctAxis}) {
    if (types.Contains(maker)) {
      Prepare({maker});
      return;
    }
  }
  Prepare(types);
}

bool TCameraSearch::Prepare(TZVCameraTypes cameraTypes) {
  AssertMainThread();
  if (!CanStart()) return false;
  return Run(FProbes,
             std::make_unique<TPrepareThread>(FCamera, cameraTypes, FCamera.ProtocolVersion()),
             [this](TZVBaseCamThread& ended) {
               FCommands.SetResult(ended.Result());
               FCamera.OnPrepared(&FCamera, StatusOf(ended.Result()));
             });
}

}  // namespace vidpack
