/*
 * Defines the pointers to FFmpeg's entry points, null until a load fills them, and supplies the
 * text helpers that FFmpeg's headers offer only as macros or inline functions. The char* forms
 * write to the caller's buffer, which for timestamps must hold 32 bytes.
 */
#include <vidpack/engines/internal/MzvffmpegEntries.h>

#include <charconv>

namespace vidpack::av {
namespace {

constexpr size_t kTimestampSize = 32;

char* CopyTimestamp(char* buffer, const std::string& text) {
  // copy returns how many characters it took, 31 at most, so the closing zero always fits.
  buffer[text.copy(buffer, kTimestampSize - 1)] = 0;
  return buffer;
}

}  // namespace

#define VIDPACK_DEFINE(library, need, name, type) TEntry<type> name = nullptr;
VIDPACK_FFMPEG_ENTRIES(VIDPACK_DEFINE)

std::string av_ts2str(int64_t timestamp) {
  return timestamp == kAVNoTimestamp ? "NOPTS" : std::to_string(timestamp);
}

std::string av_ts2timestr(int64_t timestamp, TAVRational timeBase) {
  if (timestamp == kAVNoTimestamp) return "NOPTS";
  char text[kTimestampSize];
  const double seconds = av_q2d(timeBase) * static_cast<double>(timestamp);
  // Six significant digits: 135000 at 1/90000 gives "1.5".
  return {text, std::to_chars(text, std::end(text), seconds, std::chars_format::general, 6).ptr};
}

std::string av_err2str(int error) {
  char text[64];
  return av_make_error_string(text, sizeof text, error);
}

char* av_ts_make_string(char* buffer, int64_t timestamp) {
  return CopyTimestamp(buffer, av_ts2str(timestamp));
}

char* av_ts_make_time_string(char* buffer, int64_t timestamp, TAVRational timeBase) {
  return CopyTimestamp(buffer, av_ts2timestr(timestamp, timeBase));
}

char* av_make_error_string(char* buffer, size_t size, int error) {
  // Leaves a valid empty string when av_strerror is not loaded.
  if (size > 0) *buffer = 0;
  if (av_strerror) av_strerror(error, buffer, size);
  return buffer;
}

}  // namespace vidpack::av
