// The camera's source: the device of its DeviceType, its own readers, and what starts and stops
// them.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/MZVDesktop.h>
#include <vidpack/camera/MZVUserVideoPlayer.h>
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/camera/internal/MZVCameraSource.h>
#include <vidpack/devices/MZVFilePlayer.h>
#include <vidpack/devices/MZVWebCamera.h>
#include <vidpack/engines/MZVGSTObject.h>
#include <vidpack/engines/Mzvffmpeg.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/internal/ScopeExit.h>

namespace vidpack {

TCameraSource::TCameraSource(ICameraWorkerHost& host, std::atomic<bool>& aborting)
    : FHost(host), FAborting(aborting), FPipeline(std::make_unique<TZVGetData>(host)) {}

// --- The device

void TCameraSource::Change(TZVDeviceType deviceType, TZVVideoFormat videoFormat) {
  const TZVCamera& camera = Camera();
  if (!camera.IsDesigning() && !camera.IsLoading()) return InitDevice(deviceType, videoFormat);
  DeviceType = deviceType;
  VideoFormat = videoFormat;
}

void TCameraSource::InitDevice(TZVDeviceType deviceType, TZVVideoFormat videoFormat) {
  TZVCamera& camera = Camera();
  if (camera.IsVideoPlaying()) camera.Abort();
  {
    // A handler of the end must not start the old source again.
    const TScopeExit done([this, was = FAborting.exchange(true)] { FAborting = was; });
    WaitForReader();
    DestroyDevice();
  }
  DeviceType = deviceType;
  VideoFormat = videoFormat;
  camera.ResetAbort();
  CreateDevice();
}

void TCameraSource::CreateDevice() {
  TZVCamera& camera = Camera();
  const auto prepared = [&camera](std::unique_ptr<TZVCustomBase> source) {
    source->SetZoomPercent(camera.DesktopZoomPercent());
    source->CreateVideoDeviceList();
    return source;
  };
  switch (DeviceType) {
    case zvdtDesktop:
      FDevice = prepared(std::make_unique<TZVDesktop>(camera));
      camera.SetDesktopMode(camera.DesktopMode());
      break;
    case zvdtUserData:
      FDevice = prepared(std::make_unique<TZVUserVideoPlayer>(camera, camera.OnNewImage));
      break;
    case zvdtRTSP:
    case zvdtHTTP:
      return CreateGStreamer();
    case zvdtWebCamera:
      return CreateWebCam();
    default:
      return;  // a file makes its player when it plays
  }
  FDevice->SetVideoResolution(camera.VideoResolution());
  FDevice->SetFramePerSec(camera.FramePerSec());
  StartThread(*FDevice);
}

void TCameraSource::CreateWebCam() {
  TZVCamera& camera = Camera();
  auto webCam = std::make_shared<TZVWebCam>(camera);
  webCam->OnStoppingDevice = [this](TObject*) { FStoppingDevice = true; };
  webCam->OnStopDevice = [this](TObject*) {
    FStoppingDevice = false;
    WakeWaiters();
  };
  webCam->SetFramePerSec(camera.FramePerSec());
  webCam->SetVideoResolution(camera.VideoResolution());
  webCam->CreateVideoDeviceList();
  StartThread(*webCam);
  FDevice = webCam;
  webCam->SetVideoDevice(FVideoDeviceIndex);
}

void TCameraSource::CreatePlayer() {
  TZVCamera& camera = Camera();
  std::unique_ptr<TZVMFFMPEG> engine;
  if (IsFFmpegUsable()) {
    engine = std::make_unique<TZVMFFMPEG>(&camera);
    camera.FFMpegProperty().AssignToFFmpegObject(*engine);
    engine->OnGetVideoStreamIndex = camera.OnGetVideoStreamIndex;
    if (TZVCamSound* sound = camera.CamSound(); sound && camera.FFMpegProperty().Audio()) {
      sound->InitFFmpegObject(*engine);
    }
  }
  // Without FFmpeg the file plays through GStreamer.
  std::unique_ptr<TZVFileGraph> graph;
  if (!engine && TZVFileGraph::IsSupported()) graph = std::make_unique<TZVFileGraph>();
  auto player = std::make_shared<TZVPlayer>(camera, camera.SourceFileName(), std::move(engine),
                                            std::move(graph));
  player->CreateVideoDevice();
  StartThread(*player);
  FDevice = std::move(player);
}

void TCameraSource::DestroyDevice() {
  // Whoever is calling the device further up the stack still holds it, and frees it later.
  const std::shared_ptr<TZVDeviceThread> device = std::move(FDevice);
  FStoppingDevice = false;  // a stop that its thread had not served yet goes with it
  if (auto* player = dynamic_cast<TZVMGstreamer*>(device.get())) UnhookGStreamer(*player);
  if (!device || device->WaitFinish()) return;
  // This is inside one of its own events; it can only end after that.
  device->OnTerminate = [device](TObject*) { device->OnTerminate = nullptr; };
}

void TCameraSource::UpdateDeviceList() {
  if (!FDevice || DeviceType == zvdtRTSP || DeviceType == zvdtHTTP) return;
  DestroyDevice();
  CreateDevice();
}

IVideoDeviceChoice* TCameraSource::DeviceChoice() const {
  return DeviceType == zvdtUserData ? nullptr : DeviceAs<IVideoDeviceChoice>();
}

TZVMGstreamer* TCameraSource::GStreamerPlayer() const { return DeviceAs<TZVMGstreamer>(); }

// --- Playing

void TCameraSource::Play() {
  TZVCamera& camera = Camera();
  FPipeline->Run();
  camera.ResetAbort();
  if (DeviceType == zvdtHTTP && FindText(camera.URL(), "rtsp://") != std::string::npos)
    DeviceType = zvdtRTSP;

  switch (DeviceType) {
    case zvdtIPCamera:
      return StartHTTPOrRTSP();
    case zvdtHTTP:
      if (FAborting) return camera.CallClearLastFrame();
      if (camera.CycleVideoImages() || IsFFmpegUsable()) return StartHTTPOrRTSP();
      if (IsGStreamerUsable()) return SetGStreamer(true);
      return StartHTTPOrRTSP();  // the camera's own MJPEG reader
    case zvdtRTSP:
      if (FAborting) return camera.CallClearLastFrame();
      if (IsFFmpegUsable()) return StartHTTPOrRTSP();
      if (IsGStreamerUsable()) return SetGStreamer(true);
      return camera.CallClearLastFrame();
    default:
      return PlayDevice();
  }
}

void TCameraSource::PlayDevice() {
  if (DeviceType == zvdtFile && !FAborting && !HasReader()) {
    InitDevice(zvdtFile, VideoFormat);
    CreatePlayer();
  }
  if (FAborting || HasReader() || !FDevice) return Camera().CallClearLastFrame();
  std::shared_ptr(FDevice)->PlayVideoStream();
}

void TCameraSource::StartHTTPOrRTSP() {
  if (FAborting || HasReader()) return;
  TZVCamera& camera = Camera();
  std::string address = camera.URL();
  // Without an address of its own, the camera plays what its maker offers (for an IP camera of a
  // known maker; for any other source the maker interface offers nothing).
  if (address.empty()) {
    address = VideoFormat == zvvfMJPEG ? TZVIPCameraAPI::GetMJpegURL(&camera)
                                       : TZVIPCameraAPI::GetH264URL(&camera);
  }
  if (address.empty()) return;
  camera.DoOnVideoStart();
  if (StartsText(address, "rtsp://")) {
    StartReader(std::make_unique<TZVCamRTSPGetThread>(FHost, *FPipeline, address));
  } else {
    StartReader(std::make_unique<TZVCamHTTPGetThread>(FHost, *FPipeline, address));
  }
}

void TCameraSource::PlayFile(const std::string& fileName) {
  AssertMainThread();
  TZVCamera& camera = Camera();
  if (FAborting || HasReader() || camera.IsDesigning()) return;
  camera.DoOnVideoStart();
  camera.ResetAbort();
  FPipeline->Run();
  StartReader(std::make_unique<TZVMJPEGMedia>(FHost, *FPipeline, fileName));
}

void TCameraSource::StartReader(std::unique_ptr<TZVCamReader> reader) {
  FPipeline->Decode.IsStartVideo = false;
  Camera().CallBeginVideoStream();
  if (HasReader()) return;  // a handler has started one meanwhile
  FReaderPlaysFile = dynamic_cast<TZVMJPEGMedia*>(reader.get()) != nullptr;
  FReaders.Start(std::move(reader), [this](TZVCamReader& ended, int) { ReaderEnded(ended); });
}

void TCameraSource::ReaderEnded(const TZVCamReader& reader) {
  TZVCamera& camera = Camera();
  if (camera.IsDestroying()) return;
  if (reader.Terminated()) FPipeline->Clear();  // what it delivered while the abort was on its way
  camera.ResetAbort();
  const int status = reader.Result() ? kStatusSuccess : kStatusFailure;
  (FReaderPlaysFile ? camera.OnEndVideoFile : camera.OnEndVideoStream)(&camera, status);
  // When the handler has started again, the views must not take the new stream for ended.
  if (!HasReader()) camera.CallDoneVideoStream(status);
}

void TCameraSource::Abort() {
  FReaders.Abort();
  if (const auto device = FDevice) device->Stop();
}

void TCameraSource::WaitForStream() {
  AssertMainThread();
  // A web camera's thread serving a StopVideo.
  if (const auto device = FDevice; device && FStoppingDevice)
    WaitUntil([&] { return !FStoppingDevice || device->IsFinished(); });
  if (HasReader() && !FReaderPlaysFile) WaitForReader();
  // A file player ends on a thread of its own; the next play makes it anew.
  if (DeviceAs<TZVPlayer>()) DestroyDevice();
}

void TCameraSource::Stop() {
  FReaders.Abort();
  DestroyDevice();
  FReaders.Stop();
  FPipeline->WaitFinish();
  FPipeline->Decode.WaitFinish();
  FPipeline->Decode.Paint.WaitFinish();
}

bool TCameraSource::IsFFmpegUsable() const {
  return Camera().FFMpegProperty().UseFFMpeg() && Camera().IsSupportedFFMPEG();
}

}  // namespace vidpack
