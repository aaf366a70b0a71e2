// What the view and multiview benchmarks share: a frame to paint and a loop to paint it in.
#pragma once

#include <vidpack/vidpack.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <span>

namespace vidpack::bench {

// Opaque noise, so that no scaler can take a short cut.
inline TZVMBitmap NoiseFrame(int width, int height) {
  TZVMBitmap frame(width, height);
  std::span<uint32_t> pixels = frame.Data();
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | uint32_t(i * 2654435761u);
  frame.SetOpaque();  // as a camera's decoder hands it on
  return frame;
}

// Runs the Qt loop for a while, as a host's would.
inline void Pump(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace vidpack::bench
