// Small routines that all folders use: time, the frame counter, texts and camera makers' names.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Clock.h>
#include <vidpack/platform/Color.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/System.h>
#include <vidpack/platform/Text.h>

namespace vidpack {

// --- Time, in milliseconds

inline int64_t ZVMGetTickCount() { return TickCount(); }
// Since the first call.
VIDPACK_EXPORT int64_t ZVMGetTickCountSinceStart();

VIDPACK_EXPORT void ZVInitFPS(TZVFPS& counter);
// Counts frames (a negative count takes some back) and gives the frames of the last finished
// window. A window ends at the first call more than a second after it began.
VIDPACK_EXPORT double ZVRecalcFPS(int count, TZVFPS& counter);

// --- Texts

inline std::string StringToUtf8(std::u16string_view text) { return Utf16ToUtf8(text); }
inline std::u16string ZVUtf8ToString(std::string_view text) { return Utf8ToUtf16(text); }

// One byte for each UTF-16 unit, its low one; no code page.
VIDPACK_EXPORT std::string ZVUnicodeStringToAnsiString7(std::u16string_view text);
VIDPACK_EXPORT std::u16string ZVAnsiStringToUnicodeString7(std::string_view bytes);
// The same from and to UTF-8.
VIDPACK_EXPORT std::string ZVStringToAnsiString7(std::string_view text);
VIDPACK_EXPORT std::string ZVAnsiStringToString7(std::string_view bytes);

inline std::string ZVIntToStr(int value) { return std::to_string(value); }
// Up to 15 significant digits, in the decimal separator of the process's locale.
VIDPACK_EXPORT std::string ZVFloatToStr(long double value);
inline std::string ZVBoolToStr(bool value) { return value ? "True" : "False"; }
// Counts from 1; 0 when absent. Both texts end at their first zero byte.
VIDPACK_EXPORT int ZVPos(std::string_view part, std::string_view text);
inline std::string ZVLowerCase(std::string_view text) { return UnicodeLowerCase(text); }
VIDPACK_EXPORT std::string ConvertToString(TByteView bytes, size_t count);

// --- Memory. The ranges may overlap.

VIDPACK_EXPORT void zeromemory(void* address, size_t count);
VIDPACK_EXPORT void movememory(void* destination, const void* source, size_t count);
inline void copymemory(void* destination, const void* source, size_t count) {
  movememory(destination, source, count);
}

// --- Camera makers

// The makers whose name occurs in a device's, in any letter case.
VIDPACK_EXPORT TZVCameraTypes ConvertDeviceNameToCameraTypes(std::string_view deviceName);
VIDPACK_EXPORT bool IsCamRange(TZVCameraTypes makers, std::string_view deviceName);

// --- The system

// Puts the folder at the front of PATH unless it is in it. Libraries are not searched for there.
VIDPACK_EXPORT void ZVMAddToPathEnvironmentVar(std::string_view folder);

// There are no visual styles here, so a system colour stays one; the canvas resolves it when it
// draws.
inline TColor MZVGetSysColor(TColor color, bool /*unused*/ = false) { return color; }
// Whether they work is only known when a painter tries them.
constexpr bool IsSupportedOpenGL() { return true; }
constexpr bool IsSupportedDirectX() { return true; }

// Two bitmaps of one size are both converted to 24 bits.
VIDPACK_EXPORT bool EqualBitmap(TBitmap& a, TBitmap& b);
VIDPACK_EXPORT void AssignImageToImage(const TBitmap& source, TBitmap& destination,
                                       bool copyPixelFormat);

}  // namespace vidpack
