#include <vidpack/camera/MZVDesktop.h>
#include <vidpack/imaging/MZVGraphicFuncs.h>
#include <vidpack/platform/DebugText.h>
#include <vidpack/platform/System.h>
#include <vidpack/platform/internal/Math.h>

namespace vidpack {
namespace {

constexpr int kUnchanged = 128;

// The source pixels that target pixel `at` covers; at least one.
std::pair<int, int> Covered(int at, int sourceSize, int targetSize) {
  const auto edge = [&](int64_t position) {
    return static_cast<int>(position * sourceSize / targetSize);
  };
  return {edge(at), std::max(edge(at + 1), edge(at) + 1)};
}

// Each target pixel is the mean of those it covers, so that small text stays readable.
void ScaleWithBoxFilter(const TZVMBitmap& source, TZVMBitmap& target) {
  std::vector<std::pair<int, int>> columns(target.Width());
  for (int x = 0; x < target.Width(); ++x) columns[x] = Covered(x, source.Width(), target.Width());
  for (int y = 0; y < target.Height(); ++y) {
    const auto [top, bottom] = Covered(y, source.Height(), target.Height());
    const uint32_t* firstRow = source.ScanLine(top).data();
    for (auto column = columns.begin(); uint32_t & out : target.ScanLine(y)) {
      const auto [left, right] = *column++;
      uint32_t red = 0, green = 0, blue = 0;
      for (int row = 0; row < bottom - top; ++row) {
        for (const uint32_t pixel :
             std::span(firstRow + row * source.Width() + left, right - left)) {
          red += pixel >> 16 & 0xFF;
          green += pixel >> 8 & 0xFF;
          blue += pixel & 0xFF;
        }
      }
      const uint32_t count = (bottom - top) * (right - left);
      out = 0xFF000000 | red / count << 16 | green / count << 8 | blue / count;
    }
  }
}

}  // namespace

TZVDesktop::TZVDesktop(IDeviceOwner& camera)
    : TZVCustomBase(camera), FSourceRect(FScreen.DesktopRect()) {
  SetBrightness(kUnchanged);
  SetContrast(kUnchanged);
}

void TZVDesktop::PlayVideoStream() {
  FindMainWindow();
  TZVCustomBase::PlayVideoStream();
}

int TZVDesktop::GetVideoDeviceCount() { return static_cast<int>(FScreen.Monitors().size()) + 1; }

std::string TZVDesktop::GetVideoDeviceList(int index) {
  const std::optional<TRect> rect = DeviceRect(index);
  if (!rect) return {};
  return (index == 0 ? "Desktop " : "Monitor " + std::to_string(index) + " ") +
         std::to_string(rect->Width()) + "x" + std::to_string(rect->Height());
}

void TZVDesktop::SetMode(TZVDesktopMode value) {
  FindMainWindow();
  FMode = value;
}

void TZVDesktop::SetWindowHandle(TWindowHandle value) {
  FindMainWindow();
  FWindowHandle = value;
}

TRect TZVDesktop::VideoRect() {
  if (FMode == zvdmRect) return SourceRect();
  std::optional<TRect> rect;
  if (FMode == zvdmWindow)
    rect = FScreen.WindowRect(FWindowHandle != 0 ? FWindowHandle : FMainWindow);
  if (!rect) rect = DeviceRect(GetVideoDeviceIndex());
  return rect ? *rect : FScreen.DesktopRect();
}

int TZVDesktop::GetDesktopVideoModeCount() {
  return static_cast<int>(FScreen.DisplayModes().size());
}

int TZVDesktop::GetDesktopVideoModeIndex() {
  const std::vector<TMonitor> monitors = FScreen.Monitors();
  if (monitors.empty()) return -1;
  const auto primary = std::ranges::max_element(monitors, {}, &TMonitor::IsPrimary);
  const std::vector<TDisplayMode> modes = FScreen.DisplayModes();
  const int depth = FScreen.BitsPerPixel();
  const auto found = std::ranges::find_if(modes, [&](const TDisplayMode& mode) {
    return mode.Size == primary->Bounds.Size() && mode.BitsPerPixel == depth;
  });
  return found == modes.end() ? -1 : static_cast<int>(found - modes.begin());
}

bool TZVDesktop::GetDesktopVideoMode(int index, TZVDesktopVideoMode& mode) {
  const std::vector<TDisplayMode> modes = FScreen.DisplayModes();
  if (index < 0 || index >= std::ssize(modes)) return false;
  mode = {modes[index].Size.Width, modes[index].Size.Height,
          static_cast<uint8_t>(modes[index].BitsPerPixel)};
  return true;
}

bool TZVDesktop::SetDesktopVideoMode(int index) {
  return index >= 0 && FScreen.SetDisplayMode(index);
}

void TZVDesktop::NextFrame() {
  if (!FScreen.IsConnected()) {
    const std::string display = GetEnvironmentVariable("DISPLAY");
    DebugText("camera", "desktop: no X server to grab from (DISPLAY " +
                            (display.empty() ? "is not set" : "is " + display) + ")");
    return EndWithFailure();
  }
  TZVMBitmap frame;
  if (!Capture(frame)) return;
  if (Brightness() != kUnchanged || Contrast() != kUnchanged)
    BrightnessContrast(frame, Brightness(), Contrast());
  Deliver(frame);
}

bool TZVDesktop::Capture(TZVMBitmap& frame) {
  const TRect rect = VideoRect();
  const int64_t width = int64_t{rect.Right} - rect.Left;
  const int64_t height = int64_t{rect.Bottom} - rect.Top;
  const auto zoomed = [zoom = ZoomPercent()](int64_t side) {
    return RoundHalfEven(static_cast<double>(side) / 100 * zoom);
  };
  const TSize size = {zoomed(width), zoomed(height)};
  if (size.Width < 1 || size.Height < 1 || !TZVMBitmap::IsValidSize(width, height) ||
      !TZVMBitmap::IsValidSize(size.Width, size.Height)) {
    return false;
  }
  if (!FScreen.Grab(rect, frame.Overwrite(rect.Width(), rect.Height()))) return false;
  if (size == rect.Size()) return true;
  const TZVMBitmap grabbed = frame;
  frame.Overwrite(size.Width, size.Height);
  ScaleWithBoxFilter(grabbed, frame);
  return true;
}

std::optional<TRect> TZVDesktop::DeviceRect(int index) {
  if (index == 0) return FScreen.DesktopRect();
  const std::vector<TMonitor> monitors = FScreen.Monitors();
  if (index < 0 || index > std::ssize(monitors)) return std::nullopt;
  return monitors[index - 1].Bounds;
}

void TZVDesktop::FindMainWindow() { FMainWindow = MainWindowHandle(); }

}  // namespace vidpack
