#include <vidpack/devices/MZVFilePlayer.h>
#include <vidpack/engines/MZVFFMpegCommon.h>

#include <filesystem>

namespace vidpack {
namespace {

constexpr int kFirstBrightness = 96;
constexpr int kFirstContrast = 4;

std::string NameWithoutFolder(const std::string& fileName) {
  return std::filesystem::path(fileName).filename().string();
}

}  // namespace

TZVPlayer::TZVPlayer(IDeviceOwner& camera, std::string fileName, std::unique_ptr<TZVMFFMPEG> engine)
    : FCamera(camera),
      FFileName(std::move(fileName)),
      FAlias(NameWithoutFolder(FFileName)),
      FEngine(std::move(engine)) {}

TZVPlayer::~TZVPlayer() { StopAndWait(); }

void TZVPlayer::PlayVideoStream() {
  if (FAborting || Terminated()) return FCamera.CallClearLastFrame();
  FRun = true;
  Event.SetEvent();
}

void TZVPlayer::Abort() {
  FAborting = true;
  TZVDeviceThread::Abort();
  if (FEngine) FEngine->Abort();
}

int TZVPlayer::VideoWidth() const { return FEngine ? FEngine->ScaledVideoWidth.load() : 0; }

int TZVPlayer::VideoHeight() const { return FEngine ? FEngine->ScaledVideoHeight.load() : 0; }

void TZVPlayer::SetIndexSoundChannal(int index) {
  const int clamped = std::min(index, GetSoundStreamsCount());
  FIndexSoundChannal = clamped < 0 ? -1 : clamped;
}

int TZVPlayer::GetColorControlProperty(TZVColorControlProperty control) {
  return control == zvccpBrightness ? kFirstBrightness
         : control == zvccpContrast ? kFirstContrast
                                    : 0;
}

void TZVPlayer::Execute() {
  while (!Terminated()) {
    Event.WaitFor(kInfinite);
    if (Terminated()) break;
    if (!FRun.exchange(false)) continue;
    Play();
    break;  // an FFmpeg object plays once
  }
}

void TZVPlayer::Play() {
  FPlaying = true;
  FCamera.DoOnVideoStart();
  FCamera.CallBeginVideoStream();
  int status = kStatusFailure;
  if (FEngine) {
    TZVMFFMPEG& engine = *FEngine;
    engine.OnChangeState = [this](TObject*, TZVFFMState state) {
      if (state == zvffmsPlaying) FCamera.DoOnStartVideoStream();
    };
    engine.OnNewImage = [this](TObject*, TZVMBitmap& frame) {
      if (FAborting || Terminated()) return false;
      try {
        FCamera.CamDrawImage(frame);
        FCamera.ReportDataRead(int64_t(4) * frame.Width() * frame.Height(), FFileName);
      } catch (...) {
        // a consumer's fault must not end the play
      }
      return true;
    };
    if (!FAborting && !Terminated()) engine.PlayVideo(FFileName);
    const int error = engine.Err;
    status = FAborting || error == 0 || error == kAVErrorEOF ? kStatusSuccess : kStatusFailure;
  }
  FPlaying = false;
  FCamera.DoOnEndVideoStream(status);
  FCamera.CallDoneVideoStream(status);
}

}  // namespace vidpack
