// Nothing of FFmpeg is linked: the first question whether it is there finds and loads it. Without
// it nothing raises; its users fall back or stay inactive.
#pragma once

#include <vidpack/engines/MZVFFMpegCommon.h>

#include <string>

namespace vidpack {

// Where the libraries are; empty for the system's own search. Set it before the first question.
extern std::string FFMpegDirectory;

// --- What the last load found

// The file names; empty for a library that is missing. Only swresample may be.
extern std::string dll_av_format, dll_av_codec, dll_av_util, dll_sws_lib, dll_swr_lib;
// The last failure. An optional entry point that is missing leaves its text after a good load too.
extern std::string libFFMPEG_dynamic_dll_error;
extern bool init_ffmpeg;
extern TZVVER_FFMPEG zvFFMPEG;
extern int zvFFmpegLibAVFormatVersionMajor;

// Any thread; cheap after the first call.
bool IsSupportedFFmpeg();

// Loads anew, and on success stores `directory` in FFMpegDirectory. Nothing may be playing or
// recording meanwhile.
void LoadFFMpegLibraries(const std::string& directory);

// --- The steps of those two

// Takes the newest complete set of matching libraries whose layout this build knows.
void libFFMPEG_dynamic_dll_init(const std::string& directory);
void libFFMPEG_dynamic_dll_done();
void RegisterFFMPEG();
void UnregisterFFMPEG();
int LockManagerCallback(void** mutex, int operation);

constexpr TZVVER_FFMPEG ChooseFFmpegFamily(int formatMajor, bool codecAllocatesFrames,
                                           bool hasFindStreamInfo) {
  if (codecAllocatesFrames) return hasFindStreamInfo ? zvffmpeg_Ver2 : zvffmpeg_Ver1;
  if (formatMajor >= 1 && formatMajor <= 57) return zvffmpeg_Ver3;
  if (formatMajor == 58) return zvffmpeg_Ver4;
  return formatMajor == 59 ? zvffmpeg_Ver5 : zvffmpeg_Ver6;
}

// For the package's shut-down. The next question loads again.
void FinalizeFFmpeg();

}  // namespace vidpack
