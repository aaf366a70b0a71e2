// The GStreamer player against gst-launch-1.0 running the same pipeline into a fakesink.
#include <sys/resource.h>
#include <vidpack/engines/MZVGSTObject.h>

#include <chrono>

#include "bench/Bench.h"
#include "tests/support/Clips.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RtspServer.h"
#include "tests/support/Wait.h"

namespace {

using namespace vidpack;
using namespace vidpack::bench;
using namespace vidpack::test;

constexpr int kFramesPerSec = 25;
constexpr int kSeconds = 8;
constexpr int kFrames = kFramesPerSec * kSeconds - kFramesPerSec;  // a margin for the start

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](timeval time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The pipeline without our sink: gst-launch-1.0 runs it until `buffers` have arrived.
std::string ReferenceCommand(const std::string& launch, int buffers) {
  const std::string sink = "appsink name=mysink";
  std::string pipeline = launch;
  pipeline.replace(pipeline.find(sink), sink.size(),
                   "fakesink num-buffers=" + std::to_string(buffers));
  return "gst-launch-1.0 -q " + pipeline + " > /dev/null";
}

}  // namespace

VIDPACK_COMPARISON(GStreamerPlaying) {
  const TTempDir dir;
  const TRtspServer server(
      {.Clip = MakeClip(dir.File("a.mp4"), {.Seconds = kSeconds, .Width = 1280, .Height = 720})});
  TZVMGstreamer player;
  player.SetSourceName(server.URL());
  player.SourceVideoFormat.With([](TZVGVideoFormat& format) { format.VideoType = zvgfH264; });
  std::atomic<int> frames = 0;
  std::atomic<double> firstFrame = 0;
  player.OnNewImage = [&](TObject*, TZVMBitmap&) {
    if (frames++ == 0) firstFrame = Now();
  };
  StartThread(player);
  // The server makes its media for the first client; neither side should pay for that.
  RunShell(ReferenceCommand(player.BuildLaunchString(), 1));

  // Timed after one play of its own, as a host that runs for long sees it: the first pipeline of a
  // process also loads the plug-ins into it.
  const double coldStart = Now();
  player.PlayVideoStream();
  static_cast<void>(PumpUntil([&] { return frames > 0; }, 60000));
  const double coldFirst = firstFrame - coldStart;
  player.StopAndWaitFor(true);
  frames = 0;

  const double start = Now();
  const double before = CpuSeconds();
  player.PlayVideoStream();
  static_cast<void>(PumpUntil([&] { return frames >= kFrames; }, 60000));
  const double ours = CpuSeconds() - before;
  const double oursFirst = firstFrame - start;
  player.StopAndWaitFor(true);
  const std::string launch = player.LastLaunchText();

  double referenceFirst = Now();
  RunShell(ReferenceCommand(launch, 1));
  referenceFirst = Now() - referenceFirst;
  const double beforeReference = ChildCpuSeconds();
  RunShell(ReferenceCommand(launch, kFrames));
  const double reference = ChildCpuSeconds() - beforeReference;

  Report(state, {"GStreamer 720p H.264 over RTSP, first frame / gst-launch-1.0", "s", oursFirst,
                 referenceFirst, AtMost, 1.15});
  Report(state, {"GStreamer first frame of a process's first play / gst-launch-1.0", "s", coldFirst,
                 referenceFirst, AtMost, 1.15});
  Report(state,
         {"GStreamer 720p H.264 over RTSP, CPU a frame / gst-launch-1.0", "ms",
          1000 * ours / std::max(1, frames.load()), 1000 * reference / kFrames, AtMost, 1.15});
}
