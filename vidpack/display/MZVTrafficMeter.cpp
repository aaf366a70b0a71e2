/*
 * Counts bytes reported by up to three linked components and draws a text line and a chart for
 * each. A hook, on whatever thread it runs, only appends the size to its list and may post a
 * message; on the main thread Drain takes the list, feeds each size to ProcData and asks for a
 * repaint. Linking or unlinking a component clears its chart and lays out the control again, and
 * Paint uses the rectangles left by that layout.
 */
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVTrafficMeter.h>
#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/streaming/MZVCustomReceiver.h>

#include <vector>

namespace vidpack {
namespace {

// These colours hold red in the lowest byte and blue in the third.
constexpr TColor kSenderColor = 0x0000FF;    // red
constexpr TColor kReceiverColor = 0x008000;  // green
constexpr TColor kCameraColor = 0xFF0000;    // blue
constexpr int kGap = 3;
constexpr int64_t kKilobyte = 1024;
constexpr int64_t kMegabyte = 1048576;

}  // namespace

// Only the pending lists are shared between threads, each under its own mutex. The infos, the
// links and the layout belong to the main thread and have no lock.
struct TZVTrafficMeter::TCore {
  explicit TCore(TZVTrafficMeter& meter) : Meter(meter) {}

  // The reports that wait for the main thread, one list for each chart.
  struct TPending {
    TMutex Mutex;
    std::vector<int64_t> Sizes VIDPACK_GUARDED_BY(Mutex);
  };

  void Report(TPending& pending, int message, int64_t size);
  void Drain(TPending& pending, TZVTraficInfo& info);
  void UpdateCaptions();
  void ResizePaintbox(bool updateFont);
  void PaintChart(TCanvas& canvas, const TZVTraficInfo& info);

  TZVTrafficMeter& Meter;
  TZVMLanguage Language = zvmlEnglish;
  TZVTraficInfo SenderInfo, ReceivedInfo, CameraInfo;
  TPending SendPending, RecvPending, CamPending;
  // Where the text lines end and the first chart begins, set by ResizePaintbox.
  int PanelHeight = 3;
  TCustomZVReceiver* Receiver = nullptr;
  TCustomZVSender* Sender = nullptr;
  TZVCamera* Camera = nullptr;
};

TCustomZVSender* TZVTrafficMeter::Sender() const { return FCore->Sender; }
TCustomZVReceiver* TZVTrafficMeter::Receiver() const { return FCore->Receiver; }
TZVCamera* TZVTrafficMeter::Camera() const { return FCore->Camera; }
TZVMLanguage TZVTrafficMeter::Language() const { return FCore->Language; }
int64_t TZVTrafficMeter::SendBPS() const { return FCore->SenderInfo.BPS; }
int64_t TZVTrafficMeter::RecvBPS() const { return FCore->ReceivedInfo.BPS; }
int64_t TZVTrafficMeter::CameraBPS() const { return FCore->CameraInfo.BPS; }
int64_t TZVTrafficMeter::SendTotalSize() const { return FCore->SenderInfo.TotalSize; }
int64_t TZVTrafficMeter::RecvTotalSize() const { return FCore->ReceivedInfo.TotalSize; }
int64_t TZVTrafficMeter::CameraTotalSize() const { return FCore->CameraInfo.TotalSize; }
const TZVTraficInfo& TZVTrafficMeter::SenderInfo() const { return FCore->SenderInfo; }
const TZVTraficInfo& TZVTrafficMeter::ReceivedInfo() const { return FCore->ReceivedInfo; }
const TZVTraficInfo& TZVTrafficMeter::CameraInfo() const { return FCore->CameraInfo; }
void TZVTrafficMeter::Resize() { FCore->ResizePaintbox(false); }
void TZVTrafficMeter::LooksChanged() { FCore->ResizePaintbox(true); }

TZVTrafficMeter::TZVTrafficMeter(TComponent* owner)
    : TControl(owner), FCore(std::make_unique<TCore>(*this)) {
  SetColor(clBtnFace);
  for (auto [info, color] : {std::pair{&FCore->SenderInfo, kSenderColor},
                             std::pair{&FCore->ReceivedInfo, kReceiverColor},
                             std::pair{&FCore->CameraInfo, kCameraColor}}) {
    // Clear leaves Color and Caption alone, so they can be set in either order with it.
    Clear(*info);
    info->Color = color;
  }
  if (!IsDesigning()) {
    ZVMessages().RegisterMessageHandler2(this, WM_ZV_DATA_CAM, [this](TMessage&) {
      FCore->Drain(FCore->CamPending, FCore->CameraInfo);
    });
    ZVMessages().RegisterMessageHandler2(this, WM_ZV_DATA_SEND, [this](TMessage&) {
      FCore->Drain(FCore->SendPending, FCore->SenderInfo);
    });
    ZVMessages().RegisterMessageHandler2(this, WM_ZV_DATA_RECV, [this](TMessage&) {
      FCore->Drain(FCore->RecvPending, FCore->ReceivedInfo);
    });
  }
  FCore->UpdateCaptions();
  FCore->ResizePaintbox(true);
}

TZVTrafficMeter::~TZVTrafficMeter() {
  // Has to come first: the setters below call ResizePaintbox, which returns at once while the
  // control is being destroyed. They also take back the hooks, which capture this object, before
  // the message handlers go.
  BeginDestroy();
  SetSender(nullptr);
  SetReceiver(nullptr);
  SetCamera(nullptr);
  ZVMessages().UnRegister2(this);
}

void TZVTrafficMeter::SetSender(TCustomZVSender* value) {
  AssertMainThread();
  // Setting the same sender again keeps its chart and total; any real change starts both from
  // zero.
  if (value == FCore->Sender) return;
  if (TCustomZVSender* old = std::exchange(FCore->Sender, value)) {
    RemoveFreeNotification(old);
    old->SetDebugDataSend({});
  }
  if (value) {
    FreeNotification(value);
    // This may run off the main thread, so it does nothing but queue the size.
    value->SetDebugDataSend([this](TObject*, int64_t size, const std::string&) {
      FCore->Report(FCore->SendPending, WM_ZV_DATA_SEND, size);
    });
  }
  Clear(FCore->SenderInfo);
  FCore->ResizePaintbox(true);
}

void TZVTrafficMeter::SetReceiver(TCustomZVReceiver* value) {
  AssertMainThread();
  if (value == FCore->Receiver) return;
  if (TCustomZVReceiver* old = std::exchange(FCore->Receiver, value)) {
    RemoveFreeNotification(old);
    old->SetDebugDataRead({});
  }
  if (value) {
    FreeNotification(value);
    value->SetDebugDataRead([this](TObject*, int64_t size, const std::string&) {
      FCore->Report(FCore->RecvPending, WM_ZV_DATA_RECV, size);
    });
  }
  Clear(FCore->ReceivedInfo);
  FCore->ResizePaintbox(true);
}

void TZVTrafficMeter::SetCamera(TZVCamera* value) {
  AssertMainThread();
  if (value == FCore->Camera) return;
  if (TZVCamera* old = std::exchange(FCore->Camera, value)) {
    RemoveFreeNotification(old);
    old->SetDebugDataRead({});
  }
  if (value) {
    FreeNotification(value);
    value->SetDebugDataRead([this](TObject*, int64_t size, const std::string&) {
      FCore->Report(FCore->CamPending, WM_ZV_DATA_CAM, size);
    });
  }
  Clear(FCore->CameraInfo);
  FCore->ResizePaintbox(true);
}

void TZVTrafficMeter::Notification(TComponent* component) {
  TControl::Notification(component);
  // A linked component that is going away is unlinked through its setter, so its line and chart
  // disappear with it.
  if (FCore->Sender && component == FCore->Sender) SetSender(nullptr);
  if (FCore->Receiver && component == FCore->Receiver) SetReceiver(nullptr);
  if (FCore->Camera && component == FCore->Camera) SetCamera(nullptr);
}

void TZVTrafficMeter::SetLanguage(TZVMLanguage value) {
  // The exchange yields the former language, so equality means that nothing changed. A line
  // already shown takes the new words when ProcData next builds its Text.
  if (std::exchange(FCore->Language, value) == value) return;
  FCore->UpdateCaptions();
  FCore->ResizePaintbox(true);
}

void TZVTrafficMeter::TCore::UpdateCaptions() {
  SenderInfo.Caption = ZVMGetMessage(Language, zvmmSenderSent) + " ";
  ReceivedInfo.Caption = ZVMGetMessage(Language, zvmmReceiverReceived) + " ";
  CameraInfo.Caption = ZVMGetMessage(Language, zvmmCameraReceived) + " ";
}

// Any thread. Each report keeps its own size; one message fetches all that wait.
void TZVTrafficMeter::TCore::Report(TPending& pending, int message, int64_t size) {
  bool first = false;
  {
    const TLockGuard lock(pending.Mutex);
    // Only the report that finds the list empty posts a message; later ones are fetched by the
    // message already on its way. Three reports before a drain make one message and three sizes.
    first = pending.Sizes.empty();
    pending.Sizes.push_back(size);
  }
  // Posted after the lock is released, so the bus is never called with the mutex held.
  if (first) ZVMessages().PostMessage2(&Meter, message);
}

void TZVTrafficMeter::TCore::Drain(TPending& pending, TZVTraficInfo& info) {
  std::vector<int64_t> sizes;
  {
    const TLockGuard lock(pending.Mutex);
    // The swap keeps the lock short and leaves the list empty, which makes the next report post
    // again.
    sizes.swap(pending.Sizes);
  }
  bool closed = false;
  for (const int64_t size : sizes) closed |= ProcData(size, info, Language);
  if (closed || !sizes.empty()) Meter.Invalidate();
}

void TZVTrafficMeter::Clear(TZVTraficInfo& info) {
  info.DataSize.fill(0);
  info.ChartSize = 0;
  info.ChartIndex = 0;
  // Never 0, because PaintChart divides by it; the floor also keeps light traffic low in the
  // chart.
  info.MaxDataSize = TZVTraficInfo::kMinScale;
  info.BPS = 0;
  info.TotalSize = 0;
  // Zero marks a chart without reports, so the next one opens an interval whatever the clock says.
  info.UpdateTime = 0;
  info.Text.clear();
}

bool TZVTrafficMeter::ProcData(int64_t size, TZVTraficInfo& info, TZVMLanguage language) {
  const int64_t now = ZVMGetTickCount();
  bool closed = false;
  // One interval closes for each report, however long the pause was.
  if (info.UpdateTime == 0 || now - info.UpdateTime >= TZVTraficInfo::kIntervalMs) {
    // Bytes of a 2-second interval over 2 * 1024 give kilobytes a second: 409600 bytes show as
    // 200. A longer pause doesn't change the divisor.
    info.BPS = info.DataSize[info.ChartIndex] / 2048;
    if (info.ChartSize < TZVTraficInfo::kIntervals) ++info.ChartSize;
    // The ring grows before it wraps. The first report makes the size 1 and the index goes 0, 1,
    // back to 0; the next interval makes the size 2 and uses slot 1. At 1000 slots the size stays,
    // and slot 999 is followed by slot 0, the oldest, which is emptied for reuse.
    if (++info.ChartIndex == info.ChartSize) info.ChartIndex = 0;
    info.DataSize[info.ChartIndex] = 0;
    info.UpdateTime = now;
    closed = true;
  }
  int64_t& count = info.DataSize[info.ChartIndex];
  count += size;
  info.MaxDataSize = std::max(info.MaxDataSize, count);
  info.TotalSize += size;
  // Whole units, rounded down: exactly 1048576 bytes still read 1024 Kb, and 1572864 read 1 Mb.
  const bool inMegabytes = info.TotalSize > kMegabyte;
  info.Text = info.Caption + std::to_string(info.BPS) + " Kb/sec, " +
              ZVMGetMessage(language, zvmmTotal) + ": " +
              std::to_string(info.TotalSize / (inMegabytes ? kMegabyte : kKilobyte)) +
              (inMegabytes ? " Mb" : " Kb");
  return closed;
}

// Puts the text lines of the linked components at the top and shares the height below among their
// charts. It must run after each change of link, size or font, since Paint measures nothing
// itself.
void TZVTrafficMeter::TCore::ResizePaintbox(bool /*updateFont*/) {
  if (Meter.IsDestroying()) return;
  SenderInfo.Visible = Sender != nullptr;
  ReceivedInfo.Visible = Receiver != nullptr;
  CameraInfo.Visible = Camera != nullptr;
  const std::array infos = {&SenderInfo, &ReceivedInfo, &CameraInfo};
  const int lineHeight = Meter.Canvas().TextExtent("Kb").Height;
  int top = kGap;
  std::vector<TZVTraficInfo*> shown;
  for (TZVTraficInfo* info : infos) {
    if (!info->Visible) {
      info->TextRect = info->ChartRect = Bounds(1, 1, 1, 1);
      continue;
    }
    info->TextRect = Bounds(5, top, Meter.Width() - 5, lineHeight);
    top += lineHeight + kGap;
    shown.push_back(info);
  }
  PanelHeight = top;
  const int rest = Meter.Height() - PanelHeight;
  int chartTop = PanelHeight;
  for (size_t n = 0; n < shown.size(); ++n) {
    const bool last = n + 1 == shown.size();
    const int share = shown.size() == 3 ? rest / 3 : rest / 2;
    // The last chart takes what the division leaves. With height 301 and lines of 13 pixels, three
    // lines end at 51; the charts get 83, 83 and 84. A single chart takes everything.
    const int height = last ? Meter.Height() - chartTop : share;
    shown[n]->ChartRect = Bounds(0, chartTop, Meter.Width(), std::max(height, 0));
    chartTop += height;
  }
  Meter.Invalidate();
}

void TZVTrafficMeter::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Brush = {MZVGetSysColor(Color()), bsSolid};
  canvas.FillRect(ClientRect());
  for (const TZVTraficInfo* info : {&FCore->SenderInfo, &FCore->ReceivedInfo, &FCore->CameraInfo}) {
    if (!info->Visible) continue;
    canvas.Font = Font();
    canvas.Font.Color = info->Color;
    // Set again for each line, because PaintChart leaves a solid black brush that would fill the
    // text's background.
    canvas.Brush.Style = bsClear;
    canvas.TextRect(info->TextRect, info->Text, false);
    FCore->PaintChart(canvas, *info);
  }
}

// The newest interval is the rightmost column, one column for each 2 seconds.
void TZVTrafficMeter::TCore::PaintChart(TCanvas& canvas, const TZVTraficInfo& info) {
  const TRect& r = info.ChartRect;
  canvas.Brush = {clBlack, bsSolid};
  canvas.FillRect(r);
  canvas.Pen = {clWhite, 2, psSolid};
  canvas.MoveTo(r.Left, r.Bottom - 3);
  canvas.LineTo(r.Right, r.Bottom - 3);
  canvas.Pen = {info.Color, 1, psSolid};
  // The 6 pixels keep the columns clear of the white base line. With a height of 106 and a scale
  // of 60000, a count of 30000 gives 30000 * 100 / 60000 = 50 pixels; the product is formed in 64
  // bits.
  const int64_t hc = r.Height() - 6;
  int i = info.ChartIndex;
  // Walks back in time from the interval being filled until the intervals or the pixels run out,
  // so a narrow control shows only the newest ones.
  for (int x = r.Width() - 1, n = 0; n < info.ChartSize && x >= 0; ++n, --x) {
    if (const int64_t count = info.DataSize[i]; count != 0) {
      const int y = r.Bottom - 4 - static_cast<int>(count * hc / info.MaxDataSize);
      canvas.MoveTo(r.Left + x, y);
      canvas.LineTo(r.Left + x, r.Bottom - 4);
    }
    // The step below 0 matters once the ring is full: the interval before slot 0 is then in the
    // last slot.
    if (--i < 0) i = info.ChartSize - 1;
  }
}

}  // namespace vidpack
