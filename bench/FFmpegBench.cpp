// Playing and recording against the ffmpeg command doing the same work, by processor time.
#include <sys/resource.h>
#include <vidpack/engines/MZVCamRecorder.h>
#include <vidpack/engines/MZVFFMPEGObject.h>

#include <cstring>
#include <thread>

#include "bench/Bench.h"
#include "tests/support/Clips.h"
#include "tests/support/Files.h"
#include "tests/support/RtspServer.h"

namespace {

using namespace vidpack;
using namespace vidpack::bench;
using namespace vidpack::test;

constexpr int kFramesPerSec = 25;
constexpr int kSeconds = 12;
constexpr int kFrames = kFramesPerSec * kSeconds;

// User plus system time of the children that have ended and been waited for. A child still running
// adds nothing yet, so a command's cost shows only as the difference between readings before and
// after it.
double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](timeval time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double CommandCpuSeconds(const std::string& arguments) {
  const double before = ChildCpuSeconds();
  RunShell("ffmpeg -v error -y " + arguments);
  return ChildCpuSeconds() - before;
}

double ResidentMegabytes() {
  const std::string status = ReadFile("/proc/self/status");
  // The 6 skips the label itself; stod then passes over the blanks and stops at the unit. The
  // kernel gives kB, so 204800 becomes 200.
  return std::stod(status.substr(status.find("VmRSS:") + 6)) / 1024;
}

}  // namespace

VIDPACK_COMPARISON(FFmpegPlaying) {
  const TTempDir dir;
  const TRtspServer server(
      {.Clip = MakeClip(dir.File("a.mp4"), {.Seconds = kSeconds, .Width = 1920, .Height = 1080})});
  TZVMFFMPEG media(nullptr);
  media.UseFFMpegProperty = true;
  int frames = 0;
  double earlyMemory = 0;
  double lateMemory = 0;
  media.OnNewImage = [&](TObject*, TZVMBitmap&) {
    // Samples at frame 100, when start-up allocations are over, and at frame 275, one second
    // before the end. Growth between the two points to memory kept per frame.
    if (++frames == kFrames / 3) earlyMemory = ResidentMegabytes();
    if (frames == kFrames - kFramesPerSec) lateMemory = ResidentMegabytes();
    return true;
  };
  const double before = CpuSeconds();
  media.PlayVideo(server.URL());
  const double ours = CpuSeconds() - before;
  // One decoding thread and one filter thread; the null output drops the BGRA pictures once they
  // are converted.
  const double reference = CommandCpuSeconds("-threads 1 -rtsp_transport tcp -i " + server.URL() +
                                             " -filter_threads 1 -pix_fmt bgra -f null -");

  Report(state, {"Play 1080p H.264 over RTSP / ffmpeg", "CPU s", ours, reference, AtMost, 1.15});
  // The factor 1.0 makes the count a double, since braces refuse to narrow an int that is not a
  // constant.
  Report(state, {"Frames played / frames sent", "frames", 1.0 * frames, kFrames, AtLeast, 1});
  Report(state,
         {"Memory while playing, late / early", "MB", lateMemory, earlyMemory, AtMost, 1.05});
}

VIDPACK_COMPARISON(FFmpegRecording) {
  constexpr int kWidth = 1280;
  constexpr int kHeight = 720;
  const TTempDir dir;
  std::vector<TZVMBitmap> pictures(kFramesPerSec);
  {
    // Lives in its own block so that the raw pixels, about 92 MB for 25 pictures, are freed before
    // any memory reading.
    const std::string pixels =
        DecodePictures(MakeClip(dir.File("a.mp4"), {.Width = kWidth, .Height = kHeight}));
    WriteFile(dir.File("a.bgra"), pixels);
    for (size_t i = 0; TZVMBitmap & picture : pictures) {
      const std::span<uint32_t> target = picture.Overwrite(kWidth, kHeight);
      // A picture takes 1280 * 720 * 4 = 3686400 bytes, so picture 2 starts at byte 7372800. at()
      // throws if the clip has no bytes at that offset.
      std::memcpy(target.data(), &pixels.at(i++ * target.size_bytes()), target.size_bytes());
    }
  }

  TZVMediaSource source;
  TZVCamRecorder recorder;
  recorder.SetVideoSource(&source);
  recorder.SetOutputFileName(dir.File("ours.mp4"));
  recorder.SetVideoWidth(kWidth);
  recorder.SetVideoHeight(kHeight);
  double earlyMemory = 0;
  const double before = CpuSeconds();
  recorder.SetActive(true);
  const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  for (int frame = 0; frame < kFrames; ++frame) {
    // Due times count from start, not from the previous frame, so a late frame does not delay the
    // rest: frame 299 is due at 11.96 s.
    std::this_thread::sleep_until(start + frame * std::chrono::milliseconds(1000 / kFramesPerSec));
    recorder.RecorderGetImage(&source, pictures[frame % pictures.size()], {}, 0);
    if (frame == kFrames / 2) earlyMemory = ResidentMegabytes();
  }
  const double lateMemory = ResidentMegabytes();
  // Stops before the last processor reading, so that finishing the file counts as ours, and before
  // ProbeStream takes the frame count from it. That count ends the reference's endlessly looped
  // input, so both sides encode equally many frames.
  recorder.SetActive(false);
  const double ours = CpuSeconds() - before;

  // -re: at the same pace, since an encoder that runs flat out finds its caches warm.
  const double reference = CommandCpuSeconds(
      "-re -stream_loop -1 -f rawvideo -pix_fmt bgra -s 1280x720 -r 25 -i " + dir.File("a.bgra") +
      " -frames:v " + ProbeStream(dir.File("ours.mp4"), "v:0", "nb_frames") +
      " -filter_threads 1 -pix_fmt yuv420p -c:v libx264 -b:v 800k -g 12 " + dir.File("theirs.mp4"));
  Report(state, {"Record 720p H.264 / ffmpeg", "CPU s", ours, reference, AtMost, 1.2});
  Report(state,
         {"Memory while recording, late / early", "MB", lateMemory, earlyMemory, AtMost, 1.05});
}
