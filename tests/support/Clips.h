// Media files that the ffmpeg command makes at test time, and ffprobe as the judge of ours.
#pragma once

#include <string>
#include <string_view>

namespace vidpack::test {

struct TClipOptions {
  double Seconds = 1;
  int Width = 320;
  int Height = 240;
  int FramesPerSec = 25;
  std::string VideoCodec = "libx264";  // an encoder of the ffmpeg command; empty for no picture
  std::string AudioCodec;              // likewise, for a 440 Hz tone; empty for no sound
  int SampleRate = 44100;
  int Channels = 1;
};

// Writes a moving test picture into the container that the extension names. Gives `path` back.
std::string MakeClip(const std::string& path, const TClipOptions& options = {});

// One field ("codec_name", "width", "duration", "nb_read_frames") of one stream ("v:0", "a:0");
// empty when the file has no such stream.
std::string ProbeStream(const std::string& path, std::string_view stream, std::string_view field);
// One field of the container ("format_name", "duration").
std::string ProbeFormat(const std::string& path, std::string_view field);
// A number that a tool printed with a point ("1.500"), read alike whatever the user's locale, which
// the Qt application has put in force for strtod and std::stod. NaN when it is no number.
double PointNumber(std::string_view text);

// Every picture as BGRA, back to back.
std::string DecodePictures(const std::string& path);
// The sound as interleaved 16-bit samples at the file's own rate.
std::string DecodeSound(const std::string& path);

}  // namespace vidpack::test
