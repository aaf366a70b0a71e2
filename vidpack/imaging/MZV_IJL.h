// The binding of the Intel JPEG Library, the coder that is used when libjpeg is missing. None
// comes with Vidpack: a library that is to serve must export these calls over this record.
#pragma once

#include <vidpack/platform/Export.h>

#include <cstdint>
#include <string>

namespace vidpack {

enum TIJLScale : uint8_t { ijlFullSize, ijlHalf, ijlQuarter, ijlEighth };

// Each mode for a buffer is one above its mode for a file.
enum TIJLIOType : int32_t {
  IJL_JFILE_READPARAMS = 0,
  IJL_JBUFF_READPARAMS = 1,
  IJL_JFILE_READWHOLEIMAGE = 2,
  IJL_JBUFF_READWHOLEIMAGE = 3,
  IJL_JFILE_WRITEWHOLEIMAGE = 8,
  IJL_JBUFF_WRITEWHOLEIMAGE = 9,
  IJL_JFILE_READONEHALF = 14,
  IJL_JBUFF_READONEHALF = 15,
  IJL_JFILE_READONEQUARTER = 16,
  IJL_JBUFF_READONEQUARTER = 17,
  IJL_JFILE_READONEEIGHTH = 18,
  IJL_JBUFF_READONEEIGHTH = 19
};

enum TIJL_COLOR : int32_t { IJL_BGR = 2, IJL_YCBCR = 3, IJL_G = 4 };
enum TUPSAMPLING_TYPE : int32_t { IJL_BOX_FILTER, IJL_TRIANGLE_FILTER };

struct VIDPACK_EXPORT TJPEG_CORE_PROPERTIES {
  uint8_t* DIBBytes;
  int32_t DIBWidth;
  int32_t DIBHeight;  // negative: the bottom row comes first
  int32_t DIBPadBytes;
  int32_t DIBChannels;
  TIJL_COLOR DIBColor;

  const char* JPGFile;
  uint8_t* JPGBytes;
  int32_t JPGSizeBytes;
  int32_t JPGWidth;
  int32_t JPGHeight;
  int32_t JPGChannels;
  TIJL_COLOR JPGColor;
  int32_t jquality;

  struct {
    int32_t left, top, right, bottom;
  } roi;
  TUPSAMPLING_TYPE upsampling_type;
};

// 0 is success, a negative result an error.
struct VIDPACK_EXPORT TIJL {
  int (*ijlInit)(TJPEG_CORE_PROPERTIES*) = nullptr;
  int (*ijlFree)(TJPEG_CORE_PROPERTIES*) = nullptr;
  int (*ijlRead)(TJPEG_CORE_PROPERTIES*, TIJLIOType) = nullptr;
  int (*ijlWrite)(TJPEG_CORE_PROPERTIES*, TIJLIOType) = nullptr;
  const char* (*ijlErrorStr)(int code) = nullptr;
  const void* (*ijlGetLibVersion)() = nullptr;
};

// All null while the library is not loaded.
VIDPACK_EXPORT const TIJL& IJL();

// Replaces the library that was loaded. Call it only while nothing is being coded.
VIDPACK_EXPORT bool ijlLoadDll(const std::string& dllName);

// Called by Initialize and Finalize.
VIDPACK_EXPORT void InitializeIJL();
VIDPACK_EXPORT void FinalizeIJL();

}  // namespace vidpack
