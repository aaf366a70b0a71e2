/*
 * Drives one capture device: lists the cameras, opens the chosen one, sets its size and rate, and
 * turns its samples into opaque 32-bit frames for the owner behind IDeviceOwner. The usual order
 * is CreateVideoDeviceList, then SetVideoDevice, which opens a device and picks a mode, then
 * PlayVideoStream. Samples come in through OnSample, while Execute waits for requests and for word
 * that the device is gone. FLock covers changes to the device and its modes, and FAborting makes
 * samples and nested calls drop out while a change runs.
 */
#include <vidpack/devices/MZVWebCamera.h>
#include <vidpack/foundation/Mzvformatinfo.h>
#include <vidpack/foundation/Mzvstr.h>
#include <vidpack/imaging/MZVGraphicFuncs.h>
#include <vidpack/imaging/Mzvyuvtorgb.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/platform/internal/ScopeExit.h>

#include <cmath>
#include <optional>

namespace vidpack {
namespace {

struct TSubtype {
  uint32_t Code;     // the kernel's
  const char* Name;  // the capture mode's VideoFormat
  uint32_t FourCC;   // of the subtype's GUID
  TZVColorModel ColorModel;
  uint8_t ColorDepth;
};

// Looked up by Code, so several codes may share a name: MJPG and JPEG both become MJPEG with one
// GUID, while XR24 and BGR4 share RGB32 but keep GUIDs of their own. A row alone gives a format
// its name only. To give frames, packed RGB also needs a layout in ConvertRGB, and other formats a
// case in OnSample.
constexpr TSubtype kSubtypes[] = {
    {FourCC("YUYV"), "YUY2", FourCC("YUY2"), zvcmYV, 16},
    {FourCC("UYVY"), "UYVY", FourCC("UYVY"), zvcmYV, 16},
    {FourCC("YVYU"), "YVYU", FourCC("YVYU"), zvcmYV, 16},
    {FourCC("YU12"), "I420", FourCC("I420"), zvcmYV, 12},
    {FourCC("YV12"), "YV12", FourCC("YV12"), zvcmYV, 12},
    {FourCC("NV12"), "NV12", FourCC("NV12"), zvcmYV, 12},
    {FourCC("MJPG"), "MJPEG", FourCC("MJPG"), zvcmOther, 24},
    {FourCC("JPEG"), "MJPEG", FourCC("MJPG"), zvcmOther, 24},
    {FourCC("BGR3"), "RGB24", FourCC("BGR3"), zvcmRGB, 24},
    {FourCC("XR24"), "RGB32", FourCC("XR24"), zvcmRGB, 32},
    {FourCC("BGR4"), "RGB32", FourCC("BGR4"), zvcmRGB, 32},
    {FourCC("RGBP"), "RGB565", FourCC("RGBP"), zvcmRGB, 16},
    {FourCC("RGBO"), "RGB555", FourCC("RGBO"), zvcmRGB, 16},
    {FourCC("XR15"), "RGB555", FourCC("XR15"), zvcmRGB, 16},
    {FourCC("AR15"), "ARGB1555", FourCC("AR15"), zvcmARGB, 16},
    {FourCC("AR12"), "ARGB4444", FourCC("AR12"), zvcmARGB, 16},
    {FourCC("AR24"), "ARGB32", FourCC("AR24"), zvcmARGB, 32},
    {FourCC("VUYA"), "AYUV", FourCC("AYUV"), zvcmYV, 32},
    // Named, with no converter: their samples give no frame.
    {FourCC("Y41P"), "Y41P", FourCC("Y41P"), zvcmYV, 12},
    {FourCC("YVU9"), "YVU9", FourCC("YVU9"), zvcmYV, 9},
    {FourCC("PAL8"), "RGB8", FourCC("PAL8"), zvcmRGB, 8},
};

const TSubtype* FindSubtype(uint32_t code) {
  for (const TSubtype& subtype : kSubtypes) {
    if (subtype.Code == code) return &subtype;
  }
  return nullptr;
}

// A code missing from the table still makes a mode: it is named "Other", has depth 0, and its GUID
// is built from the kernel's code itself. The index is the place in FCaptureModes, or -1 where the
// caller does not know it.
TZVCamVideoMode ModeOf(uint32_t code, int width, int height, int index) {
  const TSubtype* subtype = FindSubtype(code);
  return {.Index = index,
          .Width = width,
          .Height = height,
          .ColorDepth = subtype ? subtype->ColorDepth : uint8_t(0),
          .ColorModel = subtype ? subtype->ColorModel : zvcmOther,
          .VideoFormat = subtype ? subtype->Name : "Other",
          .majortype = kMediaTypeVideo,
          .subtype = MediaSubtypeGUID(subtype ? subtype->FourCC : code),
          .formattype = kFormatVideoInfo};
}

// Marks a device whose mode has not been asked for yet; GetCamCurrentVideoMode knows it by the
// width of -1.
const TZVCamVideoMode kNoMode{.Index = -1, .Width = -1, .Height = -1, .ColorModel = zvcmOther};

// Leaves out Index, which is -1 in a mode read from the driver. Two listed modes that differ in
// nothing else count as the same, such as MJPG and JPEG of one size.
bool SameMode(const TZVCamVideoMode& a, const TZVCamVideoMode& b) {
  return a.Width == b.Width && a.Height == b.Height && a.ColorDepth == b.ColorDepth &&
         a.ColorModel == b.ColorModel && a.VideoFormat == b.VideoFormat &&
         a.majortype == b.majortype && a.subtype == b.subtype && a.formattype == b.formattype;
}

// Frame time in units of 100 ns: 25 frames per second give 400000, and 30 give 333333. The lower
// bound keeps a huge rate from rounding to an interval of 0.
int64_t IntervalOf(double framePerSec) {
  return std::max<int64_t>(RoundHalfEven<int64_t>(10'000'000.0 / framePerSec), 1);
}

uint32_t Opaque(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// Packed RGB rows, top-down, in the bitmap's 0xFFRRGGBB.
// Packed RGB rows, top-down, in the bitmap's 0xFFRRGGBB; an alpha the samples carry is dropped.
// False for a layout that is no packed RGB.
bool ConvertRGB(uint32_t code, TByteView src, std::span<uint32_t> dst) {
  enum TPacking : uint8_t { pkBGR, pk565, pk1555, pk4444 };
  struct TLayout {
    uint32_t Code;
    size_t Bytes;
    TPacking Packing;
  };
  static constexpr TLayout kLayouts[] = {
      {FourCC("BGR3"), 3, pkBGR},  {FourCC("XR24"), 4, pkBGR},  {FourCC("BGR4"), 4, pkBGR},
      {FourCC("AR24"), 4, pkBGR},  {FourCC("RGBP"), 2, pk565},  {FourCC("RGBO"), 2, pk1555},
      {FourCC("XR15"), 2, pk1555}, {FourCC("AR15"), 2, pk1555}, {FourCC("AR12"), 2, pk4444}};
  const auto* layout = std::ranges::find(kLayouts, code, &TLayout::Code);
  if (layout == std::end(kLayouts)) return false;
  const size_t bytes = layout->Bytes;
  // Rows must follow each other without padding, as the source pointer moves on by whole pixels
  // only. A 640 x 480 picture in BGR3 needs 921600 bytes; a shorter sample is refused before
  // anything is read, and surplus bytes are ignored.
  if (src.size() < dst.size() * bytes) return false;
  const uint8_t* p = src.data();
  for (uint32_t& pixel : dst) {
    // The 16-bit layouts are little-endian. Reading two bytes is within bounds for the wider ones
    // too.
    const uint32_t v = p[0] | p[1] << 8;
    switch (layout->Packing) {
      case pkBGR:
        pixel = Opaque(p[2], p[1], p[0]);
        break;
      case pk565: {
        const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        // The top bits are repeated at the bottom so that the full range is reached: a 5-bit 31
        // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132, where a plain shift would stop at
        // 248.
        pixel = Opaque(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
        break;
      }
      case pk1555: {
        const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        pixel = Opaque(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2);
        break;
      }
      case pk4444:
        // Times 17 repeats the four bits: 15 becomes 255 and 8 becomes 136.
        pixel = Opaque(((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
        break;
    }
    p += bytes;
  }
  return true;
}

// The picture at the start of a sample, up to its end marker, found by walking its segments, so
// that however much a camera pads its samples the padding is left out; nothing for a sample that
// was cut off, which would decode into a picture whose lower part is grey.
std::optional<TByteView> WholeJpeg(TByteView bytes) {
  int64_t start = 0;
  int64_t size = 0;
  // The picture must begin at the first byte. The result is a view into the sample, so it is good
  // only as long as the sample's memory.
  if (!CheckJpegIntegrity(bytes, start, size, zvjiFast) || start != 0) return std::nullopt;
  return bytes.first(size_t(size));
}

}  // namespace

// Puts the code into the first four bytes of the common media GUID, low byte first: 0x32595559
// gives 59 55 59 32.
TGUID MediaSubtypeGUID(uint32_t fourCC) {
  TGUID guid = *ParseGUID("{00000000-0000-0010-8000-00AA00389B71}");
  for (int i = 0; i < 4; ++i) guid.Bytes[i] = uint8_t(fourCC >> (8 * i));
  return guid;
}

// ModeOf reads both constants, and they are set up at run time, so it must not be called from
// another static initializer that may run earlier.
const TGUID kMediaTypeVideo = MediaSubtypeGUID(FourCC("vids"));
const TGUID kFormatVideoInfo = *ParseGUID("{05589F80-C356-11CE-BF01-00AA0055595A}");

std::string ConvertMediaFormatTypeString(const TGUID& formatType) {
  if (formatType == kFormatVideoInfo) return "VideoInfo";
  if (formatType == kFormatVideoInfo2) return "VideoInfo2";
  return "Other";
}

TZVWebCam::TZVWebCam(IDeviceOwner& camera) : FCamera(camera) { FJpeg.IsImgError = false; }

// The worker is stopped first, because Execute uses the members that are torn down next.
TZVWebCam::~TZVWebCam() {
  StopAndWait();
  DestroyVideoDevice();
}

void TZVWebCam::Execute() {
  while (!Terminated()) {
    Event.WaitFor(kInfinite);
    if (Terminated()) break;
    // The exchange on FPlaying lets one party alone end the stream when StartCapture fails at the
    // same time. Unplugging a device that was not playing just clears the flag.
    if (FUnplugged.exchange(false) && FPlaying.exchange(false)) EndStream(kStatusFailure);
    ServeRequests();
  }
}

// --- Devices

void TZVWebCam::CreateVideoDeviceList() {
  const TLockGuard lock(FLock);
  // The old index would point into a list that is about to be replaced, so a device must be
  // selected anew.
  FVideoDeviceIndex = -1;
  FDeviceIds.clear();
  FDeviceNames.clear();
  VideoDevices().Clear();
  for (const TCaptureDeviceInfo& info : TCaptureDevice::List()) {
    const int before = VideoDevices().GetVideoDeviceCount();
    VideoDevices().AddVideoDevice(info.Name, info.Id);
    // An entry the catalogue did not take is skipped here too, so that the ids, the names and the
    // catalogue agree in their indexes.
    if (VideoDevices().GetVideoDeviceCount() == before) continue;
    FDeviceIds.push_back(info.Id);
    FDeviceNames.push_back(info.Name);
  }
}

int TZVWebCam::GetVideoDeviceCount() { return static_cast<int>(FDeviceIds.size()); }

std::string TZVWebCam::GetVideoDeviceList(int index) {
  if (index < 0 || index >= GetVideoDeviceCount()) return {};
  return FDeviceNames[index];
}

std::string TZVWebCam::GetVideoDeviceIdList(int index) {
  if (index < 0 || index >= GetVideoDeviceCount()) return {};
  return FDeviceIds[index];
}

void TZVWebCam::FillVideoDeviceList(TStrings& list) {
  list.clear();
  for (int i = 0; i < GetVideoDeviceCount(); ++i) list.push_back(GetVideoDeviceList(i));
}

// Null when no device is selected. The entry at the same index is tried first and its id compared,
// since the catalogue is shared; a shorter catalogue throws EListError, which leads to the search
// by id. If that fails as well, the device is entered again, so a selected device always has an
// entry.
std::shared_ptr<TZVMVideoDevice> TZVWebCam::CurrentDevice() const {
  const int index = FVideoDeviceIndex;
  if (index < 0 || index >= static_cast<int>(FDeviceIds.size())) return nullptr;
  try {
    const auto device = VideoDevices().GetVideoDeviceList(index);
    if (device->DeviceId == FDeviceIds[index]) return device;
  } catch (const EListError&) {
  }
  // Another camera has rebuilt the catalogue: find this one again by its id.
  for (int i = 0; i < VideoDevices().GetVideoDeviceCount(); ++i) {
    const auto device = VideoDevices().GetVideoDeviceList(i);
    if (device->DeviceId == FDeviceIds[index]) return device;
  }
  return VideoDevices().AddVideoDevice(FDeviceNames[index], FDeviceIds[index]);
}

// Too large an index means the last device: with two devices 7 becomes 1. A negative one, or an
// empty list, gives a negative index, which SetVideoDevice ignores.
void TZVWebCam::SetVideoDeviceIndex(int index) {
  SetVideoDevice(std::min(index, GetVideoDeviceCount() - 1));
}

// Stop and PlayVideoStream take the lock themselves and call the owner, so they stay outside the
// locked block. When the device does not open, the index remains set, the mode list stays empty
// and playing is not resumed; FErrCode tells why.
void TZVWebCam::SetVideoDevice(int index) {
  if (index < 0 || index >= GetVideoDeviceCount()) return;
  const bool wasPlaying = FPlaying;
  if (wasPlaying) Stop();
  {
    const TLockGuard lock(FLock);
    FDevice.Close();
    FPropertiesKnown = false;
    FCaptureModes.clear();
    FVideoDeviceIndex = index;
    const auto device = CurrentDevice();
    // Forgets the mode of an earlier opening, so that the next question goes to the driver.
    device->DeviceCurVideoMode.Set(kNoMode);
    if (FDevice.Open(FDeviceIds[index]) != 0) {
      FErrCode = kWebCamOpenFailed;
      return;
    }
    FCaptureModes = FDevice.Modes();
    FillCamVideoMode(*device);
    ChooseModeOnStart();
    // Needed although ApplyMode sets the interval too: ChooseModeOnStart may leave the driver's
    // mode alone and never call it.
    FDevice.SetInterval(IntervalOf(FFramePerSec));
  }
  if (wasPlaying) PlayVideoStream();
}

// Tells the owner nothing, unlike Stop. The lists of ids and names remain, so a device can be
// selected again afterwards.
void TZVWebCam::DestroyVideoDevice() {
  const TLockGuard lock(FLock);
  FAborting = true;
  FErrCode = 0;
  StopCapture();
  FDevice.Close();
  FPlaying = false;
  FVideoDeviceIndex = -1;
  FCaptureModes.clear();
  FAborting = false;
}

// --- Modes

void TZVWebCam::FillCamVideoMode(TZVMVideoDevice& device) {
  // A catalogue entry outlives the opening of its device, so its modes are filled in once and not
  // added again.
  if (device.GetVideoModeCount() > 0) return;
  for (int i = 0; i < static_cast<int>(FCaptureModes.size()); ++i) {
    const TCaptureMode& mode = FCaptureModes[i];
    device.AddVideoMode(ModeOf(mode.PixelFormat, mode.Width, mode.Height, i));
  }
}

int TZVWebCam::GetCamVideoModeCount() {
  const auto device = CurrentDevice();
  return device && FDevice.IsOpen() ? device->GetVideoModeCount() : 0;
}

bool TZVWebCam::GetCamVideoMode(int index, TZVCamVideoMode& mode) {
  if (index < 0 || index >= GetCamVideoModeCount()) return false;
  mode = CurrentDevice()->GetVideoModeList(index);
  return true;
}

// Answers from the catalogue entry if it can. Otherwise the driver's format is asked and stored
// with index -1, which GetCamVideoModeIndex later replaces once it finds the mode in the list.
bool TZVWebCam::GetCamCurrentVideoMode(TZVCamVideoMode& mode) {
  const auto device = CurrentDevice();
  if (!device) return false;
  mode = device->DeviceCurVideoMode.Get();
  if (mode.Width != -1) return true;
  const std::optional<TCaptureFormat> format = FDevice.Format();
  if (!format) return false;
  mode = ModeOf(format->PixelFormat, format->Width, format->Height, -1);
  device->DeviceCurVideoMode.Set(mode);
  return true;
}

int TZVWebCam::GetCamVideoModeIndex() {
  TZVCamVideoMode current;
  if (!GetCamCurrentVideoMode(current)) return -1;
  for (int i = 0; i < GetCamVideoModeCount(); ++i) {
    const TZVCamVideoMode mode = CurrentDevice()->GetVideoModeList(i);
    if (!SameMode(mode, current)) continue;
    current.Index = mode.Index;
    CurrentDevice()->DeviceCurVideoMode.Set(current);
    return i;
  }
  return -1;
}

// False for a bad index, so callers may pass a -1 from a search. The mode recorded is the one
// SetFormat returned, which need not be the one wanted. The chosen rate is set again after each
// change of format. Capture must be stopped by the caller.
bool TZVWebCam::ApplyMode(int index) {
  if (index < 0 || index >= static_cast<int>(FCaptureModes.size())) return false;
  const TCaptureMode& wanted = FCaptureModes[index];
  const std::optional<TCaptureFormat> got =
      FDevice.SetFormat(wanted.PixelFormat, wanted.Width, wanted.Height);
  if (!got) return false;
  FDevice.SetInterval(IntervalOf(FFramePerSec));
  if (const auto device = CurrentDevice())
    device->DeviceCurVideoMode.Set(ModeOf(got->PixelFormat, got->Width, got->Height, index));
  return true;
}

// Runs under the lock of SetVideoDevice. Without an exact match it takes a mode that fits inside
// the wanted size, and a later one replaces it only if both its sides are larger. For 640 x 480
// and the modes 320 x 240, 640 x 360 and 800 x 600, the second wins, as the third does not fit. If
// none fits, the driver's mode stays.
void TZVWebCam::ChooseModeOnStart() {
  int width = 0, height = 0;
  GetSizeFromResolution(FVideoResolution, width, height);
  if (width <= 0) return;
  int best = -1, bestWidth = 0, bestHeight = 0;
  for (int i = 0; i < static_cast<int>(FCaptureModes.size()); ++i) {
    const TCaptureMode& mode = FCaptureModes[i];
    if (mode.Width == width && mode.Height == height) {
      best = i;  // an exact size wins over any other
      break;
    }
    if (mode.Width <= width && mode.Height <= height && mode.Width > bestWidth &&
        mode.Height > bestHeight) {
      best = i;
      bestWidth = mode.Width;
      bestHeight = mode.Height;
    }
  }
  if (best < 0) return;
  const std::optional<TCaptureFormat> format = FDevice.Format();
  const TCaptureMode& chosen = FCaptureModes[best];
  const bool isCurrent = format && format->PixelFormat == chosen.PixelFormat &&
                         format->Width == chosen.Width && format->Height == chosen.Height;
  // The driver is in the chosen mode already, so it is just recorded with its index and the format
  // is not set again.
  if (isCurrent) {
    CurrentDevice()->DeviceCurVideoMode.Set(
        ModeOf(chosen.PixelFormat, chosen.Width, chosen.Height, best));
  } else {
    ApplyMode(best);
  }
}

bool TZVWebCam::SetCamVideoMode(int index) {
  if (FVideoDeviceIndex < 0 || FVideoDeviceIndex >= GetVideoDeviceCount()) return false;
  const int count = GetCamVideoModeCount();
  CheckIndex(index, count);  // before anything stops
  const int previous = GetCamVideoModeIndex();
  if (index == previous) return true;
  // Capture starts again even when the mode was refused. The scope exit is declared after the lock
  // and so runs before it is released: FAborting falls while the lock is still held.
  const auto change = [this](int mode) {
    const TLockGuard lock(FLock);
    FAborting = true;
    const TScopeExit done([this] { FAborting = false; });
    const bool wasRunning = FDevice.IsRunning();
    if (wasRunning) StopCapture();
    const bool ok = ApplyMode(mode);
    if (wasRunning) StartCapture();
    return ok;
  };
  const bool ok = change(index);
  // The old mode is put back after a refusal, but the result stays false, since the mode asked for
  // is not in force.
  if (!ok && previous >= 0) change(previous);
  return ok;
}

int TZVWebCam::GetRealVideoModeIndex(int index) {
  TZVCamVideoMode mode;
  return FVideoDeviceIndex >= 0 && GetCamVideoMode(index, mode) ? mode.Index : -1;
}

TZVVideoResolution TZVWebCam::GetVideoResolutionByIndex(int index) {
  TZVCamVideoMode mode;
  if (!GetCamVideoMode(index, mode)) return zvDefault;
  for (const TZVVideoResolution resolution :
       {zv160_120, zv320_240, zv640_480, zv1024_768, zv1280_720, zv1900_1280}) {
    int width = 0, height = 0;
    GetSizeFromResolution(resolution, width, height);
    if (width == mode.Width && height == mode.Height) return resolution;
  }
  return zvDefault;
}

int TZVWebCam::GetIndexByVideoResolutionOnStart(TZVVideoResolution resolution) {
  int width = 0, height = 0;
  GetSizeFromResolution(resolution, width, height);
  if (FVideoDeviceIndex < 0 || width <= 0 || GetCamVideoModeCount() == 0) return -1;
  return CurrentDevice()->FindMostAppropriateVideoMode(width, height);
}

// Asks the driver, not the recorded mode. A format that is not in the list gets index -1.
bool TZVWebCam::GetVideoParams(TZVCamVideoMode& mode) {
  const TLockGuard lock(FLock);
  const std::optional<TCaptureFormat> format =
      FDevice.IsOpen() ? FDevice.Format() : std::optional<TCaptureFormat>();
  if (!format) return false;
  const auto listed = std::ranges::find_if(FCaptureModes, [&](const TCaptureMode& candidate) {
    return candidate.PixelFormat == format->PixelFormat && candidate.Width == format->Width &&
           candidate.Height == format->Height;
  });
  mode = ModeOf(format->PixelFormat, format->Width, format->Height,
                listed == FCaptureModes.end() ? -1 : int(listed - FCaptureModes.begin()));
  return true;
}

bool TZVWebCam::SetVideoResolution(TZVVideoResolution value) {
  if (value == FVideoResolution) return true;
  if (FVideoDeviceIndex < 0) return false;
  // With the device closed the value is only remembered, and ChooseModeOnStart uses it at the next
  // opening.
  if (!FDevice.IsOpen()) {
    FVideoResolution = value;
    return true;
  }
  int width = 0, height = 0;
  GetSizeFromResolution(value, width, height);
  if (width == 0) {
    FVideoResolution = zvDefault;
    return true;
  }
  const TLockGuard lock(FLock);
  FAborting = true;
  const TScopeExit done([this] { FAborting = false; });
  const bool wasRunning = FDevice.IsRunning();
  if (wasRunning) StopCapture();
  const auto device = CurrentDevice();
  const int mode = device->FindMostAppropriateVideoMode(width, height);
  bool ok = ApplyMode(mode);
  // Falls back to the first mode, also when the search gave no valid index. That counts as
  // success, and the value asked for is then remembered.
  if (!ok && mode != 0 && !FCaptureModes.empty()) ok = ApplyMode(0);
  if (wasRunning) StartCapture();
  if (ok) FVideoResolution = value;
  return ok;
}

void TZVWebCam::SetFramePerSec(double value) {
  // Differences this small do not restart the capture: from 30 to 30.000001 nothing happens. A
  // larger change is kept even while the device is closed, for SetVideoDevice to apply.
  if (std::abs(FFramePerSec - value) <= 0.00001) return;
  FFramePerSec = value;
  if (!FDevice.IsOpen()) return;
  const TLockGuard lock(FLock);
  FAborting = true;
  const TScopeExit done([this] { FAborting = false; });
  const bool wasRunning = FDevice.IsRunning();
  if (wasRunning) StopCapture();
  FDevice.SetInterval(IntervalOf(value));
  if (wasRunning) StartCapture();
}

// --- Playing

void TZVWebCam::StartCapture() {
  const int error =
      FDevice.IsOpen()
          ? FDevice.Start([this](std::span<const uint8_t> bytes,
                                 const TCaptureFormat& format) { OnSample(bytes, format); },
                          [this](int) {
                            FUnplugged = true;
                            Event.SetEvent();
                          })
          : ENODEV;
  if (error == 0) return;
  FErrCode = kWebCamStartFailed;
  if (FPlaying.exchange(false)) EndStream(kWebCamStartFailed);
}

void TZVWebCam::StopCapture() {
  if (!FDevice.Stop()) FErrCode = kWebCamStopFailed;
}

void TZVWebCam::PlayVideoStream() {
  // Taken when the owner calls this from within Stop's notices, where FAborting is still set.
  if (FAborting) return FCamera.CallClearLastFrame();
  if (FDevice.IsRunning()) return;
  FCamera.DoOnVideoStart();
  {
    const TLockGuard lock(FLock);
    StartCapture();
    FPlaying = FDevice.IsRunning();
  }
  // The begin call was not made yet, so a failed start is reported by the end event alone, without
  // CallDoneVideoStream.
  if (!FPlaying) return FCamera.DoOnEndVideoStream(FErrCode);
  FCamera.CallBeginVideoStream();
  FCamera.DoOnStartVideoStream();
}

void TZVWebCam::EndStream(int status) {
  FCamera.DoOnEndVideoStream(status);
  FCamera.CallDoneVideoStream(status);
}

// EndStream runs after the lock is released, yet with FAborting still set, so a Stop from the
// owner's handler returns at once and does not recurse. The status passed on is 0, or
// kWebCamStopFailed if the device did not stop.
void TZVWebCam::Stop() {
  if (FAborting) return;
  FErrCode = 0;
  {
    const TLockGuard lock(FLock);
    FAborting = true;
    StopCapture();
    FPlaying = false;
  }
  EndStream(FErrCode);
  FAborting = false;
}

void TZVWebCam::OnSample(std::span<const uint8_t> bytes, const TCaptureFormat& format) {
  if (FAborting || Application().Terminated()) return;
  // A sample that comes while the lock is taken is dropped, so the capture never waits behind a
  // change of mode or a stop. FAborting is tested again under the lock, because Stop releases it
  // with the flag still set.
  if (!FLock.try_lock()) return;
  const TLockGuard lock(FLock, std::adopt_lock);
  if (FAborting) return;
  const int width = format.Width;
  const int height = format.Height;
  if (width <= 0 || height <= 0) return;
  bool converted = false;
  const uint32_t code = format.PixelFormat;
  if (code == FourCC("MJPG") || code == FourCC("JPEG")) {
    // Cleared for each picture, so that a mark left by a damaged one cannot reject the next.
    FJpeg.IsImgError = false;
    const std::optional<TByteView> jpeg = WholeJpeg(bytes);
    converted = jpeg && FJpeg.LoadFromMemory(*jpeg, &FFrame) && !FJpeg.IsImgError;
  } else if (const TSubtype* subtype = FindSubtype(code); subtype) {
    // The converters write straight into the frame that is kept between samples. After a failure
    // it may hold part of a picture, which is why nothing is drawn then.
    const std::span<uint32_t> pixels = FFrame.Overwrite(width, height);
    switch (code) {
      case FourCC("YUYV"):
        converted = YUY2ToRGB(bytes, pixels, width, height);
        break;
      case FourCC("UYVY"):
        converted = UYVYToRGB(bytes, pixels, width, height);
        break;
      case FourCC("YVYU"):
        converted = YVYUToRGB(bytes, pixels, width, height);
        break;
      case FourCC("YU12"):
        converted = I420ToRGB(bytes, pixels, width, height);
        break;
      case FourCC("YV12"):
        converted = YV12ToRGB(bytes, pixels, width, height);
        break;
      case FourCC("NV12"):
        converted = NV12ToRGB(bytes, pixels, width, height);
        break;
      case FourCC("VUYA"):
        converted = VUYAToRGB(bytes, pixels, width, height);
        break;
      default:
        converted = ConvertRGB(code, bytes, pixels);
    }
    if (converted) FFrame.SetOpaque();  // every converter writes full alpha
  }
  if (!converted) return;  // short, damaged, or a layout without a converter
  // The lock is held until the drawing is done, so a slow consumer delays a stop or a change of
  // mode from another thread. The closing call comes from a scope exit and so follows the opening
  // one on every path.
  FCamera.BeforeCamDrawImageFromWebCam();
  const TScopeExit after([this] { FCamera.AfterCamDrawImageFromWebCam(); });
  // A consumer's fault is reported and must not end the capture.
  CallAndReport([&] { FCamera.CamDrawImage(FFrame); });
}

// --- Properties

TZVWebCamProperties TZVWebCam::GetAvailableProperties() {
  // The ranges are asked for once per opened device, and SetVideoDevice clears the flag. A closed
  // device that was never asked has no properties, and that answer is not remembered.
  if (FPropertiesKnown || !FDevice.IsOpen())
    return FPropertiesKnown ? FAvailableProperties : TZVWebCamProperties();
  FAvailableProperties = {};
  for (int i = 0; i < kWebCamPropertyCount; ++i) {
    // The same number serves as control and as property, so the two enums must keep the same
    // order.
    const auto range = FDevice.ControlRange(static_cast<TCaptureControl>(i));
    if (!range) continue;
    FPropertyInfos[i] = {range->Min, range->Max, range->Step, range->Default, range->ControlMode};
    FAvailableProperties.Include(static_cast<TZVWebCamProperty>(i));
  }
  FPropertiesKnown = true;
  return FAvailableProperties;
}

// Also fills FPropertyInfos at the first call through GetAvailableProperties, so it has to come
// before any reading of that array.
void TZVWebCam::CheckProperty(TZVWebCamProperty property) {
  if (GetPropertyGroup(property) == zvwcpgUnknown || !GetAvailableProperties().Contains(property))
    throw EZVMediaError(mzvmsgErrorWebCamDoesNotSupportProperty);
}

int TZVWebCam::GetPropertyValue(TZVWebCamProperty property) {
  CheckProperty(property);
  const std::optional<int> value = FDevice.Control(static_cast<TCaptureControl>(property));
  if (!value) throw EZVMediaError(mzvmsgErrorWebCamPropertyAccessError);
  return *value;
}

void TZVWebCam::SetPropertyValue(TZVWebCamProperty property, int value) {
  CheckProperty(property);
  if (!FDevice.SetControl(static_cast<TCaptureControl>(property), value))
    throw EZVMediaError(mzvmsgErrorWebCamPropertyAccessError);
}

bool TZVWebCam::GetPropertyAutoMode(TZVWebCamProperty property) {
  CheckProperty(property);
  // A ControlMode other than 3 has no automatic to ask for, so the answer is manual without a call
  // to the device.
  if (FPropertyInfos[property].ControlMode != 3) return false;
  const std::optional<bool> automatic = FDevice.AutoControl(static_cast<TCaptureControl>(property));
  if (!automatic) throw EZVMediaError(mzvmsgErrorWebCamPropertyAccessError);
  return *automatic;
}

void TZVWebCam::SetPropertyAutoMode(TZVWebCamProperty property, bool value) {
  CheckProperty(property);
  // Asking for manual where there is nothing else succeeds without a call, so a caller that
  // restores saved modes needs no special case; asking for automatic throws.
  if (FPropertyInfos[property].ControlMode != 3) {
    if (value) throw EZVMediaError(mzvmsgErrorWebCamPropertyAccessError);
    return;  // manual is all it has
  }
  if (!FDevice.SetAutoControl(static_cast<TCaptureControl>(property), value))
    throw EZVMediaError(mzvmsgErrorWebCamPropertyAccessError);
}

// Served from the values read at the first query; the device is not asked again.
TZVWebCamPropertyInfo TZVWebCam::GetPropertyRange(TZVWebCamProperty property) {
  CheckProperty(property);
  return FPropertyInfos[property];
}

}  // namespace vidpack
