#include <vidpack/devices/MZVFilePlayer.h>
#include <vidpack/engines/MZVFFMpegCommon.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/DebugText.h>
#include <vidpack/platform/internal/Math.h>

#include <cmath>
#include <filesystem>

namespace vidpack {
namespace {

constexpr int kFirstBrightness = 96;
constexpr int kFirstContrast = 4;
constexpr int kSilence = TZVFileGraph::kSilence;
// The graph's wait, and so how soon a stop is seen at the latest.
constexpr int kWaitStep = 100;
// How long the sound may take to drain once every stream has ended, before the graph's own end
// is given up for lost: far more than the sound server's buffer.
constexpr int kDrainMs = 1000;
// Seconds short of the length that count as its end: less than a frame.
constexpr double kEndSlack = 0.01;

std::string NameWithoutFolder(const std::string& fileName) {
  return std::filesystem::path(fileName).filename().string();
}

}  // namespace

TZVPlayer::TZVPlayer(IDeviceOwner& camera, std::string fileName, std::unique_ptr<TZVMFFMPEG> engine,
                     std::unique_ptr<TZVFileGraph> graph)
    : FCamera(camera),
      FFileName(std::move(fileName)),
      FAlias(NameWithoutFolder(FFileName)),
      FEngine(std::move(engine)),
      FGraph(FEngine ? nullptr : std::move(graph)) {}

TZVPlayer::~TZVPlayer() {
  StopAndWait();
  DestroyVideoDevice();
}

void TZVPlayer::CreateVideoDevice() { EnsureGraph(); }

void TZVPlayer::DestroyVideoDevice() {
  const TLockGuard lock(FOpenMutex);
  if (FGraph) FGraph->Close();
}

TZVFileGraph* TZVPlayer::EnsureGraph() {
  if (!FGraph) return nullptr;
  const TLockGuard lock(FOpenMutex);
  if (FGraph->IsOpen()) return FGraph.get();
  const bool opened = FGraph->Open(FFileName, [this](const TZVMBitmap& frame) {
    if (!FAborting && !Terminated() && !Application().Terminated()) DeliverFrame(frame);
  });
  if (!opened) return nullptr;
  FRewind = false;
  if (FBalanceSet) SetBalance(FBalance);
  if (FVolumeSet) SetVolume(GetVolumeScale());
  return FGraph.get();
}

void TZVPlayer::PlayVideoStream() {
  if (FAborting || Terminated()) return FCamera.CallClearLastFrame();
  RunVideo();
}

void TZVPlayer::Abort() {
  FAborting = true;
  TZVDeviceThread::Abort();
  if (FEngine) FEngine->Abort();
  // The player's thread stops the graph once its wait returns.
  if (FGraph) FGraph->Interrupt();
}

int TZVPlayer::VideoWidth() const {
  return FEngine ? FEngine->ScaledVideoWidth.load() : FGraph ? FGraph->Width() : 0;
}

int TZVPlayer::VideoHeight() const {
  return FEngine ? FEngine->ScaledVideoHeight.load() : FGraph ? FGraph->Height() : 0;
}

TZVFileGraph* TZVPlayer::OpenGraph() const {
  return FGraph && FGraph->IsOpen() ? FGraph.get() : nullptr;
}

double TZVPlayer::GetVideoLength() const {
  auto* graph = OpenGraph();
  return graph ? graph->Duration() : -1.0;
}

double TZVPlayer::GetVideoPosition() const {
  auto* graph = OpenGraph();
  return graph ? graph->Position() : -1.0;
}

double TZVPlayer::GetVideoSpeed() const {
  auto* graph = OpenGraph();
  return graph ? graph->Rate() : -1.0;
}

void TZVPlayer::SetVideoPosition(double seconds) {
  auto* graph = OpenGraph();
  if (!graph) return;
  FRewind = false;
  graph->SetPosition(seconds);
}

void TZVPlayer::SetVideoSpeed(double rate) {
  if (auto* graph = OpenGraph()) graph->SetRate(rate);
}

void TZVPlayer::SetVolume(int volume) {
  volume = std::clamp(volume, 0, 100);
  // A hundredth of the scale is a fiftieth of a decade: 50 is -15.05 dB.
  FVolume = (volume > 0 ? int(RoundHalfEven(5000.0 * std::log10(double(volume)))) : 0) + kSilence;
  FVolumeSet = true;
  auto* graph = OpenGraph();
  if (!graph) return;
  if (FIndexSoundChannal == -1) {
    EnabledAllSoundStream(true);
  } else {
    SetSoundStream(FIndexSoundChannal);
  }
}

int TZVPlayer::GetVolume() {
  auto* graph = OpenGraph();
  if (!graph) return 0;
  const int index = FIndexSoundChannal;
  FVolume = graph->StreamVolume(index == -1 ? 0 : index);
  return GetVolumeScale();
}

int TZVPlayer::GetVolumeScale() const {
  const int volume = FVolume;
  if (volume <= kSilence) return 0;
  return int(RoundHalfEven(std::pow(10.0, (volume - kSilence) / 5000.0)));
}

void TZVPlayer::SetBalance(int balance) {
  balance = std::max(balance, 0);
  FBalance = balance;
  FBalanceSet = true;
  auto* graph = OpenGraph();
  if (graph) graph->SetBalance(balance < 100 ? (balance - 100) * 100 : 0);
}

int TZVPlayer::GetBalance() const {
  auto* graph = OpenGraph();
  return graph ? 100 + graph->Balance() / 100 : 100;
}

int TZVPlayer::GetSoundStreamsCount() const {
  auto* graph = OpenGraph();
  return graph ? graph->SoundStreamCount() : 0;
}

int TZVPlayer::GetVolumeSoundStream(int index) const {
  auto* graph = OpenGraph();
  return graph ? graph->StreamVolume(index) : kSilence;
}

void TZVPlayer::SetSoundStream(int index) {
  auto* graph = OpenGraph();
  if (!graph) return;
  for (int i = 0; i < graph->SoundStreamCount(); ++i)
    graph->SetStreamVolume(i, i == index ? FVolume.load() : kSilence);
}

void TZVPlayer::EnabledSoundStream(int index, bool enabled) {
  if (auto* graph = OpenGraph()) graph->SetStreamVolume(index, enabled ? FVolume.load() : kSilence);
}

void TZVPlayer::EnabledAllSoundStream(bool enabled) {
  auto* graph = OpenGraph();
  if (!graph) return;
  for (int i = 0; i < graph->SoundStreamCount(); ++i)
    graph->SetStreamVolume(i, enabled ? FVolume.load() : kSilence);
}

void TZVPlayer::SetIndexSoundChannal(int index) {
  const int clamped = std::min(index, GetSoundStreamsCount());
  FIndexSoundChannal = clamped < 0 ? -1 : clamped;
  if (FIndexSoundChannal == -1) {
    FAllSound = true;
  } else {
    SetSoundStream(FIndexSoundChannal);
  }
}

void TZVPlayer::SetAllSound(bool value) {
  EnabledAllSoundStream(value);
  FAllSound = value;
  if (value) FIndexSoundChannal = -1;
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
    if (TakeStopRequest()) return Abort();
    if (!TakeRunRequest()) continue;
    Play();
    if (!FGraph) break;  // an FFmpeg object plays once
  }
}

void TZVPlayer::Play() {
  FPlaying = true;
  FShown = false;
  FCamera.DoOnVideoStart();
  FCamera.CallBeginVideoStream();
  int status = kStatusFailure;
  std::string cause = FGraph ? "GStreamer could not play it" : "no engine to play it";
  if (FGraph) {
    status = PlayGraph();
  } else if (FEngine) {
    TZVMFFMPEG& engine = *FEngine;
    engine.OnError = [&cause](TObject*, int code, const std::string& text) {
      cause = text + " (" + std::to_string(code) + ")";
    };
    engine.OnChangeState = [this](TObject*, TZVFFMState state) {
      if (state == zvffmsPlaying) FCamera.DoOnStartVideoStream();
    };
    engine.OnNewImage = [this](TObject*, TZVMBitmap& frame) {
      if (FAborting || Terminated()) return false;
      DeliverFrame(frame);
      return true;
    };
    if (!FAborting && !Terminated()) engine.PlayVideo(FFileName);
    const int error = engine.Err;
    status = FAborting || error == 0 || error == kAVErrorEOF ? kStatusSuccess : kStatusFailure;
  }
  // A file read to its end without one picture that decodes has shown nothing.
  if (status == kStatusSuccess && !FShown && !FAborting && !Terminated()) {
    status = kStatusFailure;
    cause = "no picture in it decodes";
  }
  if (status == kStatusFailure && !FAborting && !Terminated())
    DebugText("devices", "file player: cannot play " + FFileName + ": " + cause);
  FPlaying = false;
  FCamera.DoOnEndVideoStream(status);
  FCamera.CallDoneVideoStream(status);
}

void TZVPlayer::DeliverFrame(const TZVMBitmap& frame) {
  FShown = true;
  // A consumer's fault is reported and must not end the play.
  // A file comes from no host, so the traffic meter hears nothing of it.
  CallAndReport([&] { FCamera.CamDrawImage(frame); });
}

int TZVPlayer::PlayGraph() {
  if (FAborting || Terminated()) return kStatusSuccess;
  TZVFileGraph* const opened = EnsureGraph();
  if (!opened) return kStatusFailure;
  TZVFileGraph& graph = *opened;
  // After the end the file plays again from its start.
  if (FRewind.exchange(false)) graph.SetPosition(0);
  FCamera.DoOnStartVideoStream();
  int status = graph.Run() ? kStatusSuccess : kStatusFailure;
  GetVolume();  // what the graph starts with
  // The graph tells the end of the file once every sink has drained, but after a seek a sound
  // sink may never do so. So the end of the file also ends the play: every stream handed its end,
  // or the position at the length and no longer moving, with time for the sound to drain.
  bool ended = false;
  bool streamsEnded = false;
  double lastPosition = -1;
  int64_t drainedBy = -1;
  while (status == kStatusSuccess && !ended && !FAborting && !Terminated()) {
    const TZVFileGraph::TWaitResult result = graph.Wait(kWaitStep);
    if (result == TZVFileGraph::zvfgError) status = kStatusFailure;
    streamsEnded = streamsEnded || result == TZVFileGraph::zvfgStreamsEnded;
    const double length = graph.Duration();
    const double position = graph.Position();
    const bool atEnd = length > 0 && position >= length - kEndSlack && position == lastPosition;
    lastPosition = position;
    if (!streamsEnded && !atEnd) {
      drainedBy = -1;
    } else if (drainedBy < 0) {
      drainedBy = ZVMGetTickCount() + kDrainMs;
    }
    ended = result == TZVFileGraph::zvfgEnd || (drainedBy >= 0 && ZVMGetTickCount() >= drainedBy);
  }
  if (status == kStatusFailure) {
    // A graph in error is opened afresh by the next play.
    DestroyVideoDevice();
    return status;
  }
  // Paused where it stopped, for the controls and the next play.
  graph.Stop();
  if (ended) FRewind = true;
  return status;
}

}  // namespace vidpack
