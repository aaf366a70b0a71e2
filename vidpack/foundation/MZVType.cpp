#include <vidpack/foundation/MZVType.h>

#include <algorithm>

namespace vidpack {
namespace {

struct TMediaKind {
  TZVMediaType Type;
  uint16_t Flag;
  const char* Name;
};

// In the order in which sets are searched and listed.
constexpr TMediaKind kMediaKinds[] = {
    {zvmtVideo, kDataVideo, "Video"},       {zvmtAudio, kDataAudio, "Audio"},
    {zvmtCmdData, kDataCommand, "CmdData"}, {zvmtUserData, kDataUser, "UserData"},
    {zvmtFileData, kDataFile, "FileData"},
};

// Video when there is no such kind.
template <class TPredicate>
const TMediaKind& FindKind(TPredicate matches) {
  const auto found = std::ranges::find_if(kMediaKinds, matches);
  return found == std::end(kMediaKinds) ? kMediaKinds[0] : *found;
}

const TMediaKind& KindOf(TZVMediaType type) {
  return FindKind([type](const TMediaKind& kind) { return kind.Type == type; });
}

}  // namespace

std::string CAMERA_GUID;

TZVMediaTypes ConvertToMediaTypes(uint32_t dataType) {
  dataType &= kDataTypeMask;
  return std::has_single_bit(dataType) ? TZVMediaTypes{ConvertToMediaType(dataType)}
                                       : TZVMediaTypes();
}

TZVMediaType ConvertToMediaType(uint32_t dataType) {
  return FindKind([dataType](const TMediaKind& kind) { return kind.Flag == dataType; }).Type;
}

uint16_t ConvertToDataType(TZVMediaType type) { return KindOf(type).Flag; }

TZVMediaType ConvertSetToMediaType(TZVMediaTypes types) {
  return FindKind([types](const TMediaKind& kind) { return types.Contains(kind.Type); }).Type;
}

std::string ConvertMediaTypeToStr(TZVMediaType type) { return KindOf(type).Name; }

std::string ConvertMediaTypesToStr(TZVMediaTypes types) {
  std::string names;
  for (const TMediaKind& kind : kMediaKinds) {
    if (types.Contains(kind.Type)) names.append(names.empty() ? "" : " / ").append(kind.Name);
  }
  return names;
}

TGUID StringToGUIDA(std::string_view text) {
  if (text.empty()) return EmptyGUID();
  if (const auto guid = ParseGUID(text)) return *guid;
  throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
}

}  // namespace vidpack
