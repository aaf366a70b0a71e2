#include "tests/devices/FakeCamera.h"

#include <linux/videodev2.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

namespace vidpack::test {
namespace {

constexpr int kFd = 42;

// Full-range YUV of pure red and pure blue.
constexpr uint8_t kRedYUV[] = {76, 85, 255};
constexpr uint8_t kBlueYUV[] = {29, 255, 107};

int BytesPerPixel(uint32_t format) {
  switch (format) {
    case FourCC("BGR3"):
      return 3;
    case FourCC("XR24"):
    case FourCC("BGR4"):
    case FourCC("VUYA"):
      return 4;
    case FourCC("YU12"):
    case FourCC("NV12"):
    case FourCC("YV12"):
      return 1;
    default:
      return 2;
  }
}

bool IsPlanar(uint32_t format) {
  return format == FourCC("YU12") || format == FourCC("NV12") || format == FourCC("YV12");
}

}  // namespace

std::shared_ptr<TFakeCamera> TFakeCamera::Install(std::vector<TFakeFormat> formats) {
  auto camera = std::make_shared<TFakeCamera>();
  camera->Formats = std::move(formats);
  camera->PixelFormat = camera->Formats.at(0).PixelFormat;
  camera->Width = camera->Formats[0].Sizes.at(0).Width;
  camera->Height = camera->Formats[0].Sizes[0].Height;
  SetCaptureSystemCalls(camera);
  return camera;
}

TFakeCamera::~TFakeCamera() = default;

int TFakeCamera::Fail(int error) {
  errno = error;
  return -1;
}

int TFakeCamera::BytesPerLine() const {
  if (PixelFormat == FourCC("MJPG")) return 0;
  return Width * BytesPerPixel(PixelFormat) + Padding;
}

uint32_t TFakeCamera::SizeImage() const {
  if (PixelFormat == FourCC("MJPG")) return Width * Height * 3;
  const uint32_t luma = BytesPerLine() * Height;
  return IsPlanar(PixelFormat) ? luma * 3 / 2 : luma;
}

int TFakeCamera::Open(const std::string& path) {
  const std::lock_guard lock(Mutex);
  if (Unplugged || path != "/dev/video0") return Fail(ENOENT);
  return kFd;
}

std::vector<uint8_t> TFakeCamera::Picture() {
  if (PixelFormat == FourCC("MJPG")) {
    std::vector<uint8_t> bytes(Jpeg.begin(), Jpeg.end());
    bytes.resize(bytes.size() + Padding);
    return bytes;
  }
  std::vector<uint8_t> bytes(SizeImage(), 0xEE);  // padding shows up as grey if it is read
  const int stride = BytesPerLine();
  for (int y = 0; y < Height; ++y) {
    const bool top = y < Height / 2;
    const uint8_t* yuv = top ? kRedYUV : kBlueYUV;
    uint8_t* row = bytes.data() + y * stride;
    for (int x = 0; x < Width; ++x) {
      switch (PixelFormat) {
        case FourCC("YUYV"): {
          row[2 * x] = yuv[0];
          row[2 * x + 1] = x % 2 ? yuv[2] : yuv[1];
          break;
        }
        case FourCC("BGR3"):
          row[3 * x] = top ? 0 : 255;
          row[3 * x + 1] = 0;
          row[3 * x + 2] = top ? 255 : 0;
          break;
        case FourCC("XR24"):
          row[4 * x] = top ? 0 : 255;
          row[4 * x + 1] = 0;
          row[4 * x + 2] = top ? 255 : 0;
          row[4 * x + 3] = 0;  // the alpha must come out opaque all the same
          break;
        case FourCC("YU12"):
          row[x] = yuv[0];
          break;
        case FourCC("AR12"):  // aaaarrrr ggggbbbb, with no alpha
          row[2 * x] = top ? 0x00 : 0x0F;
          row[2 * x + 1] = top ? 0x0F : 0x00;
          break;
        case FourCC("VUYA"):
          row[4 * x] = yuv[2];
          row[4 * x + 1] = yuv[1];
          row[4 * x + 2] = yuv[0];
          row[4 * x + 3] = 0;
          break;
      }
    }
  }
  if (PixelFormat == FourCC("YU12")) {
    // The chroma planes: rows of half the stride.
    uint8_t* u = bytes.data() + stride * Height;
    uint8_t* v = u + stride / 2 * (Height / 2);
    for (int y = 0; y < Height / 2; ++y) {
      const uint8_t* yuv = y < Height / 4 ? kRedYUV : kBlueYUV;
      std::memset(u + y * (stride / 2), yuv[1], Width / 2);
      std::memset(v + y * (stride / 2), yuv[2], Width / 2);
    }
  }
  return bytes;
}

int TFakeCamera::Ioctl(int, unsigned long request, void* argument) {
  const std::lock_guard lock(Mutex);
  if (Unplugged) return Fail(ENODEV);
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto& caps = *static_cast<v4l2_capability*>(argument);
      std::strcpy(reinterpret_cast<char*>(caps.card), "Fake Camera");
      caps.device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
      caps.capabilities = caps.device_caps | V4L2_CAP_DEVICE_CAPS;
      return 0;
    }
    case VIDIOC_ENUM_FMT: {
      auto& description = *static_cast<v4l2_fmtdesc*>(argument);
      if (description.index >= Formats.size()) return Fail(EINVAL);
      description.pixelformat = Formats[description.index].PixelFormat;
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      auto& size = *static_cast<v4l2_frmsizeenum*>(argument);
      for (const TFakeFormat& format : Formats) {
        if (format.PixelFormat != size.pixel_format) continue;
        if (size.index >= format.Sizes.size()) return Fail(EINVAL);
        size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size.discrete = {uint32_t(format.Sizes[size.index].Width),
                         uint32_t(format.Sizes[size.index].Height)};
        return 0;
      }
      return Fail(EINVAL);
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
      auto& interval = *static_cast<v4l2_frmivalenum*>(argument);
      if (interval.index > 0) return Fail(EINVAL);
      interval.type = V4L2_FRMIVAL_TYPE_DISCRETE;
      interval.discrete = {1, 30};
      return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT: {
      auto& format = *static_cast<v4l2_format*>(argument);
      if (request == VIDIOC_S_FMT) {
        if (!FBuffers.empty()) return Fail(EBUSY);
        for (const TFakeFormat& offered : Formats) {
          if (offered.PixelFormat != format.fmt.pix.pixelformat) continue;
          PixelFormat = offered.PixelFormat;
          // The nearest size it has: the first that is not smaller, else the last.
          TFakeSize chosen = offered.Sizes.back();
          for (const TFakeSize& size : offered.Sizes) {
            if (size.Width >= int(format.fmt.pix.width)) {
              chosen = size;
              break;
            }
          }
          Width = chosen.Width;
          Height = chosen.Height;
        }
      }
      format.fmt.pix.pixelformat = PixelFormat;
      format.fmt.pix.width = Width;
      format.fmt.pix.height = Height;
      format.fmt.pix.bytesperline = BytesPerLine();
      format.fmt.pix.sizeimage = SizeImage();
      return 0;
    }
    case VIDIOC_S_PARM: {
      auto& parameters = *static_cast<v4l2_streamparm*>(argument);
      if (Streaming) return Fail(EBUSY);
      IntervalNumerator = parameters.parm.capture.timeperframe.numerator;
      IntervalDenominator = parameters.parm.capture.timeperframe.denominator;
      return 0;
    }
    case VIDIOC_REQBUFS: {
      auto& buffers = *static_cast<v4l2_requestbuffers*>(argument);
      if (Streaming && buffers.count) return Fail(EBUSY);
      FBuffers.assign(buffers.count, std::vector<uint8_t>(SizeImage()));
      FQueued.assign(buffers.count, false);
      return 0;
    }
    case VIDIOC_QUERYBUF: {
      auto& buffer = *static_cast<v4l2_buffer*>(argument);
      if (buffer.index >= FBuffers.size()) return Fail(EINVAL);
      buffer.length = FBuffers[buffer.index].size();
      buffer.m.offset = buffer.index * 4096;
      return 0;
    }
    case VIDIOC_QBUF: {
      auto& buffer = *static_cast<v4l2_buffer*>(argument);
      if (buffer.index >= FBuffers.size()) return Fail(EINVAL);
      FQueued[buffer.index] = true;
      return 0;
    }
    case VIDIOC_STREAMON:
      if (Busy) return Fail(EBUSY);
      Streaming = true;
      return 0;
    case VIDIOC_STREAMOFF:
      if (StopFails) return Fail(EIO);
      Streaming = false;
      return 0;
    case VIDIOC_DQBUF: {
      auto& buffer = *static_cast<v4l2_buffer*>(argument);
      for (size_t i = 0; i < FBuffers.size(); ++i) {
        if (!FQueued[i]) continue;
        FQueued[i] = false;
        const std::tuple current{PixelFormat, Width, Height, Padding};
        if (FPicture.empty() || FPictureFor != current || PixelFormat == FourCC("MJPG")) {
          FPicture = Picture();
          FPictureFor = current;
        }
        const std::vector<uint8_t>& picture = FPicture;
        const size_t size = std::min(picture.size(), FBuffers[i].size());
        std::memcpy(FBuffers[i].data(), picture.data(), size);
        buffer.index = i;
        buffer.bytesused = size;
        buffer.flags = 0;
        if (ShortSamples > 0) {
          --ShortSamples;
          buffer.bytesused /= 2;
        } else if (DamagedSamples > 0) {
          --DamagedSamples;
          if (PixelFormat == FourCC("MJPG")) {
            std::memset(FBuffers[i].data() + 2, 0x55, buffer.bytesused - 4);  // the ends stay
          } else {
            buffer.flags = V4L2_BUF_FLAG_ERROR;
          }
        }
        ++SamplesSent;
        return 0;
      }
      return Fail(EAGAIN);
    }
    case VIDIOC_QUERYCTRL: {
      auto& query = *static_cast<v4l2_queryctrl*>(argument);
      for (const TFakeControl& control : Controls) {
        if (control.Id != query.id) continue;
        query.minimum = control.Min;
        query.maximum = control.Max;
        query.step = control.Step;
        query.default_value = control.Default;
        query.flags = 0;
        return 0;
      }
      return Fail(EINVAL);
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
      auto& value = *static_cast<v4l2_control*>(argument);
      for (TFakeControl& control : Controls) {
        if (control.Id != value.id) continue;
        if (request == VIDIOC_G_CTRL) {
          value.value = control.Value;
        } else {
          if (value.value < control.Min || value.value > control.Max) return Fail(ERANGE);
          control.Value = value.value;
        }
        return 0;
      }
      return Fail(EINVAL);
    }
    default:
      return Fail(ENOTTY);
  }
}

void* TFakeCamera::Map(size_t, int, int64_t offset) {
  const std::lock_guard lock(Mutex);
  const size_t index = offset / 4096;
  return index < FBuffers.size() ? FBuffers[index].data() : nullptr;
}

int TFakeCamera::Wait(int, int wakeFd, int timeoutMs) {
  pollfd wake{wakeFd, POLLIN, 0};
  const int woken = ::poll(&wake, 1, std::min(timeoutMs, SampleIntervalMs));
  if (woken > 0) return 2;
  const std::lock_guard lock(Mutex);
  if (Unplugged) return 4;
  return Streaming ? 1 : 0;
}

}  // namespace vidpack::test
