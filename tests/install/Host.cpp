// The README's first program: paints its own frames, receives them back from the camera and
// ends after ten. scripts/check-install builds it against the installed package.
#include <vidpack/vidpack.h>

#include <QApplication>
#include <atomic>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vidpack::TPackage package;  // Initialize() now, Finalize() when it goes

  vidpack::TZVCamera camera;
  camera.SetDeviceType(vidpack::zvdtUserData);  // the frames come from OnNewImage
  camera.SetVideoResolution(vidpack::zv320_240);
  camera.SetFramePerSec(25);

  std::atomic<int> painted = 0;
  camera.OnNewImage = [&](vidpack::TObject*, vidpack::TZVMBitmap& frame) {
    frame.FillData(static_cast<uint8_t>(painted++ * 20));  // the camera's thread
  };
  std::atomic<int> received = 0;
  camera.OnGetImage = [&](vidpack::TObject*, vidpack::TZVMBitmap& frame) {
    if (++received == 10) {  // the camera's thread: hand the end to the main thread
      std::printf("Ten frames of %dx%d came back.\n", frame.Width(), frame.Height());
      vidpack::ZVMessages().PostCall(&app, [&] { app.quit(); });
    }
  };

  camera.PlayVideoStream();
  const int status = app.exec();
  camera.Abort();
  std::puts("The installed package works.");
  return status;
}
