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
#include <memory>
#include <string>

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

  TCustomZVSender* Sender() const;
  void SetSender(TCustomZVSender* value);
  TCustomZVReceiver* Receiver() const;
  void SetReceiver(TCustomZVReceiver* value);
  TZVCamera* Camera() const;
  void SetCamera(TZVCamera* value);
  TZVMLanguage Language() const;
  void SetLanguage(TZVMLanguage value);

  int64_t SendBPS() const;
  int64_t RecvBPS() const;
  int64_t CameraBPS() const;
  int64_t SendTotalSize() const;
  int64_t RecvTotalSize() const;
  int64_t CameraTotalSize() const;
  const TZVTraficInfo& SenderInfo() const;
  const TZVTraficInfo& ReceivedInfo() const;
  const TZVTraficInfo& CameraInfo() const;

  // Main thread: counts one report of `size` bytes into a chart.
  // True when it closed an interval.
  static bool ProcData(int64_t size, TZVTraficInfo& info, TZVMLanguage language);
  static void Clear(TZVTraficInfo& info);

 protected:
  void Paint() override;
  void Resize() override;
  void LooksChanged() override;
  void Notification(TComponent* component) override;

 private:
  // The charts, the reports that wait for the main thread and the linked components.
  struct TCore;
  const std::unique_ptr<TCore> FCore;
};

}  // namespace vidpack
