// Shows live video from the sources on its command line in one multi-camera view, with a joystick
// for the selected camera and a meter of the bytes that the first camera reads. The first source
// is also recorded to a file, and sent over TCP on loopback to a receiver shown in the last cell:
//
//   monitor                      a moving scene that it paints itself, with its motion outlined
//   monitor http://cam/video     an IP camera (MJPEG over HTTP, or rtsp://)
//   monitor clip.mp4 desktop     a video file and the screen
//   monitor webcam scene         the first web camera and the painted scene
//
// With no display it runs offscreen for a few seconds, saves a screenshot and says where.
#include <vidpack/vidpack.h>

#include <string_view>

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>

using namespace vidpack;

namespace {

constexpr int kOffscreenMs = 4000;

constexpr char kUsage[] =
    "Usage: monitor [SOURCE]...\n"
    "Shows live video from each SOURCE in one multi-camera view, with a joystick for the\n"
    "selected camera and a meter of the first camera's bytes. The first source is also\n"
    "recorded to a file, and sent over TCP to a receiver on 127.0.0.1 that the last cell\n"
    "shows; it prints the port and the file. With no display it runs offscreen for a few\n"
    "seconds and saves a screenshot.\n"
    "\n"
    "A SOURCE is one of:\n"
    "  http://... or rtsp://...  an IP camera\n"
    "  a file name               a video file\n"
    "  desktop                   the screen\n"
    "  webcam                    the first web camera\n"
    "  scene                     a moving scene that it paints itself (the default)\n"
    "\n"
    "  -h, --help  show this and exit\n";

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

// False for a source that the library cannot name.
bool Configure(TZVCamera& camera, const std::string& source) {
  if (source == "desktop") {
    camera.SetDeviceType(zvdtDesktop);
    return true;
  }
  if (source == "webcam") {
    camera.SetDeviceType(zvdtWebCamera);
    camera.SetVideoResolution(zv640_480);
    camera.SetVideoDeviceIndex(0);
    return true;
  }
  const std::filesystem::path path(source);
  if (std::filesystem::exists(path)) {
    camera.SetDeviceType(zvdtFile);
    camera.SetSourceFileName(std::filesystem::absolute(path).string());
    return true;
  }
  if (source.find("://") == std::string::npos) return false;
  camera.SetDeviceType(zvdtHTTP);
  camera.SetURL(source);
  return true;
}

// Linux gives the ports of its local range to outgoing connections, and any of them may be held so
// by another program; the receiver listens below that range, and tries another port if one is
// taken all the same. 0 when none could be had.
uint16_t ListenOnFreePort(TZVCamReceiver& receiver) {
  int ephemeralFirst = 32768;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralFirst;
  constexpr int kFirst = 10000;
  const int last = ephemeralFirst > kFirst + 1000 ? ephemeralFirst - 1 : 65535;
  std::uniform_int_distribution<int> ports(kFirst, last);
  std::random_device random;
  for (int attempt = 0; attempt < 50; ++attempt) {
    receiver.SetPort(static_cast<uint16_t>(ports(random)));
    receiver.SetActive(true);  // off again at once when the port is taken
    if (receiver.Active()) return receiver.Port();
  }
  return 0;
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
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument.starts_with('-')) {
      std::fprintf(stderr, "monitor: %s: no such option\n%s", argv[i], kUsage);
      return 2;
    }
  }
  // A host that runs for long fixes glibc's mmap threshold before the library starts, so that
  // the codecs' large blocks go back to the system when they are freed (docs/architecture.md).
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  const bool offscreen = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TPackage package;

  std::vector<std::string> sources(argv + 1, argv + argc);
  QWidget window;
  window.setWindowTitle("Vidpack monitor");
  auto* row = new QHBoxLayout(&window);
  row->setContentsMargins(4, 4, 4, 4);

  // The cells are placed in the size they are laid out for, and scale with the window. The last
  // one shows what the receiver gets.
  const int count = std::max<int>(static_cast<int>(sources.size()), 1) + 1;
  const int columns = count > 1 ? 2 : 1;
  const int rows = (count + columns - 1) / columns;
  constexpr int kCellWidth = 320, kCellHeight = 240;
  TZVCamMultiView multi;
  multi.SetBounds(0, 0, columns * kCellWidth, rows * kCellHeight);
  multi.SetAllowFullScreen(true);
  TZVCamControl joystick;
  joystick.SetBounds(0, 0, 120, 120);
  multi.SetCameraControl(&joystick);
  TZVTrafficMeter meter;

  std::vector<std::unique_ptr<TZVCamera>> cameras;
  int failed = 0;
  for (int i = 0; i < count - 1; ++i) {
    TZVCamera& camera = *cameras.emplace_back(std::make_unique<TZVCamera>());
    TZVCamViewItem& cell = multi.Viewers().Add();
    if (sources.empty() || sources[i] == "scene") {
      camera.SetDeviceType(zvdtUserData);
      camera.SetVideoResolution(zv640_480);
      camera.OnNewImage = [](TObject*, TZVMBitmap& frame) { PaintScene(frame); };
      cell.SetTitle("Painted scene");
      OutlineMotion(camera);
    } else if (!Configure(camera, sources[i])) {
      // A name with a slash or a dot in it was meant as a file.
      if (sources[i].find_first_of("/.") != std::string::npos) {
        std::fprintf(stderr, "monitor: %s: no such file\n", sources[i].c_str());
      } else {
        std::fprintf(stderr,
                     "monitor: %s: not an address, a file, \"desktop\", \"webcam\" or "
                     "\"scene\"\n%s",
                     sources[i].c_str(), kUsage);
      }
      return 2;
    }
    const std::string name =
        sources.empty() || sources[i] == "scene" ? "the painted scene" : sources[i];
    camera.OnEndVideoStream = [&app, &failed, name](TObject*, int status) {
      if (status == 0) return;
      std::fprintf(stderr, "monitor: %s: the video could not be played\n", name.c_str());
      ++failed;
      app.exit(1);
    };
    cell.SetBounds(
        Bounds(i % columns * kCellWidth, i / columns * kCellHeight, kCellWidth, kCellHeight));
    cell.SetCaptionParts({zvccpAddress, zvccpTime});
    cell.SetVideoSource(&camera);
  }
  TZVCamera& first = *cameras.front();
  meter.SetCamera(&first);

  // The first source goes to a file, and to a receiver on this machine.
  const std::string recording =
      (std::filesystem::temp_directory_path() / "vidpack-monitor.mkv").string();
  TZVCamRecorder recorder;
  recorder.SetVideoSource(&first);
  recorder.SetOutputFileName(recording);
  TZVCamReceiver receiver;
  receiver.SetProtocol(zvpTCP);
  const uint16_t port = ListenOnFreePort(receiver);
  if (port == 0) {
    std::fputs("monitor: no port on which to receive\n", stderr);
    return 1;
  }
  TZVCamSender sender;
  sender.SetProtocol(zvpTCP);
  sender.SetReceiverHost("127.0.0.1");
  sender.SetReceiverPort(port);
  sender.SetVideoSource(&first);
  TZVCamViewItem& received = multi.Viewers().Add();
  received.SetBounds(Bounds((count - 1) % columns * kCellWidth, (count - 1) / columns * kCellHeight,
                            kCellWidth, kCellHeight));
  received.SetTitle("Received over TCP");
  received.SetCaptionParts({zvccpTime});
  received.SetVideoSource(&receiver);
  multi.SetViewerIndex(0);

  multi.Widget()->setMinimumSize(columns * kCellWidth, rows * kCellHeight);
  row->addWidget(multi.Widget(), 1);
  auto* side = new QVBoxLayout;
  joystick.Widget()->setFixedSize(120, 120);
  side->addWidget(joystick.Widget());
  meter.Widget()->setMinimumSize(240, 160);
  side->addWidget(meter.Widget(), 1);
  row->addLayout(side);
  window.resize(columns * kCellWidth + 260, std::max(rows * kCellHeight, 300) + 8);
  window.show();
  std::printf(
      "monitor: the first source goes over TCP to a receiver on 127.0.0.1:%u, and is "
      "recorded in %s\n",
      port, recording.c_str());
  std::fflush(stdout);
  sender.SetActive(true);
  for (auto& camera : cameras) camera->PlayVideoStream();
  recorder.SetActive(true);

  if (offscreen) {
    QTimer::singleShot(kOffscreenMs, [&] {
      if (failed > 0) return app.exit(1);
      const std::string file = (std::filesystem::temp_directory_path() / "vidpack-monitor.png");
      window.grab().save(QString::fromStdString(file));
      std::printf("monitor: no display, so the screenshot is in %s\n", file.c_str());
      app.exit(0);
    });
  }
  const int status = app.exec();
  const bool recorded = recorder.Active();
  recorder.SetActive(false);
  sender.SetActive(false);
  receiver.SetActive(false);
  for (auto& camera : cameras) {
    camera->Abort();
    camera->WaitForVideo();
  }
  if (recorded && failed == 0)
    std::printf("monitor: the first source is recorded in %s\n", recording.c_str());
  return failed > 0 ? 1 : status;
}
