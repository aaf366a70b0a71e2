// Shows live video from the sources on its command line, one view each:
//
//   monitor                      a moving scene that it paints itself, with its motion outlined
//   monitor http://cam/video     an IP camera (MJPEG over HTTP, or rtsp://)
//   monitor clip.mjpg desktop    a file and the screen
//
// With no display it runs offscreen for a few seconds, saves a screenshot and says where.
#include <vidpack/vidpack.h>

#include <QApplication>
#include <QGridLayout>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace vidpack;

namespace {

constexpr int kOffscreenMs = 4000;

// Two shapes that move over a sky, so that the motion detector has something to find.
void PaintScene(TZVMBitmap& frame) {
  static int step = 0;
  ++step;
  const int width = frame.Width(), height = frame.Height();
  for (int y = 0; y < height; ++y) {
    const int blue = 255 - 100 * y / height;
    frame.FillRect({0, y, width, y + 1}, RGB(90, 150, blue));
  }
  frame.FillRect({0, height * 3 / 4, width, height}, RGB(60, 140, 70));
  const int ballX = static_cast<int>(width / 2 + width / 3 * std::sin(step / 15.0));
  const int ballY = height / 3;
  frame.FillRect({ballX - 20, ballY - 20, ballX + 20, ballY + 20}, RGB(240, 200, 40));
  const int carX = step * 4 % (width + 120) - 120;
  frame.FillRect({carX, height * 3 / 4 - 30, carX + 100, height * 3 / 4}, RGB(200, 40, 40));
}

// A camera and its view. A later component of the library hangs itself onto `Camera` here.
struct TSourceView {
  TZVCamera Camera;
  TZVCamView View;
};

// False for a source that the library cannot name.
bool Configure(TZVCamera& camera, const std::string& source) {
  if (source == "desktop") {
    camera.SetDeviceType(zvdtDesktop);
    return true;
  }
  const std::filesystem::path path(source);
  if (std::filesystem::exists(path)) {
    camera.SetDeviceType(zvdtHTTP);
    camera.SetURL(std::filesystem::absolute(path).string());
    return true;
  }
  if (source.find("://") == std::string::npos) return false;
  camera.SetDeviceType(zvdtHTTP);
  camera.SetURL(source);
  return true;
}

void OutlineMotion(TZVCamera& camera) {
  camera.OnGetRegions = [](TObject*, TZVMBitmap& frame, TZVMotionDetector& motion) {
    for (int i = 0; i < motion.Count(); ++i) {
      if (!motion.IsRectValid(i)) continue;
      const TRect r = motion.GetRect(i);
      frame.Rectangle(r.Left, r.Top, r.Right, r.Bottom, clWhite);
    }
  };
}

}  // namespace

int main(int argc, char** argv) {
  const bool offscreen = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TPackage package;

  std::vector<std::string> sources(argv + 1, argv + argc);
  QWidget window;
  window.setWindowTitle("Vidpack monitor");
  auto* grid = new QGridLayout(&window);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(4);
  const int columns = sources.size() > 1 ? 2 : 1;

  std::vector<std::unique_ptr<TSourceView>> shown;
  int failed = 0;
  const size_t count = std::max<size_t>(sources.size(), 1);
  for (size_t i = 0; i < count; ++i) {
    auto& item = *shown.emplace_back(std::make_unique<TSourceView>());
    TZVCamera& camera = item.Camera;
    if (sources.empty()) {
      camera.SetDeviceType(zvdtUserData);
      camera.SetVideoResolution(zv640_480);
      camera.OnNewImage = [](TObject*, TZVMBitmap& frame) { PaintScene(frame); };
      item.View.SetTitle("Painted scene");
      OutlineMotion(camera);
    } else if (!Configure(camera, sources[i])) {
      std::fprintf(stderr, "monitor: %s: not an address, a file or \"desktop\"\n",
                   sources[i].c_str());
      return 2;
    }
    const std::string name = sources.empty() ? "the painted scene" : sources[i];
    camera.OnEndVideoStream = [&app, &failed, name](TObject*, int status) {
      if (status == 0) return;
      std::fprintf(stderr, "monitor: %s: the video could not be played\n", name.c_str());
      ++failed;
      app.exit(1);
    };
    item.View.SetCaptionParts({zvccpAddress, zvccpTime});
    item.View.SetAllowFullScreen(true);
    item.View.SetVideoSource(&camera);
    item.View.Widget()->setMinimumSize(320, 240);
    grid->addWidget(item.View.Widget(), static_cast<int>(i) / columns,
                    static_cast<int>(i) % columns);
  }
  window.resize(columns == 1 ? 660 : 1300, 520);
  window.show();
  for (auto& item : shown) item->Camera.PlayVideoStream();

  if (offscreen) {
    QTimer::singleShot(kOffscreenMs, [&] {
      const std::string file = (std::filesystem::temp_directory_path() / "vidpack-monitor.png");
      window.grab().save(QString::fromStdString(file));
      std::printf("monitor: no display, so the screenshot is in %s\n", file.c_str());
      app.exit(failed > 0 ? 1 : 0);
    });
  }
  const int status = app.exec();
  for (auto& item : shown) {
    item->Camera.Abort();
    item->Camera.WaitForVideo();
  }
  return failed > 0 ? 1 : status;
}
