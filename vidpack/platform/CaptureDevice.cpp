#include <vidpack/platform/CaptureDevice.h>
#include <vidpack/platform/ThreadSafety.h>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace vidpack {
namespace {

constexpr int kBufferCount = 4;
constexpr int kMostNodes = 64;
// How long the capture thread waits before it looks at its stop flag again.
constexpr int kWaitStepMs = 1000;

TMutex gCallsMutex;
std::shared_ptr<TCaptureSystemCalls> gCalls VIDPACK_GUARDED_BY(gCallsMutex);

std::shared_ptr<TCaptureSystemCalls> CurrentCalls() {
  const TLockGuard lock(gCallsMutex);
  if (!gCalls) gCalls = std::make_shared<TCaptureSystemCalls>();
  return gCalls;
}

// Sizes offered for a device that takes any size within steps.
constexpr std::pair<int, int> kStandardSizes[] = {{160, 120}, {320, 240},  {640, 480},
                                                  {800, 600}, {1024, 768}, {1280, 720}};

struct TControlIds {
  uint32_t Value = 0;
  uint32_t Automatic = 0;  // 0: none
};

constexpr TControlIds kControls[] = {
    {V4L2_CID_PAN_ABSOLUTE, 0},
    {V4L2_CID_TILT_ABSOLUTE, 0},
    {0, 0},  // roll
    {V4L2_CID_ZOOM_ABSOLUTE, 0},
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO},
    {V4L2_CID_IRIS_ABSOLUTE, 0},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO},
    {V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS},
    {V4L2_CID_CONTRAST, 0},
    {V4L2_CID_HUE, V4L2_CID_HUE_AUTO},
    {V4L2_CID_SATURATION, 0},
    {V4L2_CID_SHARPNESS, 0},
    {V4L2_CID_GAMMA, 0},
    {V4L2_CID_COLOR_KILLER, 0},  // inverted: colour is enabled when the killer is off
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE},
    {V4L2_CID_BACKLIGHT_COMPENSATION, 0},
    {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN},
};

template <class TRecord>
TRecord Zeroed() {
  TRecord record;
  std::memset(&record, 0, sizeof record);
  return record;
}

TCaptureFormat FromKernel(const v4l2_format& format) {
  const v4l2_pix_format& pix = format.fmt.pix;
  return {pix.pixelformat, static_cast<int>(pix.width), static_cast<int>(pix.height),
          static_cast<int>(pix.bytesperline), pix.sizeimage};
}

// Bytes of one row without padding, for the formats whose rows can be repacked.
int PackedLineBytes(uint32_t pixelFormat, int width) {
  switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_RGB565:
    case V4L2_PIX_FMT_RGB555:
    case V4L2_PIX_FMT_XRGB555:
    case V4L2_PIX_FMT_ARGB555:
    case V4L2_PIX_FMT_ARGB444:
      return width * 2;
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
      return width * 3;
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_ABGR32:
    case V4L2_PIX_FMT_VUYA32:
      return width * 4;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_NV12:
      return width;  // the luma plane's rows; the chroma rows follow at half that
    default:
      return 0;
  }
}

bool IsPlanar420(uint32_t pixelFormat) {
  return pixelFormat == V4L2_PIX_FMT_YUV420 || pixelFormat == V4L2_PIX_FMT_YVU420 ||
         pixelFormat == V4L2_PIX_FMT_NV12;
}

// The bytes of a whole sample without row padding; 0 for formats of any length.
size_t PackedSize(const TCaptureFormat& format) {
  const size_t line = PackedLineBytes(format.PixelFormat, format.Width);
  const size_t rows = format.Height;
  if (IsPlanar420(format.PixelFormat)) return line * rows * 3 / 2;
  return line * rows;
}

}  // namespace

std::vector<std::string> TCaptureSystemCalls::DeviceNodes() {
  std::vector<std::string> nodes;
  for (int i = 0; i < kMostNodes; ++i) {
    std::string path = "/dev/video" + std::to_string(i);
    if (access(path.c_str(), F_OK) == 0) nodes.push_back(std::move(path));
  }
  return nodes;
}

std::string TCaptureSystemCalls::StableId(const std::string& path) {
  std::error_code error;
  const std::filesystem::path folder = "/dev/v4l/by-id";
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (std::filesystem::equivalent(entry.path(), path, error)) return entry.path().string();
  }
  return {};
}

int TCaptureSystemCalls::Open(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

int TCaptureSystemCalls::Close(int fd) { return ::close(fd); }

int TCaptureSystemCalls::Ioctl(int fd, unsigned long request, void* argument) {
  int result;
  do result = ::ioctl(fd, request, argument);
  while (result < 0 && errno == EINTR);
  return result;
}

void* TCaptureSystemCalls::Map(size_t length, int fd, int64_t offset) {
  void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
  return address == MAP_FAILED ? nullptr : address;
}

int TCaptureSystemCalls::Unmap(void* address, size_t length) { return ::munmap(address, length); }

int TCaptureSystemCalls::Wait(int fd, int wakeFd, int timeoutMs) {
  pollfd fds[] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  int result;
  do result = ::poll(fds, 2, timeoutMs);
  while (result < 0 && errno == EINTR);
  if (result <= 0) return result;
  if (fds[1].revents) return 2;
  if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return 4;
  return 1;
}

void SetCaptureSystemCalls(std::shared_ptr<TCaptureSystemCalls> calls) {
  const TLockGuard lock(gCallsMutex);
  gCalls = std::move(calls);
}

TCaptureDevice::TCaptureDevice() : FCalls(CurrentCalls()) {}

TCaptureDevice::~TCaptureDevice() { Close(); }

std::vector<TCaptureDeviceInfo> TCaptureDevice::List() {
  const auto calls = CurrentCalls();
  std::vector<TCaptureDeviceInfo> devices;
  for (const std::string& path : calls->DeviceNodes()) {
    const int fd = calls->Open(path);
    if (fd < 0) continue;
    auto capability = Zeroed<v4l2_capability>();
    if (calls->Ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
      const uint32_t caps = capability.capabilities & V4L2_CAP_DEVICE_CAPS
                                ? capability.device_caps
                                : capability.capabilities;
      if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING)) {
        const auto* card = reinterpret_cast<const char*>(capability.card);
        std::string id = calls->StableId(path);
        devices.push_back({std::string(card, strnlen(card, sizeof capability.card)),
                           id.empty() ? path : std::move(id), path});
      }
    }
    calls->Close(fd);
  }
  return devices;
}

int TCaptureDevice::Open(const std::string& id) {
  Close();
  FCalls = CurrentCalls();
  std::string path = id;
  for (const TCaptureDeviceInfo& device : List()) {
    if (device.Id == id || device.Path == id) path = device.Path;
  }
  FFd = FCalls->Open(path);
  if (FFd < 0) return errno ? errno : ENODEV;
  auto capability = Zeroed<v4l2_capability>();
  if (FCalls->Ioctl(FFd, VIDIOC_QUERYCAP, &capability) < 0) {
    const int error = errno;
    Close();
    return error ? error : ENODEV;
  }
  return 0;
}

void TCaptureDevice::Close() {
  Stop();
  if (FFd >= 0) FCalls->Close(FFd);
  FFd = -1;
}

std::vector<TCaptureMode> TCaptureDevice::Modes() {
  std::vector<TCaptureMode> modes;
  if (FFd < 0) return modes;
  const auto interval = [&](uint32_t pixelFormat, int width, int height) -> int64_t {
    auto frame = Zeroed<v4l2_frmivalenum>();
    frame.pixel_format = pixelFormat;
    frame.width = width;
    frame.height = height;
    if (FCalls->Ioctl(FFd, VIDIOC_ENUM_FRAMEINTERVALS, &frame) < 0) return 0;
    const v4l2_fract& fraction =
        frame.type == V4L2_FRMIVAL_TYPE_DISCRETE ? frame.discrete : frame.stepwise.min;
    if (fraction.denominator == 0) return 0;
    return int64_t(fraction.numerator) * 10'000'000 / fraction.denominator;
  };
  for (uint32_t formatIndex = 0;; ++formatIndex) {
    auto description = Zeroed<v4l2_fmtdesc>();
    description.index = formatIndex;
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (FCalls->Ioctl(FFd, VIDIOC_ENUM_FMT, &description) < 0) break;
    const uint32_t pixelFormat = description.pixelformat;
    for (uint32_t sizeIndex = 0;; ++sizeIndex) {
      auto size = Zeroed<v4l2_frmsizeenum>();
      size.index = sizeIndex;
      size.pixel_format = pixelFormat;
      if (FCalls->Ioctl(FFd, VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        const int width = size.discrete.width;
        const int height = size.discrete.height;
        modes.push_back({pixelFormat, width, height, interval(pixelFormat, width, height)});
        continue;
      }
      const v4l2_frmsize_stepwise& range = size.stepwise;
      for (const auto& [width, height] : kStandardSizes) {
        if (uint32_t(width) < range.min_width || uint32_t(width) > range.max_width ||
            uint32_t(height) < range.min_height || uint32_t(height) > range.max_height)
          continue;
        modes.push_back({pixelFormat, width, height, interval(pixelFormat, width, height)});
      }
      break;  // a stepwise answer is the only one
    }
  }
  return modes;
}

std::optional<TCaptureFormat> TCaptureDevice::Format() {
  if (FFd < 0) return std::nullopt;
  auto format = Zeroed<v4l2_format>();
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (FCalls->Ioctl(FFd, VIDIOC_G_FMT, &format) < 0) return std::nullopt;
  return FromKernel(format);
}

std::optional<TCaptureFormat> TCaptureDevice::SetFormat(uint32_t pixelFormat, int width,
                                                        int height) {
  if (FFd < 0) return std::nullopt;
  Stop();
  auto format = Zeroed<v4l2_format>();
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.pixelformat = pixelFormat;
  format.fmt.pix.width = width;
  format.fmt.pix.height = height;
  format.fmt.pix.field = V4L2_FIELD_ANY;
  if (FCalls->Ioctl(FFd, VIDIOC_S_FMT, &format) < 0) return std::nullopt;
  return Format();
}

bool TCaptureDevice::SetInterval(int64_t interval100ns) {
  if (FFd < 0 || interval100ns <= 0) return false;
  auto parameters = Zeroed<v4l2_streamparm>();
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  parameters.parm.capture.timeperframe = {static_cast<uint32_t>(interval100ns), 10'000'000};
  if (FCalls->Ioctl(FFd, VIDIOC_S_PARM, &parameters) == 0) return true;
  return errno == ENOTTY || errno == EINVAL;
}

int TCaptureDevice::Start(TSampleHandler onSample, TStopHandler onStopped) {
  if (FFd < 0) return ENODEV;
  Stop();
  const std::optional<TCaptureFormat> format = Format();
  if (!format) return errno ? errno : EIO;
  FFormat = *format;

  auto request = Zeroed<v4l2_requestbuffers>();
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (FCalls->Ioctl(FFd, VIDIOC_REQBUFS, &request) < 0) return errno ? errno : EIO;
  const auto fail = [&] {
    const int error = errno ? errno : EIO;
    ReleaseBuffers();
    return error;
  };
  for (uint32_t i = 0; i < request.count; ++i) {
    auto buffer = Zeroed<v4l2_buffer>();
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = i;
    if (FCalls->Ioctl(FFd, VIDIOC_QUERYBUF, &buffer) < 0) return fail();
    void* address = FCalls->Map(buffer.length, FFd, buffer.m.offset);
    if (!address) return fail();
    FBuffers.push_back({address, buffer.length});
    if (FCalls->Ioctl(FFd, VIDIOC_QBUF, &buffer) < 0) return fail();
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (FCalls->Ioctl(FFd, VIDIOC_STREAMON, &type) < 0) return fail();

  FWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  FOnSample = std::move(onSample);
  FOnStopped = std::move(onStopped);
  FStopping = false;
  FRunning = true;
  FThread = std::thread([this] { Capture(); });
  return 0;
}

bool TCaptureDevice::Stop() {
  FStopping = true;
  if (FWakeFd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(FWakeFd, &one, sizeof one);
  }
  if (FThread.joinable()) {
    if (FThread.get_id() == std::this_thread::get_id()) return true;  // it ends by itself
    FThread.join();
  }
  if (FWakeFd >= 0) ::close(FWakeFd);
  FWakeFd = -1;
  const bool stopped = ReleaseBuffers();
  FRunning = false;
  return stopped;
}

bool TCaptureDevice::ReleaseBuffers() {
  bool stopped = true;
  if (FFd >= 0 && !FBuffers.empty()) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    stopped = FCalls->Ioctl(FFd, VIDIOC_STREAMOFF, &type) == 0;
  }
  for (const TBuffer& buffer : FBuffers) FCalls->Unmap(buffer.Address, buffer.Length);
  FBuffers.clear();
  if (FFd >= 0) {
    auto request = Zeroed<v4l2_requestbuffers>();
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    FCalls->Ioctl(FFd, VIDIOC_REQBUFS, &request);
  }
  return stopped;
}

void TCaptureDevice::Capture() {
  int error = 0;
  while (!FStopping) {
    const int ready = FCalls->Wait(FFd, FWakeFd, kWaitStepMs);
    if (ready == 2 || FStopping) break;
    if (ready == 0) continue;
    if (ready < 0 || ready == 4) {
      error = ready < 0 ? errno : ENODEV;
      break;
    }
    if (!Dequeue()) {
      if (errno == EAGAIN) continue;
      error = errno ? errno : EIO;
      break;
    }
  }
  FRunning = false;
  if (error && !FStopping && FOnStopped) FOnStopped(error);
}

bool TCaptureDevice::Dequeue() {
  auto buffer = Zeroed<v4l2_buffer>();
  buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffer.memory = V4L2_MEMORY_MMAP;
  if (FCalls->Ioctl(FFd, VIDIOC_DQBUF, &buffer) < 0) return false;
  if (buffer.index < FBuffers.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
    const TBuffer& mapped = FBuffers[buffer.index];
    const size_t used = std::min<size_t>(buffer.bytesused, mapped.Length);
    const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(mapped.Address), used);
    const size_t packedSize = PackedSize(FFormat);
    const int lineBytes = PackedLineBytes(FFormat.PixelFormat, FFormat.Width);
    if (packedSize == 0) {
      if (FOnSample && used > 0) FOnSample(bytes, FFormat);
    } else if (FFormat.BytesPerLine <= lineBytes) {
      if (FOnSample && used >= packedSize) FOnSample(bytes.first(packedSize), FFormat);
    } else {
      // Rows with padding: repack them, planes and all, so that readers can take them as they are.
      const size_t stride = FFormat.BytesPerLine;
      const size_t height = FFormat.Height;
      // Planar chroma rows are half as long, and there are two planes of half the height.
      const bool chromaHalf = FFormat.PixelFormat != V4L2_PIX_FMT_NV12;
      const size_t rows = !IsPlanar420(FFormat.PixelFormat) ? height
                          : chromaHalf                      ? height * 2
                                                            : height * 3 / 2;
      FPacked.resize(packedSize);
      size_t to = 0;
      for (size_t row = 0; row < rows; ++row) {
        const bool half = row >= height && chromaHalf;
        const size_t from = half ? height * stride + (row - height) * (stride / 2) : row * stride;
        const size_t length = half ? lineBytes / 2 : lineBytes;
        if (from + length > used || to + length > FPacked.size()) break;
        std::memcpy(FPacked.data() + to, bytes.data() + from, length);
        to += length;
      }
      TCaptureFormat packed = FFormat;
      packed.BytesPerLine = lineBytes;
      packed.SizeImage = packedSize;
      if (FOnSample && to == packedSize) FOnSample(FPacked, packed);
    }
  }
  if (FCalls->Ioctl(FFd, VIDIOC_QBUF, &buffer) < 0) return false;
  return true;
}

std::optional<TCaptureControlRange> TCaptureDevice::ControlRange(TCaptureControl control) {
  if (FFd < 0 || control >= std::size(kControls) || !kControls[control].Value) return std::nullopt;
  auto query = Zeroed<v4l2_queryctrl>();
  query.id = kControls[control].Value;
  if (FCalls->Ioctl(FFd, VIDIOC_QUERYCTRL, &query) < 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED))
    return std::nullopt;
  TCaptureControlRange range{query.minimum, query.maximum, std::max(query.step, 1),
                             query.default_value, 2};
  if (control == ccColorEnable) range = {0, 1, 1, query.default_value ? 0 : 1, 2};
  if (kControls[control].Automatic) {
    auto automatic = Zeroed<v4l2_queryctrl>();
    automatic.id = kControls[control].Automatic;
    if (FCalls->Ioctl(FFd, VIDIOC_QUERYCTRL, &automatic) == 0 &&
        !(automatic.flags & V4L2_CTRL_FLAG_DISABLED))
      range.ControlMode = 3;
  }
  return range;
}

std::optional<int> TCaptureDevice::Control(TCaptureControl control) {
  if (FFd < 0 || control >= std::size(kControls) || !kControls[control].Value) return std::nullopt;
  v4l2_control value{kControls[control].Value, 0};
  if (FCalls->Ioctl(FFd, VIDIOC_G_CTRL, &value) < 0) return std::nullopt;
  return control == ccColorEnable ? !value.value : value.value;
}

bool TCaptureDevice::SetControl(TCaptureControl control, int value) {
  if (FFd < 0 || control >= std::size(kControls) || !kControls[control].Value) return false;
  if (control == ccColorEnable) value = !value;
  // A value is only taken in manual mode.
  if (kControls[control].Automatic && AutoControl(control).value_or(false))
    SetAutoControl(control, false);
  v4l2_control setting{kControls[control].Value, value};
  return FCalls->Ioctl(FFd, VIDIOC_S_CTRL, &setting) == 0;
}

std::optional<bool> TCaptureDevice::AutoControl(TCaptureControl control) {
  if (FFd < 0 || control >= std::size(kControls) || !kControls[control].Automatic)
    return std::nullopt;
  v4l2_control value{kControls[control].Automatic, 0};
  if (FCalls->Ioctl(FFd, VIDIOC_G_CTRL, &value) < 0) return std::nullopt;
  if (control == ccExposure) return value.value != V4L2_EXPOSURE_MANUAL;
  return value.value != 0;
}

bool TCaptureDevice::SetAutoControl(TCaptureControl control, bool automatic) {
  if (FFd < 0 || control >= std::size(kControls) || !kControls[control].Automatic) return false;
  v4l2_control setting{kControls[control].Automatic, automatic};
  if (control == ccExposure) {
    setting.value = automatic ? V4L2_EXPOSURE_APERTURE_PRIORITY : V4L2_EXPOSURE_MANUAL;
    if (FCalls->Ioctl(FFd, VIDIOC_S_CTRL, &setting) == 0) return true;
    if (!automatic) return false;
    setting.value = V4L2_EXPOSURE_AUTO;
  }
  return FCalls->Ioctl(FFd, VIDIOC_S_CTRL, &setting) == 0;
}

}  // namespace vidpack
