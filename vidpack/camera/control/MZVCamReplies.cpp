// Reading the makers' "key=value" answers, and holding a camera's commands while a reader stores
// what it found.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCamMakers.h>

namespace vidpack {

std::optional<std::string> ReplyValue(std::string_view reply, std::string_view key) {
  const auto isWordChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  for (size_t at = FindText(reply, key); at != std::string_view::npos;
       at = FindText(reply, key, at + 1)) {
    const size_t valueStart = at + key.size();
    if ((at > 0 && isWordChar(reply[at - 1])) || valueStart >= reply.size() ||
        reply[valueStart] != '=') {
      continue;
    }
    size_t end = valueStart + 1;
    char quote = 0;
    for (; end < reply.size(); ++end) {
      const char c = reply[end];
      if (quote) {
        if (c == quote) quote = 0;
        if (c == '\r' || c == '\n') break;  // an unclosed quote ends with its line
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == ';' || c == '\r' || c == '\n') {
        break;
      }
    }
    std::string_view value = reply.substr(valueStart + 1, end - valueStart - 1);
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

std::string ReplyText(std::string_view reply, std::string_view key, std::string_view fallback) {
  return ReplyValue(reply, key).value_or(std::string(fallback));
}

int ReplyInt(std::string_view reply, std::string_view key, int fallback) {
  const std::optional<std::string> value = ReplyValue(reply, key);
  return value ? ParseInt(Trim(*value)).value_or(fallback) : fallback;
}

int StrictInt(const std::string& text) {
  const std::optional<int> number = ParseInt(Trim(text));
  if (!number) throw EConvertError("'" + text + "' is not a valid integer value");
  return *number;
}

int64_t StrictInt64(const std::string& text) {
  const std::optional<int64_t> number = ParseInt64(Trim(text));
  if (!number) throw EConvertError("'" + text + "' is not a valid integer value");
  return *number;
}

std::optional<int64_t> ReplyStrictInt(std::string_view reply, std::string_view key) {
  const std::optional<std::string> value = ReplyValue(reply, key);
  if (!value) return std::nullopt;
  return StrictInt64(*value);
}

bool ReplyBool(std::string_view reply, std::string_view key) {
  const std::optional<std::string> value = ReplyValue(reply, key);
  if (!value) return false;
  if (SameText(*value, "yes")) return true;
  if (SameText(*value, "no")) return false;
  return ReplyStrictInt(reply, key).value_or(0) != 0;
}

TCommandLockScope::TCommandLockScope(TZVCamera& camera) : FCamera(camera) {
  FCamera.LockCommands();
}

TCommandLockScope::~TCommandLockScope() { FCamera.UnlockCommands(); }

}  // namespace vidpack
