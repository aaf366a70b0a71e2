// Stands in for the Intel JPEG Library. Its "JPEG" is a binary PPM, so that tests can see whether
// rows, padding, colour order, scale and region were passed rightly.
#include <vidpack/imaging/MZV_IJL.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace vidpack;

namespace {

// Odd types work on the memory buffer and even ones on a named file. The pointer closes the stream
// on every return and does nothing when opening failed.
auto Open(const TJPEG_CORE_PROPERTIES& p, TIJLIOType type, const char* mode) {
  return std::unique_ptr<FILE, int (*)(FILE*)>(
      type % 2 == 0 ? fopen(p.JPGFile, mode) : fmemopen(p.JPGBytes, p.JPGSizeBytes, mode), fclose);
}

// Colour 0 is red.
uint8_t& Sample(const TJPEG_CORE_PROPERTIES& p, int x, int y, int colour) {
  // A negative height turns the rows over: at -4, row 0 lies at index 3. Outside BGR, all three
  // colours share the pixel's first byte.
  const int row = p.DIBHeight < 0 ? -p.DIBHeight - 1 - y : y;
  return p.DIBBytes[row * (p.DIBWidth * p.DIBChannels + p.DIBPadBytes) + x * p.DIBChannels +
                    (p.DIBColor == IJL_BGR ? 2 - colour : 0)];
}

}  // namespace

extern "C" {

int ijlInit(TJPEG_CORE_PROPERTIES*) { return 0; }
int ijlFree(TJPEG_CORE_PROPERTIES*) { return 0; }

int ijlRead(TJPEG_CORE_PROPERTIES* p, TIJLIOType type) {
  const auto file = Open(*p, type, "r");
  // The skipped character is the one separator after 255; pixels start right behind it.
  if (!file || fscanf(file.get(), "P6 %d %d 255%*c", &p->JPGWidth, &p->JPGHeight) != 2) return -1;
  p->JPGChannels = 3;
  if (type <= IJL_JBUFF_READPARAMS) return 0;

  std::vector<uint8_t> rgb(3 * p->JPGWidth * p->JPGHeight);
  if (fread(rgb.data(), rgb.size(), 1, file.get()) != 1) return -1;
  // Types come in pairs of file and buffer, so the shift is 1 for half size, 2 for a quarter and 3
  // for an eighth.
  const int shift = type < IJL_JFILE_READONEHALF ? 0 : (type - IJL_JFILE_READONEHALF) / 2 + 1;
  for (int y = 0; y < abs(p->DIBHeight); ++y) {
    for (int x = 0; x < p->DIBWidth; ++x) {
      // The region counts in full-size pixels, and each output pixel takes the first one of its
      // block.
      const int from = (p->roi.top + (y << shift)) * p->JPGWidth + p->roi.left + (x << shift);
      for (const int colour : {0, 1, 2}) Sample(*p, x, y, colour) = rgb.at(3 * from + colour);
    }
  }
  return 0;
}

int ijlWrite(TJPEG_CORE_PROPERTIES* p, TIJLIOType type) {
  const auto file = Open(*p, type, "w");
  if (!file) return -1;
  fprintf(file.get(), "P6\n%d %d\n255\n", p->JPGWidth, p->JPGHeight);
  for (int i = 0; i < 3 * p->JPGWidth * p->JPGHeight; ++i) {
    fputc(Sample(*p, i / 3 % p->JPGWidth, i / 3 / p->JPGWidth, i % 3), file.get());
  }
  // Until here the field held the buffer's capacity, which Open needed; now it gives the length
  // written. The flush reports a buffer that was too small.
  p->JPGSizeBytes = static_cast<int32_t>(ftell(file.get()));
  return fflush(file.get()) == 0 ? 0 : -1;
}
}
