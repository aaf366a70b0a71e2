/*
 * Makes the pictures that the imaging tests share, measures how far two of them differ and passes
 * data through outside programs. The pictures depend on their arguments alone, so a test can build
 * the same one again instead of keeping a copy.
 */
#include "tests/imaging/Pictures.h"

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace vidpack::test {

TZVMBitmap Gradient(int width, int height) {
  TZVMBitmap frame(width, height);
  for (int i = 0; uint32_t & pixel : frame.Data()) {
    // Red must be computed before the next line advances i. At width 64 it runs from 0 to 251,
    // while blue falls from 200 to 75.
    const int red = i % width * 255 / width;
    const int green = i++ / width * 255 / height;
    pixel = ColorToPixel(RGB(red, green, 200 - red / 2));
  }
  return frame;
}

TZVMBitmap Noise(int width, int height) {
  TZVMBitmap frame(width, height);
  for (uint32_t state = 1; uint32_t & pixel : frame.Data()) {
    // Unsigned overflow wraps and is part of the generator; the fixed start gives the same noise
    // in every run.
    state = state * 1664525 + 1013904223;
    pixel = 0xFF000000 | state >> 8;
  }
  return frame;
}

TZVMBitmap Plain(int width, int height, TColor color) {
  TZVMBitmap frame(width, height);
  frame.FillRect(frame.ClientRect(), color);
  return frame;
}

int Distance(const TZVMBitmap& a, const TZVMBitmap& b) {
  // One more than two bytes can differ, so no tolerance lets a wrong size pass.
  if (a.ClientRect() != b.ClientRect()) return 256;
  const TBytes first = a.GetDIB24();
  const TBytes second = b.GetDIB24();
  int largest = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    largest = std::max(largest, std::abs(first[i] - second[i]));
  }
  return largest;
}

std::string ToPPM(const TZVMBitmap& frame) {
  std::string file =
      "P6\n" + std::to_string(frame.Width()) + " " + std::to_string(frame.Height()) + "\n255\n";
  for (const uint32_t pixel : frame.Data()) {
    for (const int shift : {16, 8, 0}) file += static_cast<char>(pixel >> shift);
  }
  return file;
}

std::string Pipe(std::string_view input, const std::string& command) {
  const TTempDir folder;
  WriteFile(folder.File("input"), input);
  // The redirection is appended last, so in a pipeline it feeds the last command. The folder lives
  // until the output has been collected.
  return RunShell(command + " < " + folder.File("input"));
}

}  // namespace vidpack::test
