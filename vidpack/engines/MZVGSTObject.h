// The camera's second engine: a thread that runs a GStreamer pipeline for an RTSP, HTTP or UDP
// stream and takes each decoded frame from its application sink in the frame bitmap's own four
// bytes a pixel (24-bit BGR when the host's launch text asks for it). A launch text
// builds the stream pipelines; test, file, memory and web-camera sources, and file, network and
// window sinks, are built element by element. See docs/gstreamer.md.
//
// The camera sets it up on the main thread; the pipeline runs on the player's thread, and frames
// come on GStreamer's streaming threads.
#pragma once

#include <vidpack/engines/Mzvgstreamer.h>
#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVDeviceThread.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Guarded.h>
#include <vidpack/platform/Screen.h>

#include <memory>
#include <span>

struct _GstAppSink;
struct _GstAppSrc;

namespace vidpack {

enum TZVGSourceDevice : uint8_t {
  zvgdsWebCam,
  zvgdsRTSP,
  zvgdsMJPEG,
  zvgdsFile,
  zvgdsHTTP,
  zvgdsUDP,
  zvgdsDeviceName,
  zvgdsMemory,
  zvgdsVideoTest
};
enum TZVGDestDevice : uint8_t {
  zvgddWindow,
  zvgddGrabber,
  zvgddFile,
  zvgddRTSP,
  zvgddMJPEG,
  zvgddMemory,
  zvgddTV_OUT
};
enum TZVGState : uint8_t { zvgsStart, zvgsPlaying, zvgsStopping, zvgsPause, zvgsError };
enum TZVGProtocol : uint8_t { zvgpUDP, zvgpTCP };
enum TZVGFormat : uint8_t {
  zvgfRAW,
  zvgfRGB,
  zvgfYUV,
  zvgfJPEG,
  zvgfH264,
  zvgfAVI_H264,
  zvgfAVI_MPEG,
  zvgfMP4_MPEG,
  zvgfMP4_H264,
  zvgfNone
};
// The number is videoscale's "method".
enum TZVGVideoScaleMethod : uint8_t { zvgvfNearest, zvgvfBilinear, zvgvf4Tap, zvgvfLanzos };
// GStreamer's raw video formats; FormatNameText gives each one's name.
enum TZVGFormatName : uint8_t {
  zvgfnNone,
  zvgfnI420,
  zvgfnYV12,
  zvgfnYUY2,
  zvgfnUYVY,
  zvgfnAYUV,
  zvgfnRGBx,
  zvgfnBGRx,
  zvgfnxRGB,
  zvgfnxBGR,
  zvgfnRGBA,
  zvgfnBGRA,
  zvgfnARGB,
  zvgfnABGR,
  zvgfnRGB,
  zvgfnBGR,
  zvgfnY41B,
  zvgfnY42B,
  zvgfnYVYU,
  zvgfnY444,
  zvgfnv210,
  zvgfnv216,
  zvgfnNV12,
  zvgfnNV21,
  zvgfnGRAY8,
  zvgfnGRAY16_BE,
  zvgfnGRAY16_LE,
  zvgfnv308,
  zvgfnRGB16,
  zvgfnBGR16,
  zvgfnRGB15,
  zvgfnBGR15,
  zvgfnUYVP,
  zvgfnA420,
  zvgfnRGB8P,
  zvgfnYUV9,
  zvgfnYVU9,
  zvgfnIYU1,
  zvgfnARGB64,
  zvgfnAYUV64,
  zvgfnr210,
  zvgfnI420_10LE,
  zvgfnI420_10BE,
  zvgfnI422_10LE,
  zvgfnI422_10BE
};
// Empty for zvgfnNone.
VIDPACK_EXPORT const char* FormatNameText(TZVGFormatName name);

struct VIDPACK_EXPORT TZVGVideoFormat {
  TZVGFormat VideoType = zvgfRGB;
  TZVGFormatName FormatName = zvgfnNone;
  int FrameWidth = 0;
  int FrameHeight = 0;
  int BPP = 24;
  int Depth = 24;
  struct {
    int Numerator = 1;
    int Denominator = 1;
  } Aspect;
  struct {
    uint32_t MaskRed = 255;
    uint32_t MaskGreen = 65280;
    uint32_t MaskBlue = 16711680;
  } Mask;
  struct {
    int frames = 0;
    int sec = 0;
  } framerate;
};

using TZVGChangeStateEvent = TEvent<void(TObject* sender, TZVGState state)>;
using TZVGErrorEvent = TEvent<void(TObject* sender, int errorCode, const std::string& text)>;
using TZVGNewDataEvent = TEvent<void(TObject* sender, TByteView buffer, int width, int height)>;
// An empty `buffer` asks how many bytes the next frame has; else fill it and give the bytes
// filled. 0 ends the stream.
using TZVGNeedData = TEvent<uint32_t(TObject* sender, std::span<uint8_t> buffer)>;

class VIDPACK_EXPORT TZVMGstreamer : public TZVDeviceThread {
 public:
  // `owner` is the sender of OnLogin.
  explicit TZVMGstreamer(TObject* owner = nullptr);
  ~TZVMGstreamer() override;

  TObject* GetOwner() const { return FOwner; }

  // --- Requests to the player's thread; the last one wins. Any thread.

  void PlayVideoStream() override;
  // False when it was not playing. With `isWaiting`, returns when the pipeline has gone.
  bool StopAndWaitFor(bool isWaiting);
  void Stop() override { StopAndWaitFor(true); }
  bool IsVideoPlaying() const override { return IsPlaying(); }
  void Abort() override;

  bool IsStart() const { return IsPlay; }
  bool IsPlaying() const { return IsPlay || State == 4; }

  // --- These run on the player's thread.

  // A reconnection keeps the stream's state, so that it does not start again for the host.
  bool Play(bool reconnects = false);
  bool StopPipeline();
  bool Pause();

  // --- Where the video comes from and where it goes. While playing, a change restarts it.

  TZVGSourceDevice SourceDevice() const { return FSourceDevice; }
  void SetSourceDevice(TZVGSourceDevice value);
  TZVGDestDevice DestDevice() const { return FDestDevice; }
  void SetDestDevice(TZVGDestDevice value);
  // An address, a file or a device. A login in an address, percent-encoded, goes before UserName.
  std::string SourceName() const { return FSourceName.Get(); }
  void SetSourceName(const std::string& value);
  // For an address that names none; 0 for the protocol's usual one.
  uint16_t SourcePort() const { return FSourcePort; }
  void SetSourcePort(uint16_t value);
  std::string DeviceName() const { return FDeviceName.Get(); }
  void SetDeviceName(const std::string& value);
  uint16_t DeviceIndex() const { return FDeviceIndex; }
  void SetDeviceIndex(uint16_t value);
  std::string DestFile() const { return FDestFile.Get(); }
  void SetDestFile(const std::string& value);
  TZVGProtocol DestProtocol() const { return FDestProtocol; }
  void SetDestProtocol(TZVGProtocol value);
  std::string DestHost() const { return FDestHost.Get(); }
  void SetDestHost(const std::string& value);
  uint16_t DestPort() const { return FDestPort; }
  void SetDestPort(uint16_t value);
  std::string UserAgent() const { return FUserAgent.Get(); }
  void SetUserAgent(const std::string& value);
  // The window of a zvgddWindow sink; 0 for a window of its own.
  TWindowHandle ControlDest() const { return FControlDest; }
  void SetControlDest(TWindowHandle value);
  void SetFramePerSec(double value) override;

  // --- Settings that the next Play reads

  TGuarded<std::string> UserName, UserPassword;
  TGuarded<std::string> LaunchString;        // replaces the built pipeline up to videoconvert
  TGuarded<std::string> LaunchStringMiddle;  // goes before videoconvert
  TGuarded<std::string> ApplicationName;
  TGuarded<TZVGVideoFormat> SourceVideoFormat, DestVideoFormat;
  TZVMFProxyMode ProxyMode = zvmNoProxy;
  TGuarded<std::string> ProxyHost, ProxyUsername, ProxyPassword;
  int ProxyPort = 0;
  std::atomic<bool> AutoRedirectURL = true;
  std::atomic<int> JPEGQuality = 85;
  std::atomic<int> UDPBufferSize = 524288;
  std::atomic<int> Latency = 100;  // ms
  std::atomic<int> KBitrate = 2048;
  std::atomic<int> Threads = 0;
  std::atomic<bool> SlicedThreads = false;
  std::atomic<bool> UseVideoScale = false;
  std::atomic<bool> UseQueue = false;
  // Frames go to OnNewImageData, for the camera's pipeline, in place of OnNewImage.
  std::atomic<bool> UseZVCameraBuffer = false;
  std::atomic<bool> AddBorders = false;
  std::atomic<bool> Dither = false;
  std::atomic<double> Envelope = 2.0;
  std::atomic<double> Sharpen = 0.0;
  std::atomic<double> Sharpness = 1.0;
  std::atomic<TZVGVideoScaleMethod> Method = zvgvfBilinear;
  // Above 100, a frame that comes this many percent of a frame's duration late is dropped.
  std::atomic<int> DropFrameDelayThreshold = 0;
  // OnNewImage through the main thread.
  std::atomic<bool> SynchronizeNewImage = false;
  // The sender of the stream and login events.
  TObject* ZVCameraEventSender = nullptr;
  // A network stream that fails or ends is opened again at once, and ends only after five tries in
  // a row that show no picture, as a camera left unattended needs.
  std::atomic<bool> Reconnects = false;

  // Stored only.
  bool SetFlipHorizontallyFlipVertically(bool horizontally, bool vertically) override;
  bool FlipHorizontally() const { return (FFlip & 1) != 0; }
  void SetFlipHorizontally(bool value) {
    SetFlipHorizontallyFlipVertically(value, FlipVertically());
  }
  bool FlipVertically() const { return (FFlip & 2) != 0; }
  void SetFlipVertically(bool value) {
    SetFlipHorizontallyFlipVertically(FlipHorizontally(), value);
  }
  std::atomic<int> Brightness = 0, Contrast = 0;

  // --- What it did

  // GStreamer's state: 1 NULL, 3 PAUSED, 4 PLAYING.
  std::atomic<int> State = 1;
  // An element graph is being built or runs.
  std::atomic<bool> IsPlay = false;
  TZVGState GetState() const { return FState; }
  // The status of the last end.
  int ErrorCode() const { return FErrorCode; }
  // The launch text of the last Play; empty for an element graph.
  std::string LastLaunchText() const { return FLastLaunchText.Get(); }

  // --- Events. Those of the stream and the login come on the main thread, the rest on the
  // player's or a streaming thread.

  TZVGChangeStateEvent OnChangeState;
  TZVGErrorEvent OnError;
  TZVMGStreamerLogEvent OnLog;
  TNotifyEvent OnPlayed, OnPaused, OnStopped, OnVideoStart;  // never raised
  TZVImageEvent OnNewImage;
  TZVNewImageDataEvent OnNewImageData;
  TZVGNewDataEvent OnNewData;
  TZVGNeedData OnNeedData;
  TNotifyEvent OnStartVideoStream;
  TZVCamDoneEvent OnEndVideoStream;
  TZVOnLoginEvent OnLogin;
  TZVOnLoginFailedEvent OnLoginFailed;

  // --- The pieces of the launch text

  std::string BuildLaunchString();
  std::string BuildSourceElement();
  std::string BuildDecoderElements() const;
  std::string BuildVideoScaleElement() const;
  std::string BuildCapsFilter() const;

  // --- For the element graph and GStreamer's callbacks

  void ChangeState(TZVGState state, int errorCode = 0);
  void Log(const std::string& text) { OnLog(this, text); }
  void NewSample(_GstAppSink* appSink);
  void NewPreroll(_GstAppSink* appSink);
  void NeedData(_GstAppSrc* appSrc);
  // `lent`, when given, holds the same pixels in the frame's own layout, lent by GStreamer.
  void DeliverFrame(TByteView data, int bitsPerPixel, int width, int height, bool isRGB,
                    TPixelBuffer* lent = nullptr);

 private:
  // The elements and the bus, and the state of the stream that runs through them.
  class TPipeline;
  struct TSourceAddress {
    std::string Scheme, Host, Path, Port, User, Password;
  };

  TSourceAddress SourceAddress() const;

  void Execute() override;
  void Restart(const std::function<void()>& change);
  void RaiseOnMainThread(const std::function<void()>& raise);

  TObject* FOwner;
  std::atomic<TZVGSourceDevice> FSourceDevice = zvgdsVideoTest;
  std::atomic<TZVGDestDevice> FDestDevice = zvgddGrabber;
  TGuarded<std::string> FSourceName, FDeviceName, FDestFile, FDestHost;
  TGuarded<std::string> FUserAgent{"Talmixo"};
  std::atomic<uint16_t> FSourcePort = 0, FDeviceIndex = 0, FDestPort = 7777;
  std::atomic<TZVGProtocol> FDestProtocol = zvgpUDP;
  std::atomic<TWindowHandle> FControlDest = 0;
  std::atomic<int> FFlip = 0;

  // The player's thread's own, and the streaming threads' while it runs.
  std::atomic<TZVGState> FState = zvgsStart;
  // OnStartVideoStream has come in this play; a reconnection raises it no more.
  std::atomic<bool> FHasStarted = false;
  std::atomic<int> FErrorCode = 0;
  TGuarded<std::string> FLastLaunchText;
  const std::unique_ptr<TPipeline> FPipeline;
};

}  // namespace vidpack
