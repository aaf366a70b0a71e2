// What the installed FFmpeg can do, as lists for a host's settings dialog. Each function empties
// its list first, and adds nothing without FFmpeg.
#pragma once

#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Text.h>

namespace vidpack {

struct VIDPACK_EXPORT TZVListItem {
  std::string Text;
  int Value = 0;  // the enumeration value or the rate that the text stands for

  bool operator==(const TZVListItem&) const = default;
};
using TZVListItems = std::vector<TZVListItem>;

// `firstItem`, unless it is empty, stands for the default codec. `withExts` appends the file
// extensions in brackets.
VIDPACK_EXPORT void GetListOfAvailableFFmpegVideoCodecs(TZVListItems& list,
                                                        const std::string& firstItem = {},
                                                        bool withExts = false);
VIDPACK_EXPORT void GetListOfAvailableFFmpegAudioCodecs(TZVListItems& list,
                                                        const std::string& firstItem = {});
VIDPACK_EXPORT void GetListOfAvailableFFmpegFileFormats(TStrings& list);
VIDPACK_EXPORT void GetListOfAvailableSampleFormats(TZVAudioCodec codec, TZVListItems& list);
// Empty for an encoder that takes any rate.
VIDPACK_EXPORT void GetListOfAvailableSampleRates(TZVAudioCodec codec, TZVSampleFormat format,
                                                  TZVListItems& list);

// The name of each coder's codec, so one name may repeat. False without FFmpeg.
VIDPACK_EXPORT bool GetListOfVideoDecoders(TStrings& names, TStrings* descriptions = nullptr);
VIDPACK_EXPORT bool GetListOfAudioDecoders(TStrings& names, TStrings* descriptions = nullptr);
VIDPACK_EXPORT bool GetListOfVideoEncoders(TStrings& names, TStrings* descriptions = nullptr);
VIDPACK_EXPORT bool GetListOfAudioEncoders(TStrings& names, TStrings* descriptions = nullptr);

}  // namespace vidpack
