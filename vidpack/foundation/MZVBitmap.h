// The frame that every video component passes on. MZVCustomBitmap.h describes its pixels.
#pragma once

#include <vidpack/foundation/MZVBitmapVcl.h>
#include <vidpack/platform/Event.h>
#include <vidpack/platform/Export.h>

namespace vidpack {

class VIDPACK_EXPORT TZVMBitmap : public TZVMBitmapVcl {
 public:
  using TZVMBitmapVcl::TZVMBitmapVcl;
};

using TZVImageEvent = TEvent<void(TObject* sender, TZVMBitmap& image)>;
using TZVNewImageDataEvent =
    TEvent<void(TObject* sender, TByteView buffer, int bitsPerPixel, int width, int height)>;

}  // namespace vidpack
