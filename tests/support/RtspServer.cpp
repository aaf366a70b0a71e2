#include "tests/support/RtspServer.h"

#include <csignal>

#include "tests/support/Files.h"

namespace vidpack::test {
namespace {

std::string VideoSource(const TRtspOptions& options) {
  if (!options.Clip.empty()) return "filesrc location=" + options.Clip + " ! qtdemux ! h264parse";
  return "videotestsrc is-live=true pattern=" + options.Pattern +
         " ! video/x-raw,format=I420,width=" + std::to_string(options.Width) +
         ",height=" + std::to_string(options.Height) +
         ",framerate=" + std::to_string(options.FramesPerSec) +
         "/1 ! x264enc tune=zerolatency speed-preset=ultrafast threads=1 key-int-max=10";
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

}  // namespace vidpack::test
