// What the camera plays and through what: the device of its DeviceType (a monitor, a web camera, a
// file player, the host's painter or a GStreamer player), or a reader of its own that feeds the
// frame pipeline, and the pipeline itself. At most one reader runs; it belongs to the source from
// its start to its end, which is told on the main thread. Main thread, except where a call says
// otherwise.
#pragma once

#include <vidpack/camera/internal/MZVCamThreads.h>
#include <vidpack/camera/internal/MZVGStreamerHost.h>
#include <vidpack/camera/internal/MZVThreads.h>
#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/foundation/MZVDeviceThread.h>

#include <atomic>
#include <memory>

namespace vidpack {

class IVideoDeviceChoice;

class TCameraSource final : public IGStreamerHost {
 public:
  // `aborting` is the camera's flag, which a change of source holds while the old one ends.
  TCameraSource(ICameraWorkerHost& host, std::atomic<bool>& aborting);

  // Any thread.
  std::atomic<TZVDeviceType> DeviceType = zvdtIPCamera;
  std::atomic<TZVVideoFormat> VideoFormat = zvvfMJPEG;

  // The pipeline lives as long as the source.
  TZVGetData& Pipeline() const { return *FPipeline; }

  // --- The device
  TZVCamera& Camera() const override { return FHost.Camera(); }
  // Stops what plays, makes the device anew, or only stores the choice while loading.
  void Change(TZVDeviceType deviceType, TZVVideoFormat videoFormat);
  void InitDevice(TZVDeviceType deviceType, TZVVideoFormat videoFormat) override;
  void DestroyDevice() override;
  void UpdateDeviceList();
  // Take a copy around a call that raises events, since a handler may change the device.
  std::shared_ptr<TZVDeviceThread> Device() const { return FDevice; }
  // Null unless the device is one of that kind.
  template <class TKind>
  TKind* DeviceAs() const {
    return dynamic_cast<TKind*>(FDevice.get());
  }
  IVideoDeviceChoice* DeviceChoice() const;
  TZVMGstreamer* GStreamerPlayer() const override;
  int VideoDeviceIndex() const { return FVideoDeviceIndex; }
  void SetVideoDeviceIndex(int value) { FVideoDeviceIndex = value; }

  // --- Playing
  void Play();
  void PlayFile(const std::string& fileName);
  // Sets the GStreamer player up from the camera's settings and, with `start`, plays.
  void SetGStreamer(bool start);
  bool IsFFmpegUsable() const;
  bool HasReader() const { return !FReaders.IsEmpty(); }
  bool ReaderPlaysFile() const { return FReaderPlaysFile; }
  bool IsPlaying() const { return HasReader() || (FDevice && FDevice->IsVideoPlaying()); }
  // A stream is read, or there is a device, which an abort would stop.
  bool HasWork() const { return (HasReader() && !FReaderPlaysFile) || FDevice; }
  // Asks the reader and the device to end.
  void Abort();
  // Inside one of the reader's events the reader is the caller, and is not waited for.
  void WaitForReader() const { FReaders.Join(); }
  void WaitForStream();
  // For the camera's end: the reader and the device go; the stages stay, so that a consumer that
  // is told of the camera's end may still ask it.
  void Stop();

 private:
  void CreateDevice();
  void CreateWebCam();
  void CreatePlayer();
  void CreateGStreamer();
  bool IsGStreamerUsable() const;
  void HookGStreamer(TZVMGstreamer& player);
  static void UnhookGStreamer(TZVMGstreamer& player);
  void PlayDevice();
  void StartHTTPOrRTSP();
  void StartReader(std::unique_ptr<TZVCamReader> reader);
  void ReaderEnded(const TZVCamReader& reader);

  ICameraWorkerHost& FHost;
  std::atomic<bool>& FAborting;
  const std::unique_ptr<TZVGetData> FPipeline;
  TOwnedWorkers<TZVCamReader> FReaders;  // at most one
  bool FReaderPlaysFile = false;
  std::shared_ptr<TZVDeviceThread> FDevice;
  std::atomic<bool> FStoppingDevice = false;  // the web camera serves a StopVideo
  int FVideoDeviceIndex = -1;
};

}  // namespace vidpack
