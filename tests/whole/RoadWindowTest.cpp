// One road through separate processes: an RTSP camera with sound, a camera that looks for motion
// and sends what it plays, the relay media server, and here a receiver with a view and a recorder.
#include <gtest/gtest.h>
#include <vidpack/vidpack.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <csignal>

#include "tests/devices/Pcm.h"
#include "tests/display/ViewFixture.h"
#include "tests/support/Clips.h"
#include "tests/support/Files.h"
#include "tests/support/RtspServer.h"

namespace vidpack::test {
namespace {

const std::string kCameraGUID = "{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}";
const std::string kViewerGUID = "{BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB}";

struct TAudioCount : IAudioViewer {
  bool ShowsStream(const TGUID&, uint16_t) const override { return true; }
  void GetViewerAudio(TObject*, uint16_t) override { ++Blocks; }
  std::atomic<int> Blocks = 0;
};

bool IsBlue(int r, int g, int b) { return r < 0x40 && g < 0x40 && b > 0xC0; }
bool IsWhite(int r, int g, int b) { return r > 0xC0 && g > 0xC0 && b > 0xC0; }

int Count(const QImage& image, bool (*is)(int, int, int)) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      count += is(qRed(pixel), qGreen(pixel), qBlue(pixel));
    }
  }
  return count;
}

// The relay example, up on both its ports.
struct TRelay {
  TRelay() {
    for (int started = 0; started < 2;) {
      const std::string line = Process.ReadLine(3 * kPatienceMs);
      if (line.starts_with("relay: serving ") &&
          line.find(":" + std::to_string(Port + started) + " ") != line.npos) {
        ++started;
      }
    }
  }
  const int Port = FreePort();
  TProcess Process{{RELAY_PROGRAM, std::to_string(Port)}};
};

TEST(WholeRoad, CameraToSenderToServerToReceiverToViewAndRecorder) {
  // A white ball that moves over blue, and a 440 Hz tone.
  const TRtspServer camera({.Pattern = "ball background-color=0xFF0000FF", .Sound = true});
  TRelay relay;
  const TTempDir dir;
  const std::string file = dir.File("road.mp4");

  TZVCamReceiver receiver;
  receiver.SetGUIDMy(kViewerGUID);
  receiver.SetTCPConnectionType(zvtcpReceiverToSender);
  receiver.SetReceiveMediaTypes({zvmtVideo, zvmtAudio});
  receiver.SetVideoLatency(300);
  receiver.SetAudioLatency(300);
  TZVSenderItemEx& from = receiver.Senders().Add();
  from.SetSenderHost("127.0.0.1");
  from.SetSenderPort(relay.Port);
  TCustomZVAudioOutput silent;  // the sound is judged in the recording
  receiver.SetAudioOutput(&silent);
  std::atomic<int> frames = 0;
  receiver.OnGetImage = [&](TObject*, TZVMBitmap&, auto&&...) { ++frames; };
  TAudioCount sound;
  receiver.RegisterAudioViewer(&sound);

  TZVCamView view;
  view.SetVideoSource(&receiver);
  ShowAt(view, {0, 0, 320, 240});
  TZVCamRecorder recorder;
  recorder.SetVideoSource(&receiver);
  recorder.SetAudioSource(&receiver);
  recorder.SetOutputFileName(file);
  recorder.SetActive(true);
  receiver.SetActive(true);

  TProcess sender(
      {CAMERA_PROGRAM, camera.URL(), std::to_string(relay.Port), kCameraGUID, kViewerGUID});
  // The recording begins between the first frame and the first sound this test sees.
  ASSERT_TRUE(PumpUntil([&] { return recorder.IsRecording(); }, 3 * kPatienceMs))
      << frames << " frames, " << sound.Blocks << " sound blocks";
  const int64_t recording = TickCount();
  ASSERT_TRUE(PumpUntil([&] { return sound.Blocks > 0; }))
      << frames << " frames, " << sound.Blocks << " sound blocks";
  const int64_t start = TickCount();
  const int framesAtStart = frames;
  PumpFor(4000);  // a span of live recording to measure, not a wait
  ASSERT_TRUE(WaitForPaint(view));
  const QPoint corner = view.Widget()->mapToGlobal(QPoint(0, 0));
  const QImage shown =
      QGuiApplication::primaryScreen()->grabWindow(0, corner.x(), corner.y(), 320, 240).toImage();
  recorder.SetActive(false);
  const double seconds = (TickCount() - start) / 1000.0;
  const double atMost = (TickCount() - recording) / 1000.0;
  const auto expectLength = [&](double length) {
    EXPECT_GT(length, seconds - 0.7);
    EXPECT_LT(length, atMost + 0.7);
  };
  EXPECT_GT(frames - framesAtStart, 25);  // the camera sends 25 a second

  sender.Signal(SIGTERM);
  const std::string said = sender.ReadAll();
  EXPECT_EQ(sender.Wait(), 0) << said;
  for (const char* word : {"picture", "sound", "motion", "stopped"}) {
    EXPECT_NE(said.find(word), std::string::npos) << word << " not in: " << said;
  }
  receiver.SetActive(false);
  receiver.UnRegisterAudioViewer(&sound);

  // The view: the blue picture with its ball, below its caption.
  EXPECT_GT(Count(shown, IsBlue), 320 * 240 / 2);
  EXPECT_GT(Count(shown, IsWhite), 100);

  // The recording: as long as it ran, blue with its ball, and the tone.
  ASSERT_EQ(ProbeStream(file, "v:0", "width") + "x" + ProbeStream(file, "v:0", "height"),
            "320x240");
  expectLength(PointNumber(ProbeFormat(file, "duration")));
  const std::string pictures = DecodePictures(file);
  const size_t frameSize = 320 * 240 * 4;
  ASSERT_GE(pictures.size(), 25 * frameSize);
  const QImage last(reinterpret_cast<const uchar*>(pictures.data() + pictures.size() - frameSize),
                    320, 240, QImage::Format_ARGB32);  // BGRA in memory
  EXPECT_GT(Count(last, IsBlue), 320 * 240 * 9 / 10);
  EXPECT_GT(Count(last, IsWhite), 100);

  const int rate = std::stoi(ProbeStream(file, "a:0", "sample_rate"));
  expectLength(PointNumber(ProbeStream(file, "a:0", "duration")));
  const std::string pcm = DecodeSound(file);
  ASSERT_GE(pcm.size(), static_cast<size_t>(rate) * 2 * 3);
  const TByteView middle = AsBytes(pcm).subspan(pcm.size() / 2 - rate, 2 * rate);  // a second
  EXPECT_NEAR(DominantFrequency(middle, rate), 440, 10);
}

}  // namespace
}  // namespace vidpack::test
