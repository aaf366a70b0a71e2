/*
 * Works byte by byte where ASCII rules are enough, and goes through QString where whole Unicode
 * characters matter. The searches that ignore case build on each other: FindText tries StartsText
 * at one place after another, and that calls SameText, which folds both sides without copying
 * them. Trim and Split return views, so the caller's text must outlive their results.
 */
#include <vidpack/platform/Text.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <charconv>

namespace vidpack {
namespace {

// Bytes from 0x80 up pass unchanged, so multi-byte UTF-8 characters stay whole.
char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

std::string Converted(std::string_view text, char (*convert)(char)) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), convert);
  return result;
}

// fromRawData does not copy, so the text must outlive the QByteArray; the callers here use it up
// within one expression.
QByteArray Viewed(std::string_view text) {
  return QByteArray::fromRawData(text.data(), std::ssize(text));
}

template <class TInteger>
std::optional<TInteger> Parse(std::string_view text) {
  // from_chars takes "-" but not "+", so a plus is dropped first. "+-5" keeps its plus and is
  // refused, or it would pass as -5.
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  TInteger value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Stopping early refuses "12a"; empty text and overflow come back as an error.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::string_view Trim(std::string_view text) {
  // Where char is signed, UTF-8 bytes such as 0xC3 would be negative and count as blanks without
  // the cast.
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string UpperCase(std::string_view text) { return Converted(text, ToUpper); }

std::string LowerCase(std::string_view text) { return Converted(text, ToLower); }

bool SameText(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, ToLower, ToLower);
}

bool StartsText(std::string_view text, std::string_view start) {
  // substr stops at the end of a shorter text, and the unequal lengths then give false.
  return SameText(text.substr(0, start.size()), start);
}

size_t FindText(std::string_view text, std::string_view part, size_t from) {
  // The first test keeps the subtraction in the second from wrapping when `from` lies past the
  // end. An empty part is found at `from` itself.
  for (size_t at = from; at <= text.size() && part.size() <= text.size() - at; ++at) {
    if (StartsText(text.substr(at), part)) return at;
  }
  return std::string_view::npos;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  // What follows the last separator is added after the loop, so "a,,b" gives "a", "" and "b", and
  // empty text gives one empty piece.
  for (size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1)) {
    pieces.push_back(text.substr(0, end));
  }
  pieces.push_back(text);
  return pieces;
}

std::string ReplaceAll(std::string_view text, std::string_view part, std::string_view replacement) {
  std::string result;
  // An empty part would match at 0 without end. Replacements are not searched again: "aaa" with
  // "aa" to "a" gives "aa".
  for (size_t at; !part.empty() && (at = text.find(part)) != text.npos;) {
    result.append(text.substr(0, at)).append(replacement);
    text.remove_prefix(at + part.size());
  }
  return result.append(text);
}

std::optional<int> ParseInt(std::string_view text) { return Parse<int>(text); }

std::optional<int64_t> ParseInt64(std::string_view text) { return Parse<int64_t>(text); }

std::string ToHex(std::string_view bytes) { return Viewed(bytes).toHex().toStdString(); }

std::string PercentEncode(std::string_view text) {
  return Viewed(text).toPercentEncoding().toStdString();
}

// Qt's decoder turns a stray "%" and what follows into rubbish.
std::string PercentDecode(std::string_view text) {
  std::string result;
  for (size_t at = 0; at < text.size(); ++at) {
    uint8_t byte = 0;
    const char* digits = text.data() + at + 1;
    // Both digits must lie inside the text and both be consumed, so "%4" and "%4g" stay as they
    // are.
    if (text[at] == '%' && at + 2 < text.size() &&
        std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
      result += static_cast<char>(byte);
      // With the loop's own step this passes three characters, so "%2541" gives "%41" and is not
      // decoded twice.
      at += 2;
    } else {
      result += text[at];
    }
  }
  return result;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  return QString::fromUtf8(text.data(), std::ssize(text)).toStdU16String();
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // toUcs4 joins surrogate pairs, D83D DE00 into 1F600, and replaces a lone half, so the UTF-8
  // step gets whole characters.
  const QList<uint> characters = QStringView(text.data(), std::ssize(text)).toString().toUcs4();
  const std::u32string wellFormed(characters.begin(), characters.end());
  return QString::fromStdU32String(wellFormed).toStdString();
}

std::string UnicodeLowerCase(std::string_view text) {
  return QString::fromUtf8(text.data(), std::ssize(text)).toLower().toStdString();
}

}  // namespace vidpack
