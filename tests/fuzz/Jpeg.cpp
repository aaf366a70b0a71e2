// A JPEG picture through each of the library's decoders that the machine has.
#include <vidpack/foundation/MZVType.h>
#include <vidpack/imaging/MZVImg.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const TByteView jpeg(data + 1, size - 1);
  TZVImageWrapper wrapper;
  wrapper.SetCoderType(data[0] % 2 ? zvctStandart : zvctAuto);
  wrapper.MaxPixels = 1 << 22;  // larger pictures only take longer
  wrapper.LoadFromMemory(jpeg);
  if (wrapper.CurCoderTypeL() == zvctLibJpeg) {
    TMemoryStream stream(jpeg);
    try {
      wrapper.LoadFromStream(stream);
    } catch (const EZVMediaError&) {
    }
  }
  return 0;
}
