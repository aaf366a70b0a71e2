// The syntax that HTTP and RTSP heads share.
#include <vidpack/netclient/internal/InetInternal.h>
#include <vidpack/platform/Text.h>

#include <algorithm>

namespace vidpack {

using namespace inet;

namespace {

std::string UnquoteValue(std::string_view text) {
  if (text.size() < 2 || !text.starts_with('"') || !text.ends_with('"')) return std::string(text);
  std::string value;
  for (size_t at = 1; at + 1 < text.size(); ++at) {
    if (text[at] == '\\' && at + 2 < text.size()) ++at;
    value += text[at];
  }
  return value;
}

}  // namespace

std::vector<std::string_view> inet::FieldValues(std::string_view header, std::string_view name) {
  if (name.ends_with(':')) name.remove_suffix(1);
  std::vector<std::string_view> values;
  while (!header.empty()) {
    const auto [line, rest] = Cut(header, '\n');
    const auto [field, value] = Cut(line, ':');
    if (field.size() < line.size() && SameText(field, name)) values.push_back(Trim(value));
    header = rest;
  }
  return values;
}

std::vector<std::string_view> inet::ListItems(std::string_view list) {
  std::vector<std::string_view> items;
  size_t start = 0;
  bool quoted = false;
  for (size_t at = 0; at < list.size(); ++at) {
    if (list[at] == '"') quoted = !quoted;
    if (list[at] == '\\' && quoted) {
      ++at;
    } else if (list[at] == ',' && !quoted) {
      items.push_back(Trim(list.substr(start, at - start)));
      start = at + 1;
    }
  }
  items.push_back(Trim(list.substr(start)));
  return items;
}

std::string inet::Quote(std::string_view text) {
  return Concat('"', ReplaceAll(ReplaceAll(text, "\\", "\\\\"), "\"", "\\\""), '"');
}

TStatusLine inet::ReadStatusLine(std::string_view header) {
  const auto [version, rest] = Cut(Trim(Cut(header, '\n').first), ' ');
  return {version, ParseInt(Cut(Trim(rest), ' ').first).value_or(0)};
}

int inet::KnownStatus(std::string_view header, std::string_view protocol,
                      std::span<const int> known) {
  const auto [version, code] = ReadStatusLine(header);
  return version.starts_with(protocol) && std::ranges::count(known, code) > 0 ? code : 0;
}

std::string inet::JoinRequest(std::span<const std::string> lines) {
  const auto breaksLine = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  std::string text;
  for (const std::string& line : lines) {
    if (std::ranges::any_of(line, breaksLine)) return {};
    if (!line.empty()) text.append(line).append("\r\n");
  }
  return text.append("\r\n");
}

std::string inet::AgentLine(const TInet& inet) {
  return "User-Agent: " + (inet.Agent.empty() ? "TALMIXO" : inet.Agent);
}

std::string GetHeaderValue(std::string_view header, std::string_view name) {
  const auto values = FieldValues(header, name);
  return std::string(values.empty() ? "" : values.front());
}

std::string GetHeaderParam(std::string_view list, std::string_view name) {
  for (const std::string_view item : ListItems(Cut(list, '\n').first)) {
    const auto [words, value] = Cut(item, '=');
    const std::string_view key = Trim(words);  // the first still has the scheme before it
    if (SameText(key.substr(key.find_last_of(" \t") + 1), name)) return UnquoteValue(Trim(value));
  }
  return {};
}

bool IsReplyStatus(PInet inet, int code) {
  const TStatusLine line = ReadStatusLine(inet->Header);
  return line.Version == inet->VersionProtocol && line.Code == code;
}

}  // namespace vidpack
