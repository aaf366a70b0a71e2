// An HWL image, read and drawn.
#include <vidpack/imaging/HWLStream.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  THWLImage image;
  // Larger pictures only take longer.
  if (!ReadHWLFromMemory({data, size}, image, 1 << 20)) return 0;
  if (!image.FitsFormat()) __builtin_trap();
  THWLPlanes planes;
  DequantiseHWL(image, planes);
  std::vector<uint32_t> pixels(image.PixelCount());
  RenderHWL(image, planes, pixels);
  return 0;
}
