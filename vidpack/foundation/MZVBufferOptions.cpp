#include <vidpack/foundation/MZVBufferOptions.h>
#include <vidpack/foundation/Mzvstr.h>

namespace vidpack {

void TZVBufferOptions::Assign(const TZVBufferOptions& source) {
  for (size_t i = 0; i < std::size(FOptions); ++i) {
    FOptions[i].Type = source.FOptions[i].Type.load();
    FOptions[i].Size = source.FOptions[i].Size.load();
  }
  FLimitType = source.LimitType();
}

const TZVBufferOptions::TOptions& TZVBufferOptions::OptionsOf(uint16_t dataType) const {
  const TZVMediaType type = ConvertToMediaType(dataType);
  if (ConvertToDataType(type) != dataType) throw EZVMediaError(mzvmsgErrorUnknownDataType);
  return FOptions[type];
}

}  // namespace vidpack
