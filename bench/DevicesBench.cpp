// A web camera's frame against its conversion alone, and a file played against the ffmpeg command
// decoding it, by processor time.
#include <sys/resource.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/imaging/Mzvyuvtorgb.h>

#include <cstring>

#include "bench/Bench.h"
#include "tests/devices/FakeCamera.h"
#include "tests/support/Clips.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/Wait.h"

namespace {

using namespace vidpack;
using namespace vidpack::bench;
using namespace vidpack::test;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](timeval time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

VIDPACK_COMPARISON(WebCamFrame) {
  const auto fake = TFakeCamera::Install({{FourCC("YUYV"), {{kWidth, kHeight}}}});
  fake->SampleIntervalMs = 0;
  const std::vector<uint8_t> sample = fake->Picture();
  // The fake driver copies each sample, where a real one lets the camera's hardware write it; that
  // copy is the reference's too. Frames go into a few buffers in turn, as the pool gives them.
  std::vector<uint8_t> driverBuffer(sample.size());
  std::vector<std::vector<uint32_t>> frames4(4, std::vector<uint32_t>(kWidth * kHeight));
  size_t next = 0;
  const double conversion = SecondsPerCall(20, [&] {
    std::memcpy(driverBuffer.data(), sample.data(), sample.size());
    YUY2ToRGB(driverBuffer, frames4[next++ % frames4.size()], kWidth, kHeight);
  });

  constexpr int kFrames = 300;
  std::atomic<int> frames = 0;
  double ours = 0;
  {
    TZVCamera camera;
    camera.SetDeviceType(zvdtWebCamera);
    camera.SetVideoDeviceIndex(0);
    camera.OnGetImage = [&](TObject*, TZVMBitmap&) { ++frames; };
    camera.PlayVideoStream();
    static_cast<void>(PumpUntil([&] { return frames >= 10; }));
    const int first = frames;
    const double before = CpuSeconds();
    static_cast<void>(PumpUntil([&] { return frames >= first + kFrames; }));
    ours = (CpuSeconds() - before) / (frames - first);
    camera.Abort();
  }
  SetCaptureSystemCalls(nullptr);
  Report(state, {"720p YUY2 sample to OnGetImage, against its copy and conversion", "ms",
                 ours * 1000, conversion * 1000, AtMost, 1.2});
}

// The CPU of playing a 720p file, and of the ffmpeg command decoding it to BGRA.
std::pair<double, double> FilePlayingCpu(bool useFFmpeg) {
  const TTempDir dir;
  const std::string clip =
      MakeClip(dir.File("a.mp4"), {.Seconds = 6, .Width = kWidth, .Height = kHeight});
  const double commandBefore = ChildCpuSeconds();
  RunShell("ffmpeg -v error -y -i " + clip + " -f rawvideo -pix_fmt bgra /dev/null");
  const double reference = ChildCpuSeconds() - commandBefore;

  TZVCamera camera;
  camera.FFMpegProperty().SetUseFFMpeg(useFFmpeg);
  camera.FFMpegProperty().SetAudio(false);
  camera.SetDeviceType(zvdtFile);
  camera.SetSourceFileName(clip);
  bool ended = false;
  int frames = 0;
  camera.OnGetImage = [&](TObject*, TZVMBitmap&) { ++frames; };
  camera.OnEndVideoStream = [&](TObject*, int) { ended = true; };
  const double before = CpuSeconds();
  camera.PlayVideoStream();
  static_cast<void>(PumpUntil([&] { return ended; }, 60000));
  return {CpuSeconds() - before, reference};
}

VIDPACK_COMPARISON(FilePlaying) {
  const auto [ours, reference] = FilePlayingCpu(true);
  Report(state, {"720p file played, against ffmpeg decoding it to BGRA", "s", ours, reference,
                 AtMost, 1.15});
}

VIDPACK_COMPARISON(FilePlayingThroughGStreamer) {
  const auto [ours, reference] = FilePlayingCpu(false);
  Report(state, {"720p file played through GStreamer, against ffmpeg decoding it to BGRA", "s",
                 ours, reference, AtMost, 1.15});
}
