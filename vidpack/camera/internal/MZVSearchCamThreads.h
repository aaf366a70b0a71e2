// The threads that find out which camera answers at an address, and that read a found camera's
// settings. The camera starts them; see docs/camera-control.md.
#pragma once

#include <vidpack/platform/Export.h>

#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/foundation/MZVType.h>

#include <vidpack/platform/ThreadSafety.h>

#include <functional>

namespace vidpack {

class TZVCamera;

// The most probes of all cameras that ask at once; a search that would start another waits for
// one of them to end. Each probe is given up once the camera's CameraSearchTimeOut has passed.
inline constexpr int kMostProbesAtOnce = 64;

class VIDPACK_INTERNAL TZVBaseCamThread : public TZVBaseThread {
 public:
  explicit TZVBaseCamThread(TZVCamera& owner) : FOwner(owner) {}
  ~TZVBaseCamThread() override {
    StopAndWait();
    EndTurn();
  }
  // A searching thread, before it starts this probe: waits for a turn among the process's
  // probes. False when `stopped` says to give up first.
  bool ReserveTurn(const std::function<bool()>& stopped);
  void EndTurn();

  // Main thread, after the end.
  bool Result() const { return FTResult; }
  // After a successful end: what a probe learnt goes into the camera.
  virtual void StoreFindings() const {}
  void Abort() override;

 protected:
  bool IsAborted() const { return FTAbort || Terminated(); }

  // Held by a probe's Execute: its deadline runs, and its turn ends with it.
  class TProbeScope {
   public:
    explicit TProbeScope(TZVBaseCamThread& probe);
    ~TProbeScope();
    TProbeScope(const TProbeScope&) = delete;
    TProbeScope& operator=(const TProbeScope&) = delete;

   private:
    TZVBaseCamThread& FProbe;
  };

  TZVCamera& FOwner;
  std::atomic<bool> FHasTurn = false;
  std::atomic<bool> FTAbort = false;
  std::atomic<bool> FTResult = false;
};

// Reads every group of a found camera into the camera and its model.
class VIDPACK_INTERNAL TPrepareThread : public TZVBaseCamThread {
 public:
  TPrepareThread(TZVCamera& owner, TZVCameraTypes types, TZVProtocolVersion version)
      : TZVBaseCamThread(owner), FIPCameraTypes(types), FProtocolVersion(version) {}

 protected:
  void Execute() override;

 private:
  void PrepareOther(bool panasonic);
  void PrepareAxis();
  // Not used, with no user or password.
  void ClearADSL();

  const TZVCameraTypes FIPCameraTypes;
  const TZVProtocolVersion FProtocolVersion;
};

// Asks whether a Foscam camera of either generation answers, and what the login may do there.
class VIDPACK_INTERNAL TIsFoscamThread : public TZVBaseCamThread {
 public:
  TIsFoscamThread(TZVCamera& owner, std::string ip, uint16_t port)
      : TZVBaseCamThread(owner), FIP(std::move(ip)), FPort(port) {}
  TZVProtocolVersion GetProtocolVersion() const { return FProtocolVersion; }
  TZVUserAccess Access() const { return FAccess; }
  void StoreFindings() const override;

 protected:
  void Execute() override;

 private:
  // The answer, in lower case; the port is always written, so that no default stands in.
  std::string Ask(const std::string& pathAndQuery);
  bool ProbeFirstGeneration();
  bool ProbeSecondGeneration();

  const std::string FIP;
  const uint16_t FPort;
  std::atomic<TZVProtocolVersion> FProtocolVersion = zvpvVer1;
  std::atomic<TZVUserAccess> FAccess = uaNone;
};

// Asks whether a Panasonic, D-Link or Axis camera answers, and what the login may do there.
class VIDPACK_INTERNAL TIsMakerThread : public TZVBaseCamThread {
 public:
  TIsMakerThread(TZVCamera& owner, TZVCameraType maker, std::string ip, uint16_t port)
      : TZVBaseCamThread(owner), Maker(maker), FIP(std::move(ip)), FPort(port) {}
  const TZVCameraType Maker;
  TZVUserAccess Access() const { return FAccess; }
  int DLinkModelIndex() const { return FDLinkModelIndex; }
  void StoreFindings() const override;

 protected:
  void Execute() override;

 private:
  std::string Ask(std::string_view path, const std::string& params = "");
  bool ProbePanasonic();
  bool ProbeDLink();
  bool ProbeAxis();

  const std::string FIP;
  const uint16_t FPort;
  std::atomic<TZVUserAccess> FAccess = uaNone;
  std::atomic<int> FDLinkModelIndex = 0;
};

// Tries one stream address template.
class VIDPACK_INTERNAL TIsCamDeviceThread : public TZVBaseCamThread {
 public:
  TIsCamDeviceThread(TZVCamera& owner, const TZVCamFormat& row, TWaitEvent& ended)
      : TZVBaseCamThread(owner), Row(row), FEnded(ended) {}
  const TZVCamFormat& Row;
  std::string URL;
  std::atomic<bool> Done = false;

 protected:
  void Execute() override;

 private:
  TWaitEvent& FEnded;
};

// Tries the model table's rows for some makers, a few at once, and gives the first that plays.
class VIDPACK_INTERNAL TIsCamDevicesThread : public TZVBaseCamThread {
 public:
  // No makers stands for all, and for every row. `alongside` is how many of the camera's probes
  // run meanwhile, one request each: the rows leave them their share of the host's connections.
  TIsCamDevicesThread(TZVCamera& owner, TZVCameraTypes types, TZVVideoFormat format,
                      int alongside = 0)
      : TZVBaseCamThread(owner),
        CameraTypes(types.IsEmpty() ? TZVCameraTypes::Range(zvctFoscam, zvctUnknown) : types),
        VideoFormat(format),
        Alongside(alongside) {}
  const TZVCameraTypes CameraTypes;
  const TZVVideoFormat VideoFormat;
  const int Alongside;
  // Main thread, after the end.
  std::string URL;
  std::string Models;
  TZVCameraTypes Devices;
  void Abort() override;

 protected:
  void Execute() override;

 private:
  void Take(const TIsCamDeviceThread& probe);
  TWaitEvent FEnded;
  TMutex FSlotsMutex;
  std::vector<TIsCamDeviceThread*> FRunning VIDPACK_GUARDED_BY(FSlotsMutex);
};

class VIDPACK_INTERNAL TSearchCameraThread : public TZVBaseCamThread {
 public:
  TSearchCameraThread(TZVCamera& owner, TZVCameraTypes types, TZVVideoFormat format)
      : TZVBaseCamThread(owner), CameraTypes(types), VideoFormat(format) {}
  const TZVCameraTypes CameraTypes;
  const TZVVideoFormat VideoFormat;
  void Abort() override;

 protected:
  void Execute() override;

 private:
  TZVCameraTypes SearchCameraToIP(const std::string& ip, uint16_t port);

  TMutex FMutex;
  // The probe that runs now, and those that run at once without waiting; for Abort.
  TZVBaseCamThread* FRunning VIDPACK_GUARDED_BY(FMutex) = nullptr;
  std::vector<TZVBaseCamThread*> FProbes VIDPACK_GUARDED_BY(FMutex);
};

}  // namespace vidpack
