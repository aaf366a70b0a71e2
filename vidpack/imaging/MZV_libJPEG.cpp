#include <vidpack/imaging/internal/MZV_libJPEG.h>
#include <vidpack/platform/System.h>

namespace vidpack {
namespace {

static_assert(JPEG_LIB_VERSION == 62, "the records must be those of libjpeg.so.62");

TModule gModule = nullptr;
int gUseCount = 0;
TLibJpeg gEntries;

bool Bind() {
  bool complete = true;
#define VIDPACK_NEED(name) complete &= BindEntry(gModule, #name, gEntries.name);
#define VIDPACK_TRY(name) BindEntry(gModule, #name, gEntries.name);
  VIDPACK_JPEG_NEEDED_ENTRIES(VIDPACK_NEED)
  VIDPACK_JPEG_OTHER_ENTRIES(VIDPACK_TRY)
  return complete;
}

void Unload() {
  if (gModule) ZVMFreeLibrary(gModule);
  gModule = nullptr;
  gEntries = {};
}

}  // namespace

const TLibJpeg& LibJpeg() { return gEntries; }

bool init_libJPEG(const std::string& dllName) {
  if (!gModule) {
    gModule = ZVMLoadLibrary(dllName);
    if (!gModule || !Bind()) {
      Unload();
      return false;
    }
  }
  ++gUseCount;
  return true;
}

void quit_libJPEG() {
  if (gUseCount > 0 && --gUseCount == 0) Unload();
}

void jpeg_create_compress(j_compress_ptr cinfo) {
  gEntries.jpeg_CreateCompress(cinfo, JPEG_LIB_VERSION, sizeof *cinfo);
}

void jpeg_create_decompress(j_decompress_ptr cinfo) {
  gEntries.jpeg_CreateDecompress(cinfo, JPEG_LIB_VERSION, sizeof *cinfo);
}

}  // namespace vidpack
