#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Graphics.h>

#include <algorithm>
#include <charconv>
#include <clocale>

namespace vidpack {

int64_t ZVMGetTickCountSinceStart() {
  static std::atomic<int64_t> start = ZVMGetTickCount();
  const int64_t since = start;
  const int64_t now = ZVMGetTickCount();
  if (now < since) start = now;
  return std::max<int64_t>(now - since, 0);
}

void ZVInitFPS(TZVFPS& counter) { counter = {.LastUpdate = ZVMGetTickCount()}; }

double ZVRecalcFPS(int count, TZVFPS& counter) {
  const int64_t now = ZVMGetTickCount();
  if (count < 0) {
    counter = {std::max(counter.LastFPS + count, 0.0), now, std::max(counter.nCount + count, 0)};
  } else if (now - counter.LastUpdate <= 1000) {
    counter.nCount += count;
  } else {
    counter = {static_cast<double>(counter.nCount), now, count};
  }
  return counter.LastFPS;
}

std::string ZVUnicodeStringToAnsiString7(std::u16string_view text) {
  return {text.begin(), text.end()};
}

std::u16string ZVAnsiStringToUnicodeString7(std::string_view bytes) {
  const TByteView unsignedBytes = AsBytes(bytes);
  return {unsignedBytes.begin(), unsignedBytes.end()};
}

std::string ZVStringToAnsiString7(std::string_view text) {
  return ZVUnicodeStringToAnsiString7(Utf8ToUtf16(text));
}

std::string ZVAnsiStringToString7(std::string_view bytes) {
  return Utf16ToUtf8(ZVAnsiStringToUnicodeString7(bytes));
}

std::string ZVFloatToStr(long double value) {
  char digits[48];
  const char* end =
      std::to_chars(digits, std::end(digits), value, std::chars_format::general, 15).ptr;
  std::string text(static_cast<const char*>(digits), end);
  // The exponent carries a sign only when it is negative, and no leading zeros: 1E-5, 1E20.
  if (const size_t e = text.find('e'); e != text.npos) {
    const bool negative = text[e + 1] == '-';
    const size_t first = text.find_first_not_of("+-0", e + 1);
    text = text.substr(0, e) + (negative ? "E-" : "E") + text.substr(first);
  }
  // The separator of the process's locale, which a Qt application takes from the environment.
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the library never changes the locale
  const std::string_view separator = std::localeconv()->decimal_point;
  if (const size_t point = text.find('.'); point != text.npos && !separator.empty())
    text.replace(point, 1, separator);
  return text;
}

int ZVPos(std::string_view part, std::string_view text) {
  const auto untilZero = [](std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); };
  part = untilZero(part);
  return part.empty() ? 0 : static_cast<int>(untilZero(text).find(part) + 1);
}

std::string ConvertToString(TByteView bytes, size_t count) {
  Assert(count <= bytes.size());
  return std::string(AsText(bytes.first(count)));
}

void zeromemory(void* address, size_t count) {
  if (count > 0) std::memset(address, 0, count);
}

void movememory(void* destination, const void* source, size_t count) {
  if (count > 0) std::memmove(destination, source, count);
}

TZVCameraTypes ConvertDeviceNameToCameraTypes(std::string_view deviceName) {
  constexpr std::pair<TZVCameraType, std::string_view> kMakerWords[] = {
      {zvctFoscam, "FOSCAM"},   {zvctPanasonic, "PANASONIC"}, {zvctAviosys, "AVIOSYS"},
      {zvctACTi, "ACTI"},       {zvctArcVision, "ARCVISION"}, {zvctAxis, "AXIS"},
      {zvctDLink, "DLINK"},     {zvctBeward, "BEWARD"},       {zvctGenius, "GENIUS"},
      {zvctPlanet, "PLANET"},   {zvctSamsung, "SAMSUNG"},     {zvctTrendnet, "TRENDNET"},
      {zvctVivotek, "VIVOTEK"},
  };
  TZVCameraTypes makers;
  for (const auto& [maker, word] : kMakerWords) {
    if (FindText(deviceName, word) != std::string_view::npos) makers.Include(maker);
  }
  return makers;
}

bool IsCamRange(TZVCameraTypes makers, std::string_view deviceName) {
  return !(makers & ConvertDeviceNameToCameraTypes(deviceName)).IsEmpty();
}

void ZVMAddToPathEnvironmentVar(std::string_view folder) {
  const auto withoutSlash = [](std::string_view path) {
    return path.size() > 1 && path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
  };
  folder = withoutSlash(folder);
  const std::string path = GetEnvironmentVariable("PATH");
  if (folder.empty() || std::ranges::count(Split(path, ':'), folder, withoutSlash) > 0) return;
  // An empty entry would mean the current folder.
  SetEnvironmentVariable("PATH", std::string(folder) + (path.empty() ? "" : ":") + path);
}

bool EqualBitmap(TBitmap& a, TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  a.SetPixelFormat(pf24bit);
  b.SetPixelFormat(pf24bit);
  for (int y = 0; y < a.Height(); ++y) {
    if (!std::ranges::equal(std::as_const(a).ScanLine(y), std::as_const(b).ScanLine(y)))
      return false;
  }
  return true;
}

void AssignImageToImage(const TBitmap& source, TBitmap& destination, bool copyPixelFormat) {
  const TPixelFormat format = (copyPixelFormat ? source : destination).PixelFormat();
  destination = source;
  destination.SetPixelFormat(format);
}

}  // namespace vidpack
