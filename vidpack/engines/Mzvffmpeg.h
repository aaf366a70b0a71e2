// Nothing of FFmpeg is linked: the first question whether it is there finds and loads it. Without
// it nothing raises; its users fall back or stay inactive.
#pragma once

#include <vidpack/engines/MZVFFMpegCommon.h>
#include <vidpack/platform/Export.h>

#include <string>

namespace vidpack {

// Where the libraries are; empty for the system's own search. Set it before the first question.
VIDPACK_EXPORT extern std::string FFMpegDirectory;

// --- What the last load found

// The file names; empty for a library that is missing. Only swresample may be.
VIDPACK_EXPORT extern std::string dll_av_format, dll_av_codec, dll_av_util, dll_sws_lib,
    dll_swr_lib;
// The last failure. An optional entry point that is missing leaves its text after a good load too.
VIDPACK_EXPORT extern std::string libFFMPEG_dynamic_dll_error;
VIDPACK_EXPORT extern bool init_ffmpeg;
VIDPACK_EXPORT extern TZVVER_FFMPEG zvFFMPEG;
VIDPACK_EXPORT extern int zvFFmpegLibAVFormatVersionMajor;

// Any thread; cheap after the first call.
VIDPACK_EXPORT bool IsSupportedFFmpeg();

// Loads anew, and on success stores `directory` in FFMpegDirectory. Nothing may be playing or
// recording meanwhile.
VIDPACK_EXPORT void LoadFFMpegLibraries(const std::string& directory);

// --- The steps of those two

// Takes the newest complete set of matching libraries whose layout this build knows.
VIDPACK_EXPORT void libFFMPEG_dynamic_dll_init(const std::string& directory);
VIDPACK_EXPORT void libFFMPEG_dynamic_dll_done();
VIDPACK_EXPORT void RegisterFFMPEG();
VIDPACK_EXPORT void UnregisterFFMPEG();
VIDPACK_EXPORT int LockManagerCallback(void** mutex, int operation);

constexpr TZVVER_FFMPEG ChooseFFmpegFamily(int formatMajor, bool codecAllocatesFrames,
                                           bool hasFindStreamInfo) {
  if (codecAllocatesFrames) return hasFindStreamInfo ? zvffmpeg_Ver2 : zvffmpeg_Ver1;
  if (formatMajor >= 1 && formatMajor <= 57) return zvffmpeg_Ver3;
  if (formatMajor == 58) return zvffmpeg_Ver4;
  return formatMajor == 59 ? zvffmpeg_Ver5 : zvffmpeg_Ver6;
}

// For the package's shut-down. The next question loads again.
VIDPACK_EXPORT void FinalizeFFmpeg();

}  // namespace vidpack
