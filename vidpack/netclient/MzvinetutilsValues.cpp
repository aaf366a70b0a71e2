#include <vidpack/netclient/Mzvinetutils.h>
#include <vidpack/netclient/internal/InetText.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/Text.h>

namespace vidpack {

using namespace inet;

namespace {

// What follows the first `mark`; nothing when there is none.
std::optional<std::string_view> After(std::string_view text, const std::string& mark) {
  const size_t at = FindText(text, mark);
  if (at == npos) return std::nullopt;
  return text.substr(at + mark.size());
}

std::string Unquoted(std::string_view value) {
  const bool quoted =
      value.size() > 1 && value.front() == value.back() && (value[0] == '"' || value[0] == '\'');
  return std::string(quoted ? value.substr(1, value.size() - 2) : value);
}

std::optional<bool> ReadBoolean(std::string_view value) {
  if (value == "yes" || value == "no") return value == "yes";
  if (const auto number = ReadInteger(value)) return *number != 0;
  return std::nullopt;
}

}  // namespace

bool URL_HasValue(std::string_view text, std::string_view key) {
  return After(text, Concat(key, '=')).has_value();
}

std::string URL_GetValue(std::string_view text, std::string_view key) {
  const std::string_view rest = After(text, Concat(key, '=')).value_or("");
  return Unquoted(Cut(rest, rest.find(';') != npos ? ';' : '\n').first);
}

std::string URL_GetValueDef(std::string_view text, std::string_view key,
                            std::string_view fallback) {
  return URL_HasValue(text, key) ? URL_GetValue(text, key) : std::string(fallback);
}

int URL_GetValueInt(std::string_view text, std::string_view key, int fallback) {
  return ReadInteger(URL_GetValue(text, key)).value_or(fallback);
}

bool URL_GetValueBool(std::string_view text, std::string_view key) {
  const std::string value = URL_GetValueDef(text, key, "no");
  if (const auto result = ReadBoolean(value)) return *result;
  throw EConvertError("'" + value + "' is not a valid integer value");
}

bool XML_HasValue(std::string_view text, std::string_view tag) {
  return After(text, Concat('<', tag, '>')) && After(text, Concat("</", tag, '>'));
}

std::string XML_GetValue(std::string_view text, std::string_view tag) {
  const std::string_view rest = After(text, Concat('<', tag, '>')).value_or("");
  const size_t end = rest.find(Concat("</", tag, '>'));
  return end == npos ? std::string(rest) : Unquoted(rest.substr(0, end));
}

std::string XML_GetValueDef(std::string_view text, std::string_view tag,
                            std::string_view fallback) {
  return XML_HasValue(text, tag) ? XML_GetValue(text, tag) : std::string(fallback);
}

int XML_GetValueInt(std::string_view text, std::string_view tag, int fallback) {
  return ReadInteger(XML_GetValueDef(text, tag, "")).value_or(fallback);
}

bool XML_GetValueBool(std::string_view text, std::string_view tag) {
  return ReadBoolean(XML_GetValueDef(text, tag, "no")).value_or(false);
}

bool URLC_HasValue(std::string_view text, std::string_view key) {
  return After(text, Concat(key, ':')).has_value();
}

std::string URLC_GetValue(std::string_view text, std::string_view key) {
  const std::string_view rest = After(text, Concat(key, ':')).value_or("");
  return Unquoted(rest.substr(0, rest.find_first_of("\r\n")));
}

int URLC_GetValueInt(std::string_view text, std::string_view key, int fallback) {
  return ReadInteger(URLC_GetValue(text, key)).value_or(fallback);
}

}  // namespace vidpack
