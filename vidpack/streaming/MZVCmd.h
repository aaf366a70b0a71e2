// A command is a named message with an ordered list of named, typed parameters. Programs send
// their own; the names that begin with "ZVS_" belong to the library.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

#include <deque>

namespace vidpack {

// The type is a tag that the setters leave alone. Only AsString looks at it; the other readers go
// by the length of the value, and give 0 or false when it does not fit.
class VIDPACK_EXPORT TZVCmdParamItem {
 public:
  const std::string& Name() const { return FName; }
  void SetName(std::string value) { FName = std::move(value); }
  TZVParamType ParamType() const { return FParamType; }
  void SetParamType(TZVParamType value) { FParamType = value; }
  TMemoryStream& ValueStream() { return FValue; }
  const TMemoryStream& ValueStream() const { return FValue; }
  int64_t GetValueSize() const { return FValue.Size(); }

  void Assign(const TZVCmdParamItem& source) { *this = source; }

  void SetString(std::string_view value) { WriteValue(AsBytes(value)); }
  void SetInteger(int64_t value);
  void SetFloat(double value);
  // Days since 1899-12-30; the fraction is the time of day.
  void SetDateTime(double value) { SetFloat(value); }
  void SetBoolean(bool value);
  void WriteValue(TByteView bytes) { FValue = TMemoryStream(bytes); }
  // Takes the bytes after the stream's position.
  void WriteStream(TStream& stream);

  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  double AsDateTime() const;
  bool AsBoolean() const;
  // Gives the count of bytes copied.
  int ReadValue(std::span<uint8_t> buffer) const;
  void ReadStream(TStream& stream) const { stream.WriteBuffer(FValue.Memory()); }

 private:
  std::string FName;
  TZVParamType FParamType = zvptNone;
  TMemoryStream FValue;
};

// Items keep their addresses while others are added.
class VIDPACK_EXPORT TZVCmdParamCollection {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TZVCmdParamItem& Add() { return FItems.emplace_back(); }
  // These throw EListError for an index outside the list.
  TZVCmdParamItem& Items(int index);
  const TZVCmdParamItem& Items(int index) const;
  void Delete(int index);
  void Clear() { FItems.clear(); }
  // Appends copies to the items already present.
  void Assign(const TZVCmdParamCollection& source);

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  std::deque<TZVCmdParamItem> FItems;
};

// A value. Names travel with at most 255 bytes, and a command with at most 255 parameters.
class VIDPACK_EXPORT TZVCmd {
 public:
  static constexpr int kMaxParams = 255;

  TZVCmd() = default;
  explicit TZVCmd(std::string name) : FCmd(std::move(name)) {}

  const std::string& Cmd() const { return FCmd; }
  void SetCmd(std::string value) { FCmd = std::move(value); }
  // Neither is stored with the command: the receiver fills them in.
  TZVSessionKey SessionKey() const { return FSessionKey; }
  void SetSessionKey(TZVSessionKey value) { FSessionKey = value; }
  uint16_t MediaIndex() const { return FMediaIndex; }
  void SetMediaIndex(uint16_t value) { FMediaIndex = value; }

  TZVCmdParamCollection& Params() { return FParams; }
  const TZVCmdParamCollection& Params() const { return FParams; }
  // Appends, as does Assign, which also takes the name and the session key.
  void SetParams(const TZVCmdParamCollection& value) { FParams.Assign(value); }
  void Assign(const TZVCmd& source);
  int GetParamCount() const { return FParams.Count(); }

  // Each appends a parameter of that type.
  TZVCmd& AddString(std::string name, std::string_view value);
  TZVCmd& AddInteger(std::string name, int64_t value);
  TZVCmd& AddBoolean(std::string name, bool value);

  // The first of exactly that name; nullptr when there is none.
  const TZVCmdParamItem* ParamByName(std::string_view name) const;
  TZVCmdParamItem* ParamByName(std::string_view name);
  std::string GetAsStringSafe(std::string_view name) const;
  int GetAsIntegerSafe(std::string_view name, int defValue) const;
  bool GetAsBooleanSafe(std::string_view name, bool defValue) const;

  void SaveToStream(TStream& stream) const;
  // A record that is cut short leaves the name empty.
  void LoadFromStream(TStream& stream);

 private:
  TZVCmdParamItem& AddParam(std::string name, TZVParamType type);

  std::string FCmd;
  TZVSessionKey FSessionKey = 0;
  uint16_t FMediaIndex = 0;
  TZVCmdParamCollection FParams;
};

// A command that waits in a sender.
struct VIDPACK_EXPORT TZVCmdInfo {
  int Index = 0;
  TZVCmd Cmd;
  TGUID GUIDFrom;
  TGUID GUIDTo;
  TGUID GUIDGroup;
};

// "ZV_" and "ZVS_": a receiver acts on these itself.
VIDPACK_EXPORT bool IsSystemCmd(std::string_view name);
// `setting`, but none for system commands and "ZVSU_", which the media server must read.
VIDPACK_EXPORT TZVCompressionType GetCmdCompression(std::string_view name,
                                                    TZVCompressionType setting);

// The body of a packet that carries one command.
VIDPACK_EXPORT TBytes MakeCmdPayload(const TZVCmd& cmd);

// Takes the commands out of a packet's body, in which several payloads may follow each other.
class VIDPACK_EXPORT TZVCmdPayloadReader {
 public:
  explicit TZVCmdPayloadReader(TByteView payload) : FPayload(payload) {}

  // Nothing at the end, or from a damaged record on.
  std::optional<TZVCmd> Next();

 private:
  TMemoryStream FPayload;
  uint8_t FRecordsLeft = 0;
};

}  // namespace vidpack
