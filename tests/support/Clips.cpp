#include "tests/support/Clips.h"

#include <charconv>
#include <limits>

#include <vidpack/platform/Text.h>

#include "tests/support/Process.h"

namespace vidpack::test {
namespace {

using std::to_string;

std::string Probe(const std::string& path, const std::string& arguments) {
  const std::string lines =
      RunShell("ffprobe -v error -of default=nw=1:nk=1 " + arguments + " '" + path + "'");
  return lines.substr(0, lines.find('\n'));
}

}  // namespace

std::string MakeClip(const std::string& path, const TClipOptions& options) {
  std::string inputs;
  std::string outputs;
  if (!options.VideoCodec.empty()) {
    inputs += " -f lavfi -i testsrc2=size=" + to_string(options.Width) + "x" +
              to_string(options.Height) + ":rate=" + to_string(options.FramesPerSec);
    outputs += " -c:v " + options.VideoCodec;
    if (options.VideoCodec == "libx264") outputs += " -preset superfast";  // still has B-frames
  }
  if (!options.AudioCodec.empty()) {
    inputs += " -f lavfi -i sine=frequency=440:sample_rate=" + to_string(options.SampleRate);
    outputs += " -c:a " + options.AudioCodec + " -ac " + to_string(options.Channels);
  }
  const std::string length = to_string(static_cast<int>(options.Seconds * 1000)) + "ms";
  RunShell("ffmpeg -v error -y" + inputs + outputs + " -t " + length + " '" + path + "'");
  return path;
}

std::string ProbeStream(const std::string& path, std::string_view stream, std::string_view field) {
  const std::string count = StartsText(field, "nb_read") ? "-count_frames -count_packets " : "";
  return Probe(path, count + "-select_streams " + std::string(stream) +
                         " -show_entries stream=" + std::string(field));
}

std::string ProbeFormat(const std::string& path, std::string_view field) {
  return Probe(path, "-show_entries format=" + std::string(field));
}

double PointNumber(std::string_view text) {
  double number = std::numeric_limits<double>::quiet_NaN();
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

std::string DecodePictures(const std::string& path) {
  return RunCommand({"ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-sws_flags",
                     "bilinear", "-pix_fmt", "bgra", "-f", "rawvideo", "-"});
}

std::string DecodeSound(const std::string& path) {
  return RunCommand({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-"});
}

}  // namespace vidpack::test
