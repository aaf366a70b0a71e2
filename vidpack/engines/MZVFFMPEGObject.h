// The one object through which the library uses FFmpeg. It plays a stream or a file, or it writes
// one. The camera, the recorder and the audio player each drive one; a host may too.
#pragma once

#include <vidpack/engines/Mzvffmpeg.h>
#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVCriticalSection.h>
#include <vidpack/foundation/MZVTrack.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Text.h>

#include <memory>

namespace vidpack {

struct TZVMFFMPEGCore;

// zvffmsNone: FFmpeg is missing. A run goes Init, Starting, Playing, Stopping or Error, Init.
enum TZVFFMState : uint8_t {
  zvffmsNone,
  zvffmsInit,
  zvffmsStarting,
  zvffmsPlaying,
  zvffmsStopping,
  zvffmsError
};

// The codes of OnError and Err. Those from 18 to 27 have no text.
enum TZVFFMError : int {
  zvffeOpenInput = 1,
  zvffeStreamInfo = 2,
  zvffeNoVideoStream = 3,
  zvffeOpenDecoder = 4,
  zvffeScaler = 5,
  zvffeAllocFrame = 6,
  zvffeAllocContext = 8,
  zvffeEncode = 10,
  zvffeWrite = 15,
  zvffeOpenFile = 16,
  zvffeWriteHeader = 17,
  zvffeOpenVideoEncoder = 18,
  zvffeAllocPicture = 19,
  zvffeOpenAudioEncoder = 20,
  zvffeAllocAudioFrame = 21,
  zvffeAllocSamples = 22,
  zvffeNoEncoder = 23,
  zvffeNewStream = 24,
  zvffeNoResampler = 25,
  zvffeInitResampler = 26,
  zvffeResample = 27,
  zvffeOutputFormat = 28,
  zvffeNotWritable = 29,
  zvffeWrongCodecType = 30,
  zvffeSendFrame = 31,
  zvffeSendPacket = 32
};

// Err when the input ended before its first packet; kAVErrorEOF when it ended later.
inline constexpr int kAVErrorEmptyStream = static_cast<int>(0xA0475542);

using TZVFFMChangeStateEvent = TEvent<void(TObject* sender, TZVFFMState state)>;
using TZVFFMErrorEvent = TEvent<void(TObject* sender, int errorCode, const std::string& text)>;
using TZVFFMNewImageEvent = TEvent<bool(TObject* sender, TZVMBitmap& image)>;
using TZVFFMGetPositionEvent = TEvent<void(TObject* sender, int64_t& position)>;
using TZVMNextVideoFrameEvent = TEvent<void(TZVMBitmap& picture)>;
using TZVMNextAudioFragmentEvent =
    TEvent<void(uint8_t* buffer, int& sampleCount, bool allowIncomplete)>;

// Write the settings before a run, on the thread that makes it.
class VIDPACK_EXPORT TZVMFFMPEG : public TObject {
 public:
  // Any object can play and write.
  explicit TZVMFFMPEG(TObject* owner);
  // Not while PlayVideo runs. A file that is still open is completed.
  ~TZVMFFMPEG() override;
  TZVMFFMPEG(const TZVMFFMPEG&) = delete;
  TZVMFFMPEG& operator=(const TZVMFFMPEG&) = delete;

  // The sender of every event but OnGetAudio.
  TObject* Owner;
  TObject* GetOwner() const { return Owner; }

  // Any thread.
  TZVFFMState State() const;
  // Any thread: the bytes read from the address or the file since PlayVideo began; after each
  // packet, and after the opening.
  int64_t InputBytes() const;
  bool IsStart() const { return State() == zvffmsStarting; }
  bool IsPlaying() const { return State() == zvffmsPlaying; }

  // 0, a TZVFFMError, or the negative result with which FFmpeg ended the reading.
  std::atomic<int> Err = 0;

  TZVFFMChangeStateEvent OnChangeState;
  TNotifyEvent OnStopped;  // after the change to zvffmsStopping or zvffmsError
  TZVFFMErrorEvent OnError;

  // A decoder or an encoder by name; empty, or unknown, for the usual one.
  std::string VideoCodecName;
  std::string AudioCodecName;

  // Playing: what the decoder gives. Writing: what OnNextAudioFragment gives.
  TAVSampleFormat InAudioSampleFormat = avsfS16;
  int InAudioSampleRate = 44100;
  int InAudioChannels = 1;

  // --- Playing

  // Opens a URL or a file and hands out its frames, each at its time, until it ends, fails or is
  // aborted. A peer that is silent for 20 s ends it too. Events come on the calling thread.
  void PlayVideo(const std::string& fileName);

  // Any thread. It is for good: the object does not play again.
  void Abort();
  bool Terminated() const;

  // Put into a URL that has none of its own. The URL's login and that of OnLogin are stored here.
  std::string UserName;
  std::string UserPassword;
  int HTTPPort = 0;
  int RTSPPort = 0;
  // "user:password@", percent-encoded; empty without a user.
  std::string GetUserInfo() const;
  // ":port" for an rtsp:// or http:// name whose port is set.
  std::string GetPort(const std::string& fileName) const;

  // FFmpeg's options; they are passed only with UseFFMpegProperty.
  bool UseFFMpegProperty = false;
  TZVMFProxyMode ProxyMode = zvmNoProxy;
  std::string ProxyHost;
  int ProxyPort = 0;
  std::string ProxyUsername;  // not sent
  std::string ProxyPassword;  // not sent
  TZVProtocolsEx RTSPTransport = {zvpeTCP, zvpeUDP};
  TZVRTSPFlags RTSPFlags = {zvfPreferTCP};
  bool IsVideo = true;
  bool IsAudio = true;  // also decides whether sound is decoded
  int MaxDelay = 0;     // microseconds
  int STimeout = 0;     // microseconds
  int UdpFifoBufferSize = 1000000;
  int TimeOut = -1;  // -1: not passed
  int CountThreads = 0;
  int RecvBufferSize = 65535;
  bool IsTcpNodelay = false;
  int BitrateValue = 8000;
  int BitsValue = 32;
  int PktSize = 65535;
  bool IsOverrunNonfatal = true;
  int64_t ProbeSize = 5000000;
  TStrings CustomProperties;  // name=value
  void SetCustomProperties(const TStrings& value) { CustomProperties = value; }

  // A side that is 0 follows the other, so that the picture keeps its shape.
  bool UseVideoScale = false;
  int VideoWidth = 0;
  int VideoHeight = 0;
  TZVFFMpegFilter VideoFilter = zvffBilinear;
  bool FrameDrop = false;  // skips late frames, five in a row at most
  int MaxCountFrame = 0;   // only stored

  // The decoded and the delivered size of the last frame; they follow the stream. Any thread.
  std::atomic<int> InVideoWidth = 0;
  std::atomic<int> InVideoHeight = 0;
  std::atomic<int> ScaledVideoWidth = 0;
  std::atomic<int> ScaledVideoHeight = 0;
  // What OnGetAudio gets.
  int InAudioChannelsConverted = 0;
  TZVBitsPerSample InAudioBitsPerSample = zvbps16;

  TNotifyEvent OnStartPlay;
  // False ends the run. While sound is decoded it comes on a thread of its own, and its result
  // does not count.
  TZVFFMNewImageEvent OnNewImage;
  // Sound is decoded only when this is set. Its sender is the object itself.
  TZVAudioEvent OnGetAudio;
  // Asks how many samples have been played, so that the picture can follow; negative for unknown.
  TZVFFMGetPositionEvent OnGetAudioPlayPositon;
  TZVGetMediaStreamIndexEvent OnGetVideoStreamIndex;
  TZVGetMediaStreamIndexEvent OnGetAudioStreamIndex;
  // Both get the URL without its login.
  TZVOnLoginEvent OnLogin;
  TZVOnLoginFailedEvent OnLoginFailed;
  TNotifyEvent OnAborted;

  // The pacing, for the thread that delivers the frames. Times are seconds. A live source (RTSP,
  // RTP, UDP, SRT), and a network stream without timestamps (MJPEG over HTTP), is shown as it
  // arrives; a file, or another stream from HTTP, at the pace of its timestamps, which the sound's
  // play position steers. Any thread.
  bool PacedByArrival() const;
  // How long until the frame is due; negative when it is late.
  double ComputeVideoFrameDelay(double pts);
  // A late frame that is shown all the same gets a small delay.
  bool ShouldDropFrame(double& delay, bool isFirstFrame) const;
  // Whether it really is dropped.
  bool DoOnDropFrame(bool dropIt);
  int FrameDropCount = 0;
  // TickCount before the last blocking call.
  std::atomic<int64_t> DecCurTime = 0;

  // --- Writing. An encoder that lacks an audio value gets the nearest, which is stored back.

  bool UseVideo = true;
  bool UseAudio = true;
  int OutVideoCodecID = kAVCodecNone;  // none: the container's usual one
  int OutVideoBitrate = 800000;
  int OutVideoWidth = 0;
  int OutVideoHeight = 0;
  int OutVideoFramePerSec = 25;
  int OutVideoPixelFormat = 0;  // YUV420P
  int OutGoPSize = 12;
  int MaxBFrameCount = -1;  // -1: the encoder's own
  int ReferenceFrameCount = -1;
  int OutAudioCodecID = kAVCodecNone;
  int OutAudioBitrate = 64000;
  int OutAudioSampleRate = 44100;
  int OutAudioChannels = 1;  // follows the layout
  TAVSampleFormat OutAudioSampleFormat = avsfFLTP;
  uint64_t OutAudioChannelLayout = kAVLayoutStereo;

  // True while no file is open. Any thread.
  std::atomic<bool> ErrInit = true;
  bool HasVideoStream = false;
  bool HasAudioStream = false;
  // Whether the medium still takes data; an error ends that. Any thread.
  std::atomic<bool> EncodeVideo = false;
  std::atomic<bool> EncodeAudio = false;
  // One frame of the audio encoder, in samples and in bytes of each plane.
  int OutNbSamples = 0;
  int OutAudioBufferSize = 0;
  int OutAudioBufferSizeForWriting = 0;
  bool OutAudioPlanarFormat = false;
  // Bytes of one request of OnNextAudioFragment, or of ConvertAudioStream's buffer.
  int InAudioBufferSize = 0;

  int GetOutputVideoWidth() const { return OutVideoWidth; }
  int GetOutputVideoHeight() const { return OutVideoHeight; }
  int GetInAudioSampleSize() const;

  // Recursive. Every call below takes it; hold it across calls that belong together.
  void Lock() VIDPACK_ACQUIRE(Section()) { Section().SafeEnter(); }
  void Unlock() VIDPACK_RELEASE(Section()) { Section().Release(); }
  TZVCriticalSection& Section();

  // Video with optional sound; the object pulls both. An unknown extension gives MPEG-PS.
  bool VideoEncodeFile(const std::string& fileName);
  // One frame, and all the sound that is ready.
  void EncodeVideoFrameAndAudio();
  // Completes and closes the file, if one is open.
  void VideoEncodeDeinit();
  // Holds the last picture; assign the next, or leave it to have it repeated. It is cropped, or
  // filled up with black, to the file's size.
  TZVMNextVideoFrameEvent OnNextVideoFrame;
  // Asks for `sampleCount` interleaved samples; answer how many were written. Without
  // `allowIncomplete` give all or none.
  TZVMNextAudioFragmentEvent OnNextAudioFragment;

  // Sound alone; the caller pushes it. Convert each block, gather the result, and whenever there
  // are OutAudioBufferSizeForWriting bytes, copy them into the output buffers and encode them.
  bool AudioEncodeInit(const std::string& fileName, int bitrate, int sampleRate, int channels,
                       TZVSampleFormat sampleFormat, int codecId, const std::string& codecName);
  // `input` is whole, interleaved samples. The planes have `outSize` bytes each, and are good until
  // the next call.
  bool ConvertAudioStream(TByteView input, TZVAudioBufferArray& outBuffers, int& outSize,
                          TAVSampleFormat inSampleFormat, int inSampleRate,
                          uint64_t inChannelLayout, int inChannels);
  // All null while no file is open.
  TZVAudioBufferArray AudioEncodeGetOutputBuffers();
  int AudioEncodeGetOutputBufferCount() const {
    return OutAudioPlanarFormat ? OutAudioChannels : 1;
  }
  // 0 for a whole frame, or the bytes in each plane of a short last one. Always false.
  bool AudioEncodeFrame(int bufferSize);
  void AudioEncodeDeinit() { VideoEncodeDeinit(); }

 private:
  // The state of a run and of an open file, which the playing and the writing share
  // (internal/MZVFFMPEGCore.h).
  const std::unique_ptr<TZVMFFMPEGCore> FCore;
};

}  // namespace vidpack
