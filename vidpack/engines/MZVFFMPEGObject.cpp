/*
 * Passes the playing and writing calls of TZVMFFMPEG on to the core object it owns, and adds state
 * changes, error reports, URLs and frame pacing. A step that throws EFFmpegFailure is turned by
 * Attempt into a stored code, a state change and events. Pacing builds on three methods:
 * ComputeVideoFrameDelay gives the wait, ShouldDropFrame judges whether the frame is late, and
 * DoOnDropFrame limits how many are skipped.
 */
#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/engines/MZVFFmpegFailure.h>
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/internal/MZVFFMPEGCore.h>
#include <vidpack/netclient/Mzvinetutils.h>

namespace vidpack {
namespace {

// A frame that is due sooner than this counts as late.
constexpr double kLeastFrameDelay = 0.01;
constexpr int kMostDropsInARow = 5;

constexpr std::pair<int, std::string_view> kErrorTexts[] = {
    {1, "Unable to open input file"},
    {2, "Unable to find stream info"},
    {3, "Unable to find video stream"},
    {4, "Unable to open codec"},
    {5, "Cannot initialize the conversion context"},
    {6, "Cannot allocate an AVFrame structure"},
    {7, "Codec not found"},
    {8, "Could not allocate video codec context"},
    {9, "Could not allocate raw picture buffer"},
    {10, "Error encoding frame: %s"},
    {11, "Error while decoding"},
    {12, "Encoder does not support sample format"},
    {13, "Could not get sample buffer size"},
    {14, "Could not setup audio frame"},
    {15, "Error while writing video frame: %s"},
    {16, "Could not open \"%s\": %s"},
    {17, "Error occurred when opening output file: %se"},
    {28, "Error format context"},
    {29, "Error writable data"},
    {30, "Wrong codec type"},
    {31, "Error on supplying video or audio frame to an encoder"},
    {32, "Error on Supplying raw packet data to a decoder"},
};

// Code 16 with "a.mp4" and "denied" gives: ffmpeg: Could not open "a.mp4": denied. The search goes
// on behind each inserted argument, so a "%s" within a file name is not filled in. Surplus
// arguments are ignored, and a code outside the table gives an empty text.
std::string ErrorText(int code, const TStrings& arguments) {
  std::string text;
  for (const auto& [known, pattern] : kErrorTexts) {
    if (known == code) text = "ffmpeg: " + std::string(pattern);
  }
  size_t place = 0;
  for (const std::string& argument : arguments) {
    place = text.find("%s", place);
    if (place == text.npos) break;
    text.replace(place, 2, argument);
    place += argument.size();
  }
  return text;
}

}  // namespace

TZVMFFMPEG::TZVMFFMPEG(TObject* owner)
    : Owner(owner), FCore(std::make_unique<TZVMFFMPEGCore>(*this)) {
  if (IsSupportedFFmpeg()) FCore->State = zvffmsInit;
}

TZVMFFMPEG::~TZVMFFMPEG() {
  OnNextAudioFragment = nullptr;  // its source may be gone
  VideoEncodeDeinit();
  FCore->SetState(zvffmsNone);
}

TZVFFMState TZVMFFMPEG::State() const { return FCore->State; }
bool TZVMFFMPEG::Terminated() const { return FCore->Terminated; }
bool TZVMFFMPEG::PacedByArrival() const { return FCore->PacedByArrival; }
int64_t TZVMFFMPEG::InputBytes() const { return FCore->InputBytes; }
TZVCriticalSection& TZVMFFMPEG::Section() { return FCore->Section; }
void TZVMFFMPEG::PlayVideo(const std::string& fileName) { FCore->PlayVideo(fileName); }
void TZVMFFMPEG::Abort() { FCore->Abort(); }
double TZVMFFMPEG::ComputeVideoFrameDelay(double pts) { return FCore->ComputeVideoFrameDelay(pts); }
bool TZVMFFMPEG::VideoEncodeFile(const std::string& fileName) {
  return FCore->VideoEncodeFile(fileName);
}
void TZVMFFMPEG::EncodeVideoFrameAndAudio() { FCore->EncodeVideoFrameAndAudio(); }
void TZVMFFMPEG::VideoEncodeDeinit() { FCore->VideoEncodeDeinit(); }
bool TZVMFFMPEG::AudioEncodeInit(const std::string& fileName, int bitrate, int sampleRate,
                                 int channels, TZVSampleFormat sampleFormat, int codecId,
                                 const std::string& codecName) {
  return FCore->AudioEncodeInit(fileName, bitrate, sampleRate, channels, sampleFormat, codecId,
                                codecName);
}
bool TZVMFFMPEG::ConvertAudioStream(TByteView input, TZVAudioBufferArray& outBuffers, int& outSize,
                                    TAVSampleFormat inSampleFormat, int inSampleRate,
                                    uint64_t inChannelLayout, int inChannels) {
  return FCore->ConvertAudioStream(input, outBuffers, outSize, inSampleFormat, inSampleRate,
                                   inChannelLayout, inChannels);
}
TZVAudioBufferArray TZVMFFMPEG::AudioEncodeGetOutputBuffers() {
  return FCore->AudioEncodeGetOutputBuffers();
}
bool TZVMFFMPEG::AudioEncodeFrame(int bufferSize) { return FCore->AudioEncodeFrame(bufferSize); }

void TZVMFFMPEGCore::SetState(TZVFFMState state) {
  // Only a call that really changes the state raises events, so setting zvffmsStopping twice in a
  // row gives one OnStopped.
  if (State.exchange(state) == state) return;
  Media.OnChangeState(Media.Owner, state);
  if (state == zvffmsStopping || state == zvffmsError) Media.OnStopped(Media.Owner);
}

// Err is stored before the state changes, so handlers of OnChangeState and OnStopped can already
// read it; OnError comes last. A further error in zvffmsError raises OnError alone.
void TZVMFFMPEGCore::ShowErrorEx(int code, const TStrings& arguments) {
  Media.Err = code;
  SetState(zvffmsError);
  Media.OnError(Media.Owner, code, ErrorText(code, arguments));
}

// False means that the error has already been reported, so the caller need not do it again.
// Exceptions of other types pass through.
bool TZVMFFMPEGCore::Attempt(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const EFFmpegFailure& failure) {
    ShowErrorEx(failure.Code, failure.Arguments);
    return false;
  }
}

void TZVMFFMPEGCore::Abort() {
  // Set before the events, so that a thread they wake finds it true.
  Terminated = true;
  Aborted.SetEvent();
  QueueChanged.SetEvent();
}

// Encoding keeps a ":" or "@" in the login from splitting the URL: "a@b" with "c:d" gives
// "a%40b:c%3Ad@".
std::string TZVMFFMPEG::GetUserInfo() const {
  return UserName.empty() ? "" : PercentEncode(UserName) + ":" + PercentEncode(UserPassword) + "@";
}

std::string TZVMFFMPEG::GetPort(const std::string& fileName) const {
  int port = 0;
  if (StartsText(fileName, "rtsp://")) port = RTSPPort;
  if (StartsText(fileName, "http://")) port = HTTPPort;
  return port == 0 ? "" : ":" + std::to_string(port);
}

std::string TZVMFFMPEGCore::MakeURL(const std::string& fileName) {
  std::string scheme, host, path, user, password;
  std::string port =
      std::to_string(StartsText(fileName, "rtsp://") ? Media.RTSPPort : Media.HTTPPort);
  ParseURL(fileName, scheme, host, path, user, password, port);
  if (scheme.empty() || host.empty()) return fileName;

  std::string userInfo = Media.GetUserInfo();
  if (!user.empty()) {
    // The URL's own login wins over the stored one. It goes back as it was written, while the
    // decoded form is stored, because GetUserInfo encodes it again.
    userInfo = user + ":" + password + "@";
    Media.UserName = PercentDecode(user);
    Media.UserPassword = PercentDecode(password);
  }
  return scheme + userInfo + host + (port.empty() || port == "0" ? "" : ":" + port) + path;
}

// Call it once for each frame, since every call moves the timer on. The first starts it at the
// present time and gives 0. With the timer at 100.00 and timestamps 10.00 and then 10.04, the
// second frame is due at 100.04: asked at 100.01 the result is 0.03, at 100.07 it is -0.03.
double TZVMFFMPEGCore::ComputeVideoFrameDelay(double pts) {
  // A jump in the stream's time is taken as one more step like the last.
  const double step = pts - std::exchange(VideoTimer.LastPts, pts);
  if (step > 0 && step < 1) VideoTimer.LastDelay = step;

  const double now = static_cast<double>(TickCount() - AudioCorrectionMs) / 1000;
  VideoTimer.Timer = VideoTimer.Timer == 0 ? now : VideoTimer.Timer + VideoTimer.LastDelay;
  return VideoTimer.Timer - now;
}

// The first frame has a delay of 0 and would count as late, hence its exemption. Without FrameDrop
// a delay of -0.03 is raised to 0.01 and the frame is shown; with it the delay is left as it was.
bool TZVMFFMPEG::ShouldDropFrame(double& delay, bool isFirstFrame) const {
  if (delay >= kLeastFrameDelay || isFirstFrame) return false;
  if (!FrameDrop) delay = kLeastFrameDelay;
  return FrameDrop;
}

// Late frames in a row count from 1 to 5 and are dropped; the sixth is shown and sets the count
// back to 0, as a frame on time does too.
bool TZVMFFMPEG::DoOnDropFrame(bool dropIt) {
  if (dropIt && ++FrameDropCount <= kMostDropsInARow) return true;
  FrameDropCount = 0;
  return false;
}

int TZVMFFMPEG::GetInAudioSampleSize() const { return GetFFmpegSampleSize(InAudioSampleFormat); }

}  // namespace vidpack
