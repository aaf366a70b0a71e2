/*
 * Turns the options into a GStreamer pipeline description and hands it, with the port, to a Python
 * script in a process of its own, then waits for the script's first line. PictureAge works apart
 * from the server object: it reads the number drawn into a received picture and compares it with
 * this process's steady clock, so it needs the camera's own frame rate.
 */
#include "tests/support/RtspServer.h"

#include <chrono>
#include <csignal>

#include "tests/support/Files.h"

namespace vidpack::test {
namespace {

// The stamp that rtsp_server.py draws: 32 cells in two rows along the top, white for 1.
constexpr int kStampBits = 32;
constexpr int kStampRows = 2;

std::string VideoSource(const TRtspOptions& options) {
  // A clip wins over the other picture options: size, frame rate, pattern and stamp then have no
  // effect.
  if (!options.Clip.empty()) return "filesrc location=" + options.Clip + " ! qtdemux ! h264parse";
  const std::string caps = "width=" + std::to_string(options.Width) +
                           ",height=" + std::to_string(options.Height) +
                           ",framerate=" + std::to_string(options.FramesPerSec) + "/1";
  // A key frame at least every 10 frames, 0.4 s at 25 a second, bounds a late client's wait for a
  // picture.
  const std::string encoder =
      " ! x264enc tune=zerolatency speed-preset=ultrafast threads=1 key-int-max=10";
  if (options.Stamped) {
    return "appsrc name=stamp is-live=true do-timestamp=true format=time stream-type=seekable"
           " caps=video/x-raw,format=GRAY8," +
           caps + " ! videoconvert ! video/x-raw,format=I420" + encoder;
  }
  // The pattern goes in unquoted, so "ball background-color=0xFF0000FF" sets a second property
  // too.
  return "videotestsrc is-live=true pattern=" + options.Pattern + " ! video/x-raw,format=I420," +
         caps + encoder;
}

std::vector<std::string> Command(const TRtspOptions& options) {
  std::string pipeline = VideoSource(options) + " ! rtph264pay name=pay0 pt=96 config-interval=-1";
  if (options.Sound) {
    pipeline +=
        " audiotestsrc is-live=true samplesperbuffer=320 ! audio/x-raw,rate=8000,channels=1"
        " ! alawenc ! rtppcmapay name=pay1";
  }
  std::vector<std::string> command = {kPython, SourceFile("tests/support/rtsp_server.py"),
                                      std::to_string(options.Port), pipeline};
  if (!options.UserName.empty())
    command.insert(command.end(), {options.UserName, options.Password});
  return command;
}

}  // namespace

TRtspServer::TRtspServer(const TRtspOptions& options)
    : FPort(options.Port), FProcess(Command(options)) {
  FProcess.ReadLine(3 * kPatienceMs);  // GStreamer's first start on a machine scans its plug-ins
}

std::string TRtspServer::URL() const {
  return "rtsp://127.0.0.1:" + std::to_string(FPort) + "/stream";
}

void TRtspServer::Stall() const { FProcess.Signal(SIGSTOP); }

void TRtspServer::Resume() const { FProcess.Signal(SIGCONT); }

std::optional<double> PictureAge(const TZVMBitmap& picture, int framesPerSec) {
  constexpr int columns = kStampBits / kStampRows;
  const int cellWidth = picture.Width() / columns;
  const int cellHeight = std::max(8, picture.Height() / 8);
  if (cellWidth < 1 || picture.Height() < kStampRows * cellHeight) return std::nullopt;
  uint32_t stamp = 0;
  for (int bit = 0; bit < kStampBits; ++bit) {
    // Samples the middle of the cell, away from edges that coding blurs. At 320x240 a cell is 20
    // by 30, so bit 17 is read at x 30, y 45.
    const int x = bit % columns * cellWidth + cellWidth / 2;
    const int y = bit / columns * cellHeight + cellHeight / 2;
    const uint32_t green = picture.ScanLine(y)[x] >> 8 & 0xFF;
    stamp = stamp << 1 | (green > 128 ? 1 : 0);
  }
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const auto nowSlot = static_cast<int64_t>(now * framesPerSec);
  // The unsigned difference survives the stamp's wrap at 32 bits. In slot 1005 a stamp of 1000
  // gives 5, so at 25 a second the age is 200 ms plus the part of this slot gone by. A stamp ahead
  // of the clock wraps to a huge age, refused below.
  const int64_t made = nowSlot - static_cast<uint32_t>(static_cast<uint32_t>(nowSlot) - stamp);
  const double age = (now - static_cast<double>(made) / framesPerSec) * 1000;
  if (age > 60000) return std::nullopt;  // not a stamp
  return age;
}

}  // namespace vidpack::test
