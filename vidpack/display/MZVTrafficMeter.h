// A diagnostic control that charts the bytes a sender sent, a receiver received and a camera read
// from its host. It becomes the single debug-data hook of each component linked to it; for each it
// shows one line of text (kilobytes a second and the total) over a chart of 2-second byte counts.
//
// The hooks may be raised on any thread; every report is counted, with its own size, on the main
// thread, where the texts and charts change. See docs/display.md.
#pragma once

#include <vidpack/foundation/MZVLocalize.h>
#include <vidpack/platform/Control.h>
#include <vidpack/platform/Export.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace vidpack {

class TCustomZVReceiver;
class TCustomZVSender;
class TZVCamera;

// The bus messages that carry the reports: camera, sender, receiver.
inline constexpr int WM_ZV_DATA_CAM = 1024;
inline constexpr int WM_ZV_DATA_SEND = 1025;
inline constexpr int WM_ZV_DATA_RECV = 1026;

// One chart and its text.
struct VIDPACK_EXPORT TZVTraficInfo {
  static constexpr int kIntervals = 1000;
  static constexpr int kIntervalMs = 2000;
  static constexpr int64_t kMinScale = 60000;

  std::array<int64_t, kIntervals> DataSize{};  // bytes of each interval, a ring
  int ChartSize = 0;                           // intervals in use
  int ChartIndex = 0;                          // the interval being filled
  int64_t MaxDataSize = kMinScale;             // the chart's scale, never shrinking
  int64_t BPS = 0;                             // kilobytes a second of the last whole interval
  int64_t UpdateTime = 0;                      // when the current interval began
  int64_t TotalSize = 0;
  TColor Color = clBlack;
  std::string Caption;
  std::string Text;  // the line shown
  bool Visible = false;
  TRect TextRect, ChartRect;
};

class VIDPACK_EXPORT TZVTrafficMeter : public TControl {
 public:
  explicit TZVTrafficMeter(TComponent* owner = nullptr);
  ~TZVTrafficMeter() override;

  TCustomZVSender* Sender() const { return FSender; }
  void SetSender(TCustomZVSender* value);
  TCustomZVReceiver* Receiver() const { return FReceiver; }
  void SetReceiver(TCustomZVReceiver* value);
  TZVCamera* Camera() const { return FCamera; }
  void SetCamera(TZVCamera* value);
  TZVMLanguage Language() const { return FLanguage; }
  void SetLanguage(TZVMLanguage value);

  int64_t SendBPS() const { return FSenderInfo.BPS; }
  int64_t RecvBPS() const { return FReceivedInfo.BPS; }
  int64_t CameraBPS() const { return FCameraInfo.BPS; }
  int64_t SendTotalSize() const { return FSenderInfo.TotalSize; }
  int64_t RecvTotalSize() const { return FReceivedInfo.TotalSize; }
  int64_t CameraTotalSize() const { return FCameraInfo.TotalSize; }
  const TZVTraficInfo& SenderInfo() const { return FSenderInfo; }
  const TZVTraficInfo& ReceivedInfo() const { return FReceivedInfo; }
  const TZVTraficInfo& CameraInfo() const { return FCameraInfo; }

  // Main thread: counts one report of `size` bytes into a chart.
  // True when it closed an interval.
  static bool ProcData(int64_t size, TZVTraficInfo& info, TZVMLanguage language);
  static void Clear(TZVTraficInfo& info);

 protected:
  void Paint() override;
  void Resize() override { ResizePaintbox(false); }
  void LooksChanged() override { ResizePaintbox(true); }
  void Notification(TComponent* component) override;

 private:
  // The reports that wait for the main thread, one list for each chart.
  struct TPending {
    std::mutex Mutex;
    std::vector<int64_t> Sizes;
  };

  void Report(TPending& pending, int message, int64_t size);
  void Drain(TPending& pending, TZVTraficInfo& info);
  void UpdateCaptions();
  void ResizePaintbox(bool updateFont);
  void PaintChart(TCanvas& canvas, const TZVTraficInfo& info);

  TZVMLanguage FLanguage = zvmlEnglish;
  TZVTraficInfo FSenderInfo, FReceivedInfo, FCameraInfo;
  TPending FSendPending, FRecvPending, FCamPending;
  int FPanelHeight = 3;
  TCustomZVReceiver* FReceiver = nullptr;
  TCustomZVSender* FSender = nullptr;
  TZVCamera* FCamera = nullptr;
};

}  // namespace vidpack
