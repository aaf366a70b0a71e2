#include <vidpack/camera/MZVCamera.h>
#include <vidpack/display/MZVTrafficMeter.h>
#include <vidpack/foundation/MZVMediaSource.h>
#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/streaming/MZVCustomReceiver.h>

namespace vidpack {
namespace {

constexpr TColor kSenderColor = 0x0000FF;    // red
constexpr TColor kReceiverColor = 0x008000;  // green
constexpr TColor kCameraColor = 0xFF0000;    // blue
constexpr int kGap = 3;
constexpr int64_t kKilobyte = 1024;
constexpr int64_t kMegabyte = 1048576;

}  // namespace

TZVTrafficMeter::TZVTrafficMeter(TComponent* owner) : TControl(owner) {
  SetColor(clBtnFace);
  for (auto [info, color] :
       {std::pair{&FSenderInfo, kSenderColor}, std::pair{&FReceivedInfo, kReceiverColor},
        std::pair{&FCameraInfo, kCameraColor}}) {
    Clear(*info);
    info->Color = color;
  }
  if (!IsDesigning()) {
    ZVMessages().RegisterObjectHandler(this, WM_ZV_DATA_CAM,
                                       [this](TMessage&) { Drain(FCamPending, FCameraInfo); });
    ZVMessages().RegisterObjectHandler(this, WM_ZV_DATA_SEND,
                                       [this](TMessage&) { Drain(FSendPending, FSenderInfo); });
    ZVMessages().RegisterObjectHandler(this, WM_ZV_DATA_RECV,
                                       [this](TMessage&) { Drain(FRecvPending, FReceivedInfo); });
  }
  UpdateCaptions();
  ResizePaintbox(true);
}

TZVTrafficMeter::~TZVTrafficMeter() {
  BeginDestroy();
  SetSender(nullptr);
  SetReceiver(nullptr);
  SetCamera(nullptr);
  ZVMessages().UnRegisterObject(this);
}

void TZVTrafficMeter::SetSender(TCustomZVSender* value) {
  if (value == FSender) return;
  if (TCustomZVSender* old = std::exchange(FSender, value)) {
    RemoveFreeNotification(old);
    old->SetDebugDataSend({});
  }
  if (value) {
    FreeNotification(value);
    value->SetDebugDataSend([this](TObject*, int64_t size, const std::string&) {
      Report(FSendPending, WM_ZV_DATA_SEND, size);
    });
  }
  Clear(FSenderInfo);
  ResizePaintbox(true);
}

void TZVTrafficMeter::SetReceiver(TCustomZVReceiver* value) {
  if (value == FReceiver) return;
  if (TCustomZVReceiver* old = std::exchange(FReceiver, value)) {
    RemoveFreeNotification(old);
    old->SetDebugDataRead({});
  }
  if (value) {
    FreeNotification(value);
    value->SetDebugDataRead([this](TObject*, int64_t size, const std::string&) {
      Report(FRecvPending, WM_ZV_DATA_RECV, size);
    });
  }
  Clear(FReceivedInfo);
  ResizePaintbox(true);
}

void TZVTrafficMeter::SetCamera(TZVCamera* value) {
  if (value == FCamera) return;
  if (TZVCamera* old = std::exchange(FCamera, value)) {
    RemoveFreeNotification(old);
    old->SetDebugDataRead({});
  }
  if (value) {
    FreeNotification(value);
    value->SetDebugDataRead([this](TObject*, int64_t size, const std::string&) {
      Report(FCamPending, WM_ZV_DATA_CAM, size);
    });
  }
  Clear(FCameraInfo);
  ResizePaintbox(true);
}

void TZVTrafficMeter::Notification(TComponent* component) {
  TControl::Notification(component);
  if (FSender && component == FSender) SetSender(nullptr);
  if (FReceiver && component == FReceiver) SetReceiver(nullptr);
  if (FCamera && component == FCamera) SetCamera(nullptr);
}

void TZVTrafficMeter::SetLanguage(TZVMLanguage value) {
  if (std::exchange(FLanguage, value) == value) return;
  UpdateCaptions();
  ResizePaintbox(true);
}

void TZVTrafficMeter::UpdateCaptions() {
  FSenderInfo.Caption = ZVMGetMessage(FLanguage, zvmmSenderSent) + " ";
  FReceivedInfo.Caption = ZVMGetMessage(FLanguage, zvmmReceiverReceived) + " ";
  FCameraInfo.Caption = ZVMGetMessage(FLanguage, zvmmCameraReceived) + " ";
}

// Any thread. Each report keeps its own size; one message fetches all that wait.
void TZVTrafficMeter::Report(TPending& pending, int message, int64_t size) {
  bool first = false;
  {
    const std::scoped_lock lock(pending.Mutex);
    first = pending.Sizes.empty();
    pending.Sizes.push_back(size);
  }
  if (first) ZVMessages().PostObjectMessage(this, message);
}

void TZVTrafficMeter::Drain(TPending& pending, TZVTraficInfo& info) {
  std::vector<int64_t> sizes;
  {
    const std::scoped_lock lock(pending.Mutex);
    sizes.swap(pending.Sizes);
  }
  bool closed = false;
  for (const int64_t size : sizes) closed |= ProcData(size, info, FLanguage);
  if (closed || !sizes.empty()) Invalidate();
}

void TZVTrafficMeter::Clear(TZVTraficInfo& info) {
  info.DataSize.fill(0);
  info.ChartSize = 0;
  info.ChartIndex = 0;
  info.MaxDataSize = TZVTraficInfo::kMinScale;
  info.BPS = 0;
  info.TotalSize = 0;
  info.UpdateTime = 0;
  info.Text.clear();
}

bool TZVTrafficMeter::ProcData(int64_t size, TZVTraficInfo& info, TZVMLanguage language) {
  const int64_t now = ZVMGetTickCount();
  bool closed = false;
  // One interval closes for each report, however long the pause was.
  if (info.UpdateTime == 0 || now - info.UpdateTime >= TZVTraficInfo::kIntervalMs) {
    info.BPS = info.DataSize[info.ChartIndex] / 2048;
    if (info.ChartSize < TZVTraficInfo::kIntervals) ++info.ChartSize;
    if (++info.ChartIndex == info.ChartSize) info.ChartIndex = 0;
    info.DataSize[info.ChartIndex] = 0;
    info.UpdateTime = now;
    closed = true;
  }
  int64_t& count = info.DataSize[info.ChartIndex];
  count += size;
  info.MaxDataSize = std::max(info.MaxDataSize, count);
  info.TotalSize += size;
  const bool inMegabytes = info.TotalSize > kMegabyte;
  info.Text = info.Caption + std::to_string(info.BPS) + " Kb/sec, " +
              ZVMGetMessage(language, zvmmTotal) + ": " +
              std::to_string(info.TotalSize / (inMegabytes ? kMegabyte : kKilobyte)) +
              (inMegabytes ? " Mb" : " Kb");
  return closed;
}

void TZVTrafficMeter::ResizePaintbox(bool /*updateFont*/) {
  if (IsDestroying()) return;
  FSenderInfo.Visible = FSender != nullptr;
  FReceivedInfo.Visible = FReceiver != nullptr;
  FCameraInfo.Visible = FCamera != nullptr;
  const std::array infos = {&FSenderInfo, &FReceivedInfo, &FCameraInfo};
  const int lineHeight = Canvas().TextExtent("Kb").Height;
  int top = kGap;
  std::vector<TZVTraficInfo*> shown;
  for (TZVTraficInfo* info : infos) {
    if (!info->Visible) {
      info->TextRect = info->ChartRect = Bounds(1, 1, 1, 1);
      continue;
    }
    info->TextRect = Bounds(5, top, Width() - 5, lineHeight);
    top += lineHeight + kGap;
    shown.push_back(info);
  }
  FPanelHeight = top;
  const int rest = Height() - FPanelHeight;
  int chartTop = FPanelHeight;
  for (size_t n = 0; n < shown.size(); ++n) {
    const bool last = n + 1 == shown.size();
    const int share = shown.size() == 3 ? rest / 3 : rest / 2;
    const int height = last ? Height() - chartTop : share;
    shown[n]->ChartRect = Bounds(0, chartTop, Width(), std::max(height, 0));
    chartTop += height;
  }
  Invalidate();
}

void TZVTrafficMeter::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Brush = {MZVGetSysColor(Color()), bsSolid};
  canvas.FillRect(ClientRect());
  for (const TZVTraficInfo* info : {&FSenderInfo, &FReceivedInfo, &FCameraInfo}) {
    if (!info->Visible) continue;
    canvas.Font = Font();
    canvas.Font.Color = info->Color;
    canvas.Brush.Style = bsClear;
    canvas.TextRect(info->TextRect, info->Text, false);
    PaintChart(canvas, *info);
  }
}

// The newest interval is the rightmost column, one column for each 2 seconds.
void TZVTrafficMeter::PaintChart(TCanvas& canvas, const TZVTraficInfo& info) {
  const TRect& r = info.ChartRect;
  canvas.Brush = {clBlack, bsSolid};
  canvas.FillRect(r);
  canvas.Pen = {clWhite, 2, psSolid};
  canvas.MoveTo(r.Left, r.Bottom - 3);
  canvas.LineTo(r.Right, r.Bottom - 3);
  canvas.Pen = {info.Color, 1, psSolid};
  const int64_t hc = r.Height() - 6;
  int i = info.ChartIndex;
  for (int x = r.Width() - 1, n = 0; n < info.ChartSize && x >= 0; ++n, --x) {
    if (const int64_t count = info.DataSize[i]; count != 0) {
      const int y = r.Bottom - 4 - static_cast<int>(count * hc / info.MaxDataSize);
      canvas.MoveTo(r.Left + x, y);
      canvas.LineTo(r.Left + x, r.Bottom - 4);
    }
    if (--i < 0) i = info.ChartSize - 1;
  }
}

}  // namespace vidpack
