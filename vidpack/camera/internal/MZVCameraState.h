// The camera's state, out of its installed header: only the camera's own units include this, so
// that a change here rebuilds them alone.
#pragma once

#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVCamCommandThread.h>
#include <vidpack/camera/internal/MZVCamThreads.h>
#include <vidpack/camera/internal/MZVCameraCommands.h>
#include <vidpack/camera/internal/MZVCameraPanTilt.h>
#include <vidpack/camera/internal/MZVCameraRequests.h>
#include <vidpack/camera/internal/MZVCameraSearch.h>
#include <vidpack/camera/internal/MZVCameraSource.h>
#include <vidpack/camera/internal/MZVCameraWorkerHost.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>
#include <vidpack/camera/internal/MZVThreads.h>

namespace vidpack {

struct TZVCamera::TState final : ICameraWorkerHost {
  explicit TState(TZVCamera& camera) : Owner(camera) {}
  // What needs the camera's state in place: the stages, the model and the hooks between parts.
  void Init();
  // Asks the commands, the search and the probes to end, and joins them.
  void StopWorkers();

  TZVCamera& Camera() const override { return Owner; }
  TInetHandle OpenSession(TZVTimeOut timeOut, const TInterrupt* interrupt) const override;
  void PostDataRead(int64_t size, const std::string& text) const override;
  std::string NextVideoImage() const override;
  bool HasFrameConsumers() const override;
  void CountFrame() const override;
  bool IsFFmpegUsable() const override { return FSource.IsFFmpegUsable(); }
  bool RequestSucceeds(const std::string& url, const TInterrupt* interrupt,
                       uint16_t defaultPort) const override {
    return FRequests.Succeeds(url, interrupt, defaultPort);
  }

  TZVCamera& Owner;

  struct TVideoImages {
    TStrings URLs;
    int Index = 0;
  };

  // --- Where the video comes from
  TGuarded<std::string> FURL;
  TGuarded<std::string> FSourceFileName;
  TGuarded<std::string> FCameraHost;
  std::atomic<uint16_t> FCameraPort = 0;
  std::atomic<uint16_t> FRTSPPort = 0;
  std::atomic<uint16_t> FCameraChannel = 1;
  std::atomic<bool> FCycleVideoImages = false;
  mutable TGuarded<TVideoImages> FVideoImages;

  // --- Connecting
  TGuarded<std::string> FAgent{"IP Camera"};
  TGuarded<std::string> FUserName;
  TGuarded<std::string> FUserPassword;
  std::atomic<bool> FLoginPrompt = false;
  std::atomic<TZVMLanguage> FLanguage = zvmlEnglish;
  std::atomic<TZVTimeOut> FSearchHTTPTimeOut = zvtMedium;
  std::atomic<TZVTimeOut> FSearchRTSPTimeOut = zvtMedium;
  std::atomic<TZVTimeOut> FMJPEGTimeOut = zvtMedium;
  TZVProxyProperty FProxyProperty{Owner};
  TZVFFMpegProperty FFFMpegProperty{&Owner};
  TZVGStreamerProperty FGStreamerProperty{&FSource};

  // --- What happens to each frame
  std::atomic<TZVJpegIntegrity> FJpegIntegrity = zvjiNone;
  std::atomic<uint16_t> FLatency = 0;
  std::atomic<bool> FSmoothImage = false;
  std::atomic<TZVRotation> FRotation = zvrNone;
  TZVGlobalMotionDetectorProperties FMotionDetectorProperties{&Owner};
  TGuarded<std::string> FFilename;
  std::atomic<bool> FToFile = false;
  mutable TGuarded<TZVFPS> FFPS;

  // --- Monitors
  std::atomic<TZVDesktopMode> FDesktopMode = zvdmFull;
  std::atomic<int> FDesktopZoomPercent = 100;

  // --- Commands, their lock and their requests; what the search found; the accounts
  TCameraRequests FRequests{*this, Owner.FAborting};
  TCameraCommands FCommands{*this};
  TGuarded<TZVCameraTypes> FIPCameraTypes;
  std::atomic<TZVProtocolVersion> FProtocolVersion = zvpvVer1;
  std::atomic<TZVUserAccess> FUserAccess = uaNone;
  std::atomic<bool> FIsControllableCamera = false;
  std::atomic<int> FMaxUsers = 0;
  std::atomic<int> FDLinkModelIndex = 0;
  TGuarded<std::string> FAxisParamScriptName;
  TZVCamUserCollection FUsers;
  std::unique_ptr<TZVCameraParameters> FParameters;
  TCameraPanTilt FPanTilt{Owner, FCommands, !Owner.IsDesigning()};
  // --- The picture
  // What an IP camera last reported of its picture; any thread reads it.
  struct TPicture {
    static constexpr int kFlipVertically = 1;
    static constexpr int kFlipHorizontally = 2;

    std::atomic<TZVVideoResolution> VideoResolution = zvDefault;
    // By TZVColorControlProperty.
    std::array<std::atomic<int>, 5> ColorControls = {96, 4, 50, 50, 50};
    std::atomic<int> Flip = 0;
    std::atomic<int> Quality = qtStandard;
    std::atomic<int> FocusType = zvcfFocusAuto;
    std::atomic<int> FocusDistance = 1;
    std::atomic<TZVVideoMode> VideoMode = vm50HZ;
  };
  TPicture FPicture;
  TCameraSearch FSearch{Owner, FCommands};
  // --- Other components
  ICameraControl* FCameraControl = nullptr;
  std::atomic<TZVCamSound*> FCamSound = nullptr;
  TZVDataReadDebugEvent FDebugDataRead;

  // --- What plays, through which device or reader; last, so that it goes before the settings
  // and parts that it reads
  TCameraSource FSource{*this, Owner.FAborting};
};

}  // namespace vidpack
