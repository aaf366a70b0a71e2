// Reading the makers' "key=value" answers, and holding a camera's commands while a reader stores
// what it found.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCamMakers.h>
#include <vidpack/netclient/Mzvinetutils.h>
#include <vidpack/netclient/internal/InetText.h>

namespace vidpack {

namespace {

// The longest key that a reader looks up, with room to spare, and the most keys that end at one
// "=" (as "Network.IPAddress" and "IPAddress" end "root.Network.IPAddress=").
constexpr size_t kLongestKey = 128;
constexpr int kMostTails = 16;

// The cast matters: std::isalnum is undefined for a negative char, which a byte above 127 becomes
// where char is signed.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
// What a key that a reader looks up is made of.
bool IsKeyChar(char c) { return IsWordChar(c) || c == '.' || c == '[' || c == ']' || c == '-'; }
// A key that fails this test is in no index, as the indexes take only such characters and at most
// kLongestKey of them. Value() and Has() then search the whole reply instead.
bool IsKey(std::string_view key) {
  return !key.empty() && key.size() <= kLongestKey && std::ranges::all_of(key, IsKeyChar);
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// FNV-1a over the lower-cased bytes. Two keys that SameText calls equal must get the same hash, or
// the maps would miss a key that differs only in case.
size_t CaselessHash(std::string_view key) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : key) hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
  return static_cast<size_t>(hash);
}

// The value whose "=" stands at `equals`.
std::string ValueAt(std::string_view reply, size_t equals) {
  // The value runs to the first ";" or line end outside quotes, so that name='a;b'; gives a;b and
  // not 'a. A quote may open anywhere in the value, not just at its start.
  size_t end = equals + 1;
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
  std::string_view value = reply.substr(equals + 1, end - equals - 1);
  // Quotes go only as a matching pair around the whole value. The size test keeps a lone quote,
  // which is its own front and back, from being cut twice.
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// A key that no index holds: searched for in the whole reply.
std::optional<std::string> SearchedValue(std::string_view reply, std::string_view key) {
  if (key.empty()) return std::nullopt;
  for (size_t at = FindText(reply, key); at != std::string_view::npos;
       at = FindText(reply, key, at + 1)) {
    const size_t equals = at + key.size();
    // The key must begin a word and touch its "=": "Port" is found in "Network.Port=80" but not in
    // "HttpPort=80" or "Port =80". The index follows the same rule.
    if ((at > 0 && IsWordChar(reply[at - 1])) || equals >= reply.size() || reply[equals] != '=') {
      continue;
    }
    return ValueAt(reply, equals);
  }
  return std::nullopt;
}

// A missing key gives nullopt, but a value that is there and is no number throws EConvertError
// from StrictInt64.
std::optional<int64_t> StrictOf(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return StrictInt64(*value);
}

// A missing value counts as false. Text other than yes, no or a number throws EConvertError, so
// callers must be ready for that.
bool BoolOf(const std::optional<std::string>& value) {
  if (!value) return false;
  if (SameText(*value, "yes")) return true;
  if (SameText(*value, "no")) return false;
  return StrictInt64(*value) != 0;
}

}  // namespace

size_t TReplyKeys::TCaseless::operator()(std::string_view key) const { return CaselessHash(key); }
bool TReplyKeys::TCaseless::operator()(std::string_view a, std::string_view b) const {
  return SameText(a, b);
}

// Each "=" in turn, and the keys that end there, from the shortest: the first "=" of a key wins.
TReplyKeys::TReplyKeys(std::string_view reply) : FReply(reply) {
  for (size_t equals = reply.find('='); equals != std::string_view::npos;
       equals = reply.find('=', equals + 1)) {
    int tails = 0;
    // Walks back from the "=" one character at a time and takes each start that is not inside a
    // word. "root.Network.IPAddress=" thus yields IPAddress, then Network.IPAddress, then the
    // whole key: three tails.
    for (size_t at = equals;
         at > 0 && equals - at < kLongestKey && IsKeyChar(reply[at - 1]) && tails < kMostTails;
         --at) {
      const size_t start = at - 1;
      if (start > 0 && IsWordChar(reply[start - 1])) continue;
      ++tails;
      // try_emplace leaves an entry that is already there alone, which is what makes the first "="
      // win. What is stored is the place of the "=", and the value is cut out only when asked for.
      FEquals.try_emplace(reply.substr(start, equals - start), equals);
      // A full index ends the scan, so a huge reply cannot grow the map without limit.
      if (FEquals.size() >= kMostReplyKeys) return;
    }
  }
}

std::optional<std::string> TReplyKeys::Value(std::string_view key) const {
  if (!IsKey(key)) return SearchedValue(FReply, key);
  const auto found = FEquals.find(key);
  if (found == FEquals.end()) return std::nullopt;
  return ValueAt(FReply, found->second);
}

std::optional<std::string> ReplyValue(const TReplyKeys& reply, std::string_view key) {
  return reply.Value(key);
}

// The fallback stands in for a missing key only; a key with nothing after its "=" gives an empty
// text.
std::string ReplyText(const TReplyKeys& reply, std::string_view key, std::string_view fallback) {
  return reply.Value(key).value_or(std::string(fallback));
}

// Lenient: the fallback serves both for a missing key and for a value that is no number.
// ReplyStrictInt throws in the second case.
int ReplyInt(const TReplyKeys& reply, std::string_view key, int fallback) {
  const std::optional<std::string> value = reply.Value(key);
  return value ? ParseInt(Trim(*value)).value_or(fallback) : fallback;
}

std::optional<int64_t> ReplyStrictInt(const TReplyKeys& reply, std::string_view key) {
  return StrictOf(reply.Value(key));
}

bool ReplyBool(const TReplyKeys& reply, std::string_view key) { return BoolOf(reply.Value(key)); }

// The overloads on plain text scan the reply anew at each call. A reader that looks up many keys
// does better to build one TReplyKeys.
std::optional<std::string> ReplyValue(std::string_view reply, std::string_view key) {
  return SearchedValue(reply, key);
}

std::string ReplyText(std::string_view reply, std::string_view key, std::string_view fallback) {
  return SearchedValue(reply, key).value_or(std::string(fallback));
}

int ReplyInt(std::string_view reply, std::string_view key, int fallback) {
  const std::optional<std::string> value = SearchedValue(reply, key);
  return value ? ParseInt(Trim(*value)).value_or(fallback) : fallback;
}

std::optional<int64_t> ReplyStrictInt(std::string_view reply, std::string_view key) {
  return StrictOf(SearchedValue(reply, key));
}

bool ReplyBool(std::string_view reply, std::string_view key) {
  return BoolOf(SearchedValue(reply, key));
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

// --- Tags

size_t TReplyTags::TCaseless::operator()(std::string_view key) const { return CaselessHash(key); }
bool TReplyTags::TCaseless::operator()(std::string_view a, std::string_view b) const {
  return SameText(a, b);
}

TReplyTags::TReplyTags(std::string_view reply) : FReply(reply) {
  // One pass notes where the text after each tag's first opening begins and where every closing
  // starts. Since the pass runs forward, each list of closings is in ascending order, which the
  // binary search in Value() needs.
  for (size_t open = reply.find('<'); open != std::string_view::npos && FCount < kMostReplyKeys;
       open = reply.find('<', open + 1)) {
    const bool closing = open + 1 < reply.size() && reply[open + 1] == '/';
    const size_t name = open + (closing ? 2 : 1);
    size_t end = name;
    while (end < reply.size() && end - name <= kLongestKey && IsKeyChar(reply[end])) ++end;
    // Only a bare name followed at once by ">" counts, so a tag with attributes is passed over.
    // The loop above may run one character past kLongestKey, which is how a name that is too long
    // shows itself here.
    if (end == name || end >= reply.size() || reply[end] != '>' || end - name > kLongestKey) {
      continue;
    }
    const std::string_view tag = reply.substr(name, end - name);
    if (closing) {
      FClosings[tag].push_back(open);
      FClosed.insert(tag);
      ++FCount;
    } else if (FOpenings.try_emplace(tag, end + 1).second) {
      ++FCount;
    }
  }
}

// Asks for an opening and a closing somewhere in the reply, without checking which comes first.
bool TReplyTags::Has(std::string_view tag) const {
  if (!IsKey(tag)) return XML_HasValue(FReply, tag);
  return FOpenings.contains(tag) && FClosed.contains(tag);
}

// Needs only the opening. In "<a>5</a>" the opening is stored as 3 and the closing as 4, so the
// value is one character long. With no closing after the opening, the whole rest of the reply is
// returned.
std::string TReplyTags::Value(std::string_view tag) const {
  if (!IsKey(tag)) return XML_GetValue(FReply, tag);
  const auto opening = FOpenings.find(tag);
  if (opening == FOpenings.end()) return {};
  const std::string_view rest = FReply.substr(opening->second);
  const auto closing = FClosings.find(tag);
  if (closing != FClosings.end()) {
    // Skips closings that stand before the opening; taking one of them would make the length below
    // wrap round.
    const auto after = std::ranges::lower_bound(closing->second, opening->second);
    if (after != closing->second.end()) {
      std::string_view value = rest.substr(0, *after - opening->second);
      if (value.size() > 1 && value.front() == value.back() &&
          (value[0] == '"' || value[0] == '\'')) {
        value = value.substr(1, value.size() - 2);
      }
      return std::string(value);
    }
  }
  return std::string(rest);
}

bool XML_HasValue(const TReplyTags& reply, std::string_view tag) { return reply.Has(tag); }

std::string XML_GetValue(const TReplyTags& reply, std::string_view tag) { return reply.Value(tag); }

// Has() decides, so a tag that is never closed gives the fallback here, though Value() alone would
// return the text after it.
std::string XML_GetValueDef(const TReplyTags& reply, std::string_view tag,
                            std::string_view fallback) {
  return reply.Has(tag) ? reply.Value(tag) : std::string(fallback);
}

int XML_GetValueInt(const TReplyTags& reply, std::string_view tag, int fallback) {
  return inet::ReadInteger(XML_GetValueDef(reply, tag, "")).value_or(fallback);
}

// Does not throw, unlike ReplyBool: text that is no number is false. Here "yes" and "no" must
// match in case as well.
bool XML_GetValueBool(const TReplyTags& reply, std::string_view tag) {
  const std::string value = XML_GetValueDef(reply, tag, "no");
  if (value == "yes" || value == "no") return value == "yes";
  if (const auto number = inet::ReadInteger(value)) return *number != 0;
  return false;
}

// While the commands are locked, DoApplyProperties sends nothing, so setters called in this scope
// only store. The camera is held by reference and must outlive the scope.
TCommandLockScope::TCommandLockScope(TZVCamera& camera) : FCamera(camera) {
  FCamera.LockCommands();
}

TCommandLockScope::~TCommandLockScope() { FCamera.UnlockCommands(); }

}  // namespace vidpack
