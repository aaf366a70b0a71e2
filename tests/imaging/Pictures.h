#pragma once

#include <vidpack/foundation/MZVBitmap.h>

namespace vidpack::test {

// Smooth, coloured, and different in every corner.
TZVMBitmap Gradient(int width, int height);
// Every pixel different from its neighbours.
TZVMBitmap Noise(int width, int height);
TZVMBitmap Plain(int width, int height, TColor color);

// The largest difference in red, green or blue; 256 when the sizes differ.
int Distance(const TZVMBitmap& a, const TZVMBitmap& b);

std::string ToPPM(const TZVMBitmap& frame);
// Runs a shell command with `input` as its standard input, and gives its output.
std::string Pipe(std::string_view input, const std::string& command);

}  // namespace vidpack::test
