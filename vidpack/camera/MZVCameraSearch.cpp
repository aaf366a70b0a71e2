// The camera's side of the search: starting the workers, and storing and telling what they found.
// Main thread.
#include <vidpack/camera/internal/MZVCameraState.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>

namespace vidpack {

namespace {

int StatusOf(bool found) { return found ? kStatusSuccess : kStatusFailure; }

}  // namespace

bool TZVCamera::RunWorker(TOwnedWorkers<TZVBaseCamThread>& workers,
                          std::unique_ptr<TZVBaseCamThread> worker, const TWorkerDone& done) {
  ResetAbort();
  auto ended = [this, done](TZVBaseCamThread& worker, int) {
    if (!IsDestroying()) done(worker);
  };
  if (CommandMode() == zvsmNoWait) {
    workers.Start(std::move(worker), ended);
    return false;
  }
  return workers.Run(std::move(worker), ended) == kStatusSuccess;
}

void TZVCamera::FoundStreamURL(const std::string& url, const std::string& models) {
  SetURL(url);
  FState->FParameters->SetAliasFromAPI(models);
  SetCameraHost("");
  SetCameraPort(0);
}

bool TZVCamera::SearchCamera(TZVCameraTypes cameraTypes) {
  if (!CanCommand() || IsDestroying()) return false;
  if (IsSearchCamera()) {
    Abort();
    FState->FSearch.Abort();
    WaitForSearch();
  }
  CamViews().ForEach([&](IVideoViewer& view) { view.ViewerSearchCamera(this); });
  CamSenders().ForEach([&](IMediaSender& sender) { sender.SenderSearchCamera(this); });
  FState->FSearchAnimation.Start();
  SetURL("");
  auto thread = std::make_unique<TSearchCameraThread>(*this, cameraTypes, VideoFormat());
  return RunWorker(FState->FSearch, std::move(thread), [this](TZVBaseCamThread& ended) {
    if (IsSearchCamera()) return;  // an older search, which a newer one could not wait for
    FState->FResult = ended.Result();
    FinishAniSearch();
    const int status = StatusOf(FState->FResult);
    OnSearchComplete(this, status);
    CamViews().ForEach([&](IVideoViewer& view) { view.ViewerDoneSearchCamera(this, status); });
    CamSenders().ForEach(
        [&](IMediaSender& sender) { sender.SenderDoneSearchCamera(this, status); });
  });
}

void TZVCamera::FinishAniSearch() {
  ResetAbort();
  FState->FSearchAnimation.Finish();
}

void TZVCamera::WaitForSearch() { FState->FSearch.Join(); }

// The makers one after the other, then the model table; the first that answers decides. Without
// waiting, all of them start at once and each tells its outcome through OnCommandStart.
TZVCameraTypes TZVCamera::SearchCameraToIP(const std::string& ip, uint16_t port,
                                           TZVCameraTypes cameraTypes) {
  if (!CanCommand() || IsDestroying()) return {};
  const bool waiting = CommandMode() == zvsmWait;
  using TProbe = bool (TZVCamera::*)(const std::string&, uint16_t);
  constexpr std::pair<TZVCameraType, TProbe> kMakers[] = {{zvctFoscam, &TZVCamera::IsFoscam},
                                                          {zvctPanasonic, &TZVCamera::IsPanasonic},
                                                          {zvctDLink, &TZVCamera::IsDLink},
                                                          {zvctAxis, &TZVCamera::IsAxis}};
  for (const auto& [maker, probe] : kMakers) {
    if (!cameraTypes.IsEmpty() && !cameraTypes.Contains(maker)) continue;
    if ((this->*probe)(ip, port) && waiting) return {maker};
    if (IsDestroying()) return {};
  }
  TZVCameraTypes devices;
  std::string models;
  if (IsCamDevices(cameraTypes, devices, models).empty() || !waiting) return {};
  return devices;
}

// What a probe learnt is stored as it ends; until then the login counts for nothing.
bool TZVCamera::RunProbe(std::unique_ptr<TZVBaseCamThread> probe) {
  if (!CanCommand() || IsDestroying()) return false;
  DoSetUserAccess(uaNone);
  return RunWorker(FState->FProbes, std::move(probe), [this](TZVBaseCamThread& ended) {
    FState->FResult = ended.Result();
    if (FState->FResult) ended.StoreFindings();
    OnCommandStart(this, StatusOf(FState->FResult));
  });
}

bool TZVCamera::IsFoscam(const std::string& ip, uint16_t port) {
  return RunProbe(std::make_unique<TIsFoscamThread>(*this, ip, port));
}

bool TZVCamera::IsPanasonic(const std::string& ip, uint16_t port) {
  return RunProbe(std::make_unique<TIsMakerThread>(*this, zvctPanasonic, ip, port));
}

bool TZVCamera::IsDLink(const std::string& ip, uint16_t port) {
  return RunProbe(std::make_unique<TIsMakerThread>(*this, zvctDLink, ip, port));
}

bool TZVCamera::IsAxis(const std::string& ip, uint16_t port) {
  return RunProbe(std::make_unique<TIsMakerThread>(*this, zvctAxis, ip, port));
}

std::string TZVCamera::IsCamDevices(TZVCameraTypes cameraTypes, TZVCameraTypes& devices,
                                    std::string& models) {
  models.clear();
  if (!CanCommand() || IsDestroying()) return {};
  // Without waiting, the makers' probes may still be asking the same host.
  auto thread = std::make_unique<TIsCamDevicesThread>(*this, cameraTypes, VideoFormat(),
                                                      static_cast<int>(FState->FProbes.Count()));
  TIsCamDevicesThread* const probe = thread.get();
  std::string url;
  const bool waiting = CommandMode() == zvsmWait;
  RunWorker(FState->FProbes, std::move(thread), [&, this, probe, waiting](TZVBaseCamThread& ended) {
    FState->FResult = ended.Result();
    if (FState->FResult) {
      DoSetIPCameraTypes(probe->Devices);
      FoundStreamURL(probe->URL, probe->Models);
      if (waiting) {
        url = probe->URL;
        models = probe->Models;
        devices = probe->Devices;
      }
    }
    OnCommandStart(this, StatusOf(FState->FResult));
  });
  return url;
}

bool TZVCamera::Prepare() { return PrepareAs(IPCameraTypes()); }

// After a write of the whole model, by the maker that comes first.
void TZVCamera::PrepareAgain() {
  if (DeviceType() != zvdtIPCamera) return;
  const TZVCameraTypes types = IPCameraTypes();
  if (types.Contains(zvctFoscam)) {
    PrepareFoscam();
  } else if (types.Contains(zvctPanasonic)) {
    PreparePanasonic();
  } else if (types.Contains(zvctDLink)) {
    PrepareDLink();
  } else if (types.Contains(zvctAxis)) {
    PrepareAxis();
  } else {
    Prepare();
  }
}

bool TZVCamera::PrepareAs(TZVCameraTypes cameraTypes) {
  if (!CanCommand() || IsDestroying()) return false;
  return RunWorker(FState->FProbes,
                   std::make_unique<TPrepareThread>(*this, cameraTypes, ProtocolVersion()),
                   [this](TZVBaseCamThread& ended) {
                     FState->FResult = ended.Result();
                     OnPrepared(this, StatusOf(FState->FResult));
                   });
}

}  // namespace vidpack
