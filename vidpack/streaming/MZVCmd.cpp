/*
 * Holds a command as a name and a list of typed parameters whose values are raw bytes, and turns
 * it into a binary record and back. SaveToStream and LoadFromStream must agree on the layout: a
 * counted name, a one-byte parameter count, then for each parameter a counted name, its type, a
 * four-byte size and the value. MakeCmdPayload puts a record count in front, which
 * TZVCmdPayloadReader reads before it loads the records. A load that breaks off shows only as an
 * empty command name.
 */
#include <vidpack/streaming/MZVCmd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <utility>

namespace vidpack {
namespace {

// The largest size that fits the one-byte count in front of a name.
constexpr size_t kMaxNameSize = 255;
constexpr double kDaysUntil1970 = 25569;
constexpr double kLastDay = 2958465;  // 9999-12-31
constexpr time_t kSecondsPerDay = 86400;

template <class T>
TBytes BytesOf(T value) {
  TBytes bytes;
  TByteWriter(bytes).Write<T>(value);
  return bytes;
}

template <class T>
T ValueOf(const TMemoryStream& value) {
  return TByteReader(value.Memory()).Read<T>();
}

std::string FloatToText(double value) {
  char text[32];
  // Fifteen significant digits hide the binary residue: 0.1 + 0.2 gives 0.3.
  return {text, std::to_chars(text, std::end(text), value, std::chars_format::general, 15).ptr};
}

std::string DateToText(double days) {
  // Written as a negation so that NaN is turned away too, before the cast to an integer.
  if (!(std::abs(days) <= kLastDay)) return "";
  // The time of day is cut off: 25570.75 becomes day 25570, one day after 1970 began, so 86400
  // seconds and the date 1970-01-02.
  const time_t seconds = static_cast<time_t>(std::trunc(days) - kDaysUntil1970) * kSecondsPerDay;
  std::tm date{};
  gmtime_r(&seconds, &date);
  char text[64];
  return {text, std::strftime(text, sizeof text, "%x", &date)};
}

void WriteName(TByteWriter& writer, std::string_view name) {
  // Counted in bytes: of a name of 300 bytes the first 255 are kept.
  name = name.substr(0, kMaxNameSize);
  writer.Write<uint8_t>(name.size()).WriteText(name);
}

template <class T>
std::optional<T> ReadField(TStream& stream) {
  if (stream.Remaining() < static_cast<int64_t>(sizeof(T))) return std::nullopt;
  return TByteReader(stream.ReadBytes(sizeof(T))).Read<T>();
}

// Bytes that follow their count.
template <class TCount>
std::optional<TBytes> ReadCounted(TStream& stream) {
  const auto count = ReadField<TCount>(stream);
  // The count comes from the stream itself, so it is held against what is left before that many
  // bytes are asked for.
  if (!count || stream.Remaining() < *count) return std::nullopt;
  return stream.ReadBytes(*count);
}

// Reads the fields in the order SaveToStream writes them. After a failure, param keeps what was
// read until then.
bool LoadParam(TZVCmdParamItem& param, TStream& stream) {
  const auto name = ReadCounted<uint8_t>(stream);
  if (!name) return false;
  param.SetName(std::string(AsText(*name)));
  const auto type = ReadField<TZVParamType>(stream);
  if (!type) return false;
  param.SetParamType(*type);
  auto value = ReadCounted<uint32_t>(stream);
  if (value) param.ValueStream() = TMemoryStream(std::move(*value));
  return value.has_value();
}

}  // namespace

void TZVCmdParamItem::SetInteger(int64_t value) { WriteValue(BytesOf(value)); }
void TZVCmdParamItem::SetFloat(double value) { WriteValue(BytesOf(value)); }
void TZVCmdParamItem::SetBoolean(bool value) { WriteValue(BytesOf<uint8_t>(value)); }
void TZVCmdParamItem::WriteStream(TStream& stream) {
  // Takes the bytes from the stream's current position to its end, in place of the old value.
  FValue = TMemoryStream(stream.ReadBytes(stream.Remaining()));
}

std::string TZVCmdParamItem::AsString() const {
  switch (FParamType) {
    case zvptNone:
      return "Unknown";
    case zvptInteger:
      // Only the low 32 bits, as in GetAsIntegerSafe: a stored 4294967297 gives 1.
      return std::to_string(static_cast<int32_t>(AsInteger()));
    case zvptFloat:
      return FloatToText(AsFloat());
    case zvptDateTime:
      return DateToText(AsDateTime());
    case zvptBin:
      return "[Binary data]";
    case zvptBoolean:
      return AsBoolean() ? "True" : "False";
    default:
      return std::string(AsText(FValue.Memory()));
  }
}

int64_t TZVCmdParamItem::AsInteger() const {
  // The stored size decides the width, not the declared type. The signed types extend the sign, so
  // the single byte 0xFF gives -1; any other size gives 0.
  switch (GetValueSize()) {
    case 8:
      return ValueOf<int64_t>(FValue);
    case 4:
      return ValueOf<int32_t>(FValue);
    case 2:
      return ValueOf<int16_t>(FValue);
    case 1:
      return ValueOf<int8_t>(FValue);
    default:
      return 0;
  }
}

double TZVCmdParamItem::AsFloat() const {
  // Four bytes are read as a float; AsDateTime takes eight as a double and gives 0 for the rest.
  return GetValueSize() == sizeof(float) ? ValueOf<float>(FValue) : AsDateTime();
}

double TZVCmdParamItem::AsDateTime() const {
  return GetValueSize() == sizeof(double) ? ValueOf<double>(FValue) : 0;
}

bool TZVCmdParamItem::AsBoolean() const { return GetValueSize() == 1 && FValue.Memory()[0] != 0; }

int TZVCmdParamItem::ReadValue(std::span<uint8_t> buffer) const {
  // A buffer that is too small gets the beginning of the value, and the result tells how much was
  // copied.
  const size_t count = std::min(buffer.size(), FValue.Memory().size());
  std::copy_n(FValue.Memory().begin(), count, buffer.begin());
  return static_cast<int>(count);
}

const TZVCmdParamItem& TZVCmdParamCollection::Items(int index) const {
  CheckIndex(index, FItems.size());
  return FItems[index];
}

TZVCmdParamItem& TZVCmdParamCollection::Items(int index) {
  return const_cast<TZVCmdParamItem&>(std::as_const(*this).Items(index));
}

void TZVCmdParamCollection::Delete(int index) {
  CheckIndex(index, FItems.size());
  FItems.erase(FItems.begin() + index);
}

// Adds copies behind the parameters already here. The count is taken once at the start, so a
// collection assigned to itself doubles and the loop still ends.
void TZVCmdParamCollection::Assign(const TZVCmdParamCollection& source) {
  // By index, since the source may be this collection.
  for (int i = 0, count = source.Count(); i < count; ++i) FItems.push_back(source.FItems[i]);
}

void TZVCmd::Assign(const TZVCmd& source) {
  FCmd = source.FCmd;
  FSessionKey = source.FSessionKey;
  FParams.Assign(source.FParams);
}

TZVCmdParamItem& TZVCmd::AddParam(std::string name, TZVParamType type) {
  TZVCmdParamItem& param = FParams.Add();
  param.SetName(std::move(name));
  param.SetParamType(type);
  return param;
}

TZVCmd& TZVCmd::AddString(std::string name, std::string_view value) {
  AddParam(std::move(name), zvptString).SetString(value);
  return *this;
}

TZVCmd& TZVCmd::AddInteger(std::string name, int64_t value) {
  AddParam(std::move(name), zvptInteger).SetInteger(value);
  return *this;
}

TZVCmd& TZVCmd::AddBoolean(std::string name, bool value) {
  AddParam(std::move(name), zvptBoolean).SetBoolean(value);
  return *this;
}

const TZVCmdParamItem* TZVCmd::ParamByName(std::string_view name) const {
  // With several parameters of one name, the first is found.
  const auto found = std::ranges::find(FParams, name, &TZVCmdParamItem::Name);
  return found == FParams.end() ? nullptr : &*found;
}

TZVCmdParamItem* TZVCmd::ParamByName(std::string_view name) {
  return const_cast<TZVCmdParamItem*>(std::as_const(*this).ParamByName(name));
}

std::string TZVCmd::GetAsStringSafe(std::string_view name) const {
  const TZVCmdParamItem* param = ParamByName(name);
  return param ? param->AsString() : "";
}

int TZVCmd::GetAsIntegerSafe(std::string_view name, int defValue) const {
  const TZVCmdParamItem* param = ParamByName(name);
  // The default stands only for a missing parameter; one whose size AsInteger does not know gives
  // 0.
  return param ? static_cast<int32_t>(param->AsInteger()) : defValue;
}

bool TZVCmd::GetAsBooleanSafe(std::string_view name, bool defValue) const {
  const TZVCmdParamItem* param = ParamByName(name);
  return param ? param->AsBoolean() : defValue;
}

void TZVCmd::SaveToStream(TStream& stream) const {
  // The record is built in memory first, so the stream gets it in a single write. The session key
  // is not part of it.
  TBytes record;
  TByteWriter writer(record);
  WriteName(writer, FCmd);
  // Parameters beyond kMaxParams are left out, and the count written matches those that follow.
  const int count = std::min(FParams.Count(), kMaxParams);
  writer.Write<uint8_t>(count);
  for (int i = 0; i < count; ++i) {
    const TZVCmdParamItem& param = FParams.Items(i);
    WriteName(writer, param.Name());
    writer.Write<TZVParamType>(param.ParamType()).Write<uint32_t>(param.GetValueSize());
    writer.WriteBytes(param.ValueStream().Memory());
  }
  stream.WriteBuffer(record);
}

void TZVCmd::LoadFromStream(TStream& stream) {
  const auto name = ReadCounted<uint8_t>(stream);
  if (!name) return;
  // The name stays empty until the whole record is read, which is how Next recognises a broken
  // one. If even the name cannot be read, the command is left as it was.
  FCmd.clear();
  const auto count = ReadField<uint8_t>(stream);
  if (!count) return;
  FParams.Clear();
  for (int i = 0; i < *count; ++i) {
    if (!LoadParam(FParams.Add(), stream)) return;
  }
  FCmd = AsText(*name);
}

bool IsSystemCmd(std::string_view name) {
  return name.starts_with("ZV_") || name.starts_with("ZVS_");
}

TZVCompressionType GetCmdCompression(std::string_view name, TZVCompressionType setting) {
  // ZVSU_ needs its own test, since it does not begin with ZVS_.
  return IsSystemCmd(name) || name.starts_with("ZVSU_") ? zvtcNone : setting;
}

TBytes MakeCmdPayload(const TZVCmd& cmd) {
  TMemoryStream payload;
  // The count of records that Next expects in front.
  payload.WriteBuffer(BytesOf<uint8_t>(1));
  cmd.SaveToStream(payload);
  return std::move(payload.Memory());
}

std::optional<TZVCmd> TZVCmdPayloadReader::Next() {
  // A payload is a run of groups, each a one-byte count and that many records. Counts of 0 are
  // passed over: 1, a record, 0, 2 and two records give three commands.
  while (FRecordsLeft == 0) {
    if (FPayload.Read({&FRecordsLeft, 1}) == 0) return std::nullopt;
  }
  --FRecordsLeft;
  TZVCmd cmd;
  cmd.LoadFromStream(FPayload);
  if (!cmd.Cmd().empty()) return cmd;
  // Where the next record would begin is unknown after a broken one, so the rest is thrown away.
  // FRecordsLeft may still be above 0, but further calls then find nothing to load and end here as
  // well.
  FPayload.Clear();
  return std::nullopt;
}

}  // namespace vidpack
