// The texts of the exceptions that the library raises. They are not translated.
#pragma once

namespace vidpack {

// `inline` lets many source files include these constants without a second definition at link
// time. Each points to a string literal, which lives as long as the program, so the pointer may be
// kept.
inline constexpr const char* mzvmsgErrorWrongParameters = "Wrong parameters";
inline constexpr const char* mzvmsgErrorWavSavingNotImplemented =
    "Saving WAV file is not implemented yet";
inline constexpr const char* mzvmsgErrorCannotPauseBecauseNotRecording =
    "Cannot pause: recording is not started";
inline constexpr const char* mzvmsgErrorUnsupportedAudioFormat = "Unsupported audio format";
inline constexpr const char* mzvmsgErrorTooOldFFmpeg = "Too old version of FFmpeg";
inline constexpr const char* mzvmsgErrorTooSmallInputBufferForAudioRecording =
    "Too small input buffer for audio encoding";
inline constexpr const char* mzvmsgErrorCreatingTimer = "Timer creation failed";
inline constexpr const char* mzvmsgErrorInvalidGUID = "Invalid GUID value";
// A WAV file is a RIFF container of type WAVE with a format chunk and a data chunk; separate texts
// show which of the four identifiers was wrong.
inline constexpr const char* mzvmsgErrorWrongIdRIFF = "Wrong idRIFF";
inline constexpr const char* mzvmsgErrorWrongIdWAVE = "Wrong idWAVE";
inline constexpr const char* mzvmsgErrorWrongIdFmt = "Wrong idFmt";
inline constexpr const char* mzvmsgErrorWrongIdData = "Wrong idData";
inline constexpr const char* mzvmsgErrorUnknownWAVFormat = "Unknown WAV format";
// This text and the next spell out class names, which no compiler check ties to the classes; a
// rename has to change them by hand.
inline constexpr const char* mzvmsgErrorTZVCamSoundExpected = "TZVCamSound is expected";
inline constexpr const char* mzvmsgErrorTZVCamSoundAlreadyAssigned =
    "TZVCamSound is already assigned to this TZVCamera";
// Blames the bitmap's format, while the next two blame the output, a stream or a file.
inline constexpr const char* mzvmsgErrorUnsupportedBitmapPixelFormat =
    "Cannot save bitmap as JPEG with the specified PixelFormat";
inline constexpr const char* mzvmsgErrorWritingJPEGToStream = "Error writing JPEG to stream";
inline constexpr const char* mzvmsgErrorWritingJPEGToFile = "Error writing JPEG to file";
inline constexpr const char* mzvmsgErrorWebCamDoesNotSupportProperty =
    "The selected web camera does not support the specified property";
inline constexpr const char* mzvmsgErrorWebCamGetPropertyError =
    "Error while reading property value";
inline constexpr const char* mzvmsgErrorWebCamPropertyAccessError =
    "Error when accessing a web camera property";
inline constexpr const char* mzvmsgErrorUnknownDataType = "Unknown data type";

}  // namespace vidpack
