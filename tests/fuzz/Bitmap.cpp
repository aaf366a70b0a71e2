// A BMP file as the frame bitmap loads it, and the same bytes as the rows of a device-independent
// bitmap whose form the first four bytes give.
#include <vidpack/foundation/MZVBitmap.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    TMemoryStream stream(TByteView(data, size));
    TZVMBitmap bitmap;
    try {
      bitmap.LoadFromStream(stream);
    } catch (const EStreamError&) {
      if (!bitmap.IsEmpty()) __builtin_trap();  // a damaged file leaves the image unchanged
    }
  }
  if (size < 4) return 0;
  constexpr int kDepths[] = {8, 15, 16, 24, 32, 0, 1, 4};
  const int depth = kDepths[data[0] % 8];
  const int width = data[1] - 8;
  const int height = data[2] - 8;
  TZVMBitmap bitmap;
  bitmap.AssignFromDIB(depth, width, height, {data + 4, size - 4}, data[3] & 1, data[3] & 2);
  return 0;
}
