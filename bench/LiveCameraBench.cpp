// A live RTSP camera whose pictures carry the time they were made, read through the FFmpeg road,
// the GStreamer road, ffmpeg's own read loop and a plain GStreamer pipeline, one after the other in
// one run: how late each shows the picture, how long its first picture takes, and its processor
// time a frame.
#include <sys/resource.h>
#include <vidpack/engines/MZVFFMPEGObject.h>
#include <vidpack/engines/MZVGSTObject.h>
#include <vidpack/platform/MainThread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "bench/Bench.h"
#include "tests/support/RtspServer.h"
#include "tests/support/Wait.h"

namespace {

using namespace vidpack;
using namespace vidpack::bench;
using namespace vidpack::test;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFramesPerSec = 25;
constexpr int kFrames = 8 * kFramesPerSec;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](timeval time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What one reader of the camera showed.
struct TRun {
  double FirstFrame = 0;  // s from the start to the first picture
  double Delay = 0;       // ms, the median age of the pictures after the first second
  double CpuPerFrame = 0;
};

// Notes the age of each picture as it arrives.
class TAges {
 public:
  void Start() { FStart = Now(); }
  void Note(const TZVMBitmap& picture) {
    const std::optional<double> age = PictureAge(picture, kFramesPerSec);
    const std::scoped_lock lock(FMutex);
    if (FAges.empty()) FFirst = Now() - FStart;
    if (age) FAges.push_back(*age);
  }
  int Count() {
    const std::scoped_lock lock(FMutex);
    return static_cast<int>(FAges.size());
  }
  TRun Result(double cpuSeconds) {
    const std::scoped_lock lock(FMutex);
    std::vector<double> late(FAges.begin() + std::min<size_t>(FAges.size(), kFramesPerSec),
                             FAges.end());
    std::ranges::sort(late);
    return {FFirst, late.empty() ? 0 : late[late.size() / 2],
            cpuSeconds / std::max<size_t>(1, FAges.size())};
  }

 private:
  std::mutex FMutex;
  std::vector<double> FAges;
  double FStart = 0;
  double FFirst = 0;
};

TRun FFmpegRoad(const std::string& url) {
  TAges ages;
  TZVMFFMPEG media(nullptr);
  media.OnNewImage = [&](TObject*, TZVMBitmap& picture) {
    ages.Note(picture);
    return ages.Count() < kFrames;
  };
  const double before = CpuSeconds();
  ages.Start();
  media.PlayVideo(url);
  return ages.Result(CpuSeconds() - before);
}

TRun GStreamerRoad(const std::string& url) {
  TAges ages;
  TZVMGstreamer player;
  player.SetSourceName(url);
  player.Latency = 0;
  player.SourceVideoFormat.With([](TZVGVideoFormat& format) { format.VideoType = zvgfH264; });
  player.OnNewImage = [&](TObject*, TZVMBitmap& picture) { ages.Note(picture); };
  StartThread(player);
  const double before = CpuSeconds();
  ages.Start();
  player.PlayVideoStream();
  // Not PumpUntil: its timer would wake this thread every 2 ms and count against the player.
  static_cast<void>(WaitUntil([&] { return ages.Count() >= kFrames; }, 60000));
  const double cpu = CpuSeconds() - before;
  player.StopAndWaitFor(true);
  return ages.Result(cpu);
}

// Reads the BGRA pictures that a command writes to its standard output.
TRun ReadPictures(const std::string& command, int width = kWidth, int height = kHeight) {
  TAges ages;
  TZVMBitmap picture;
  const double before = ChildCpuSeconds();
  ages.Start();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  for (int frame = 0; frame < kFrames; ++frame) {
    const std::span<uint32_t> pixels = picture.Overwrite(width, height);
    if (std::fread(pixels.data(), pixels.size_bytes(), 1, pipe) != 1) break;
    ages.Note(picture);
  }
  pclose(pipe);
  return ages.Result(ChildCpuSeconds() - before);
}

// Processor time a frame of a command that decodes kFrames pictures into BGRA and drops them.
double CommandCpuPerFrame(const std::string& command) {
  const double before = ChildCpuSeconds();
  RunShell(command);
  return (ChildCpuSeconds() - before) / kFrames;
}

std::string FFmpegCommand(const std::string& url, const std::string& output) {
  return "ffmpeg -v error -rtsp_transport tcp -i " + url + " -an -frames:v " +
         std::to_string(kFrames) + " -vsync 0 -pix_fmt bgra " + output;
}

std::string GStreamerCommand(const std::string& url, const std::string& sink) {
  return "gst-launch-1.0 -q rtspsrc location=" + url +
         " latency=0 ! rtph264depay ! h264parse ! avdec_h264 ! videoconvert ! "
         "video/x-raw,format=BGRA ! " +
         sink;
}

}  // namespace

VIDPACK_COMPARISON(LiveCamera) {
  const TRtspServer server({.Width = kWidth,
                            .Height = kHeight,
                            .FramesPerSec = kFramesPerSec,
                            .Stamped = true,
                            .Sound = true});
  const std::string url = server.URL();
  const std::string frames = std::to_string(kFrames);
  // The server makes its media for the first client; no reader should pay for that.
  static_cast<void>(ReadPictures(FFmpegCommand(url, "-frames:v 1 -f rawvideo -")));

  const TRun ffmpegRoad = FFmpegRoad(url);
  const TRun gstreamerRoad = GStreamerRoad(url);
  const TRun ffmpeg = ReadPictures(FFmpegCommand(url, "-f rawvideo -"));
  const TRun gstreamer =
      ReadPictures(GStreamerCommand(url, "identity eos-after=" + frames + " ! fdsink fd=1"));
  const double ffmpegCpu = CommandCpuPerFrame(FFmpegCommand(url, "-f null -"));
  const double gstreamerCpu =
      CommandCpuPerFrame(GStreamerCommand(url, "fakesink num-buffers=" + frames) + " > /dev/null");

  std::printf(
      "peers: ffmpeg's read loop %.0f ms late, first frame %.2f s; GStreamer pipeline %.0f "
      "ms late, first frame %.2f s\n",
      ffmpeg.Delay, ffmpeg.FirstFrame, gstreamer.Delay, gstreamer.FirstFrame);
  const double bestDelay = std::min(ffmpeg.Delay, gstreamer.Delay);
  Report(state, {"Live camera delay, FFmpeg road / best peer + 40 ms", "ms", ffmpegRoad.Delay,
                 bestDelay + 40, AtMost, 1});
  Report(state, {"Live camera delay, GStreamer road / best peer + 40 ms", "ms", gstreamerRoad.Delay,
                 bestDelay + 40, AtMost, 1});
  Report(state, {"Live camera first frame, FFmpeg road / GStreamer pipeline", "s",
                 ffmpegRoad.FirstFrame, gstreamer.FirstFrame, AtMost, 1.5});
  Report(state, {"Live camera first frame, GStreamer road / GStreamer pipeline", "s",
                 gstreamerRoad.FirstFrame, gstreamer.FirstFrame, AtMost, 1.5});
  Report(state, {"Live camera 640x360, CPU a frame, FFmpeg road / ffmpeg", "ms",
                 1000 * ffmpegRoad.CpuPerFrame, 1000 * ffmpegCpu, AtMost, 1.1});
  Report(state, {"Live camera 640x360, CPU a frame, GStreamer road / GStreamer pipeline", "ms",
                 1000 * gstreamerRoad.CpuPerFrame, 1000 * gstreamerCpu, AtMost, 1.1});
}

// The GStreamer road against GStreamer's own pipeline, which ends in the same BGRA pictures, at
// the camera's size and at 1080p, where a copy of each frame weighs most.
VIDPACK_COMPARISON(LiveCameraGStreamer) {
  const std::string frames = std::to_string(kFrames);
  for (const TSize size : {TSize{kWidth, kHeight}, TSize{1920, 1080}}) {
    const TRtspServer server({.Width = size.Width,
                              .Height = size.Height,
                              .FramesPerSec = kFramesPerSec,
                              .Stamped = true,
                              .Sound = true});
    const std::string url = server.URL();
    static_cast<void>(ReadPictures(GStreamerCommand(url, "identity eos-after=1 ! fdsink fd=1"),
                                   size.Width, size.Height));

    const TRun road = GStreamerRoad(url);
    const TRun pipeline =
        ReadPictures(GStreamerCommand(url, "identity eos-after=" + frames + " ! fdsink fd=1"),
                     size.Width, size.Height);
    const double pipelineCpu = CommandCpuPerFrame(
        GStreamerCommand(url, "fakesink num-buffers=" + frames) + " > /dev/null");

    const std::string name = "Live camera " + std::to_string(size.Width) + "x" +
                             std::to_string(size.Height) + ", GStreamer road / GStreamer pipeline";
    Report(state, {name + ", CPU a frame", "ms", 1000 * road.CpuPerFrame, 1000 * pipelineCpu,
                   AtMost, 1.05});
    Report(state, {name + ", delay", "ms", road.Delay, pipeline.Delay, AtMost, 1});
  }
}
