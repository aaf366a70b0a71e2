// The image coders, the motion detector, the recorder and both engines, through the installed
// headers: what comes out is what went in.
#include <gtest/gtest.h>
#include <vidpack/engines/MZVGSTObject.h>
#include <vidpack/vidpack.h>

#include "tests/install/Pixels.h"
#include "tests/support/Clips.h"
#include "tests/support/Files.h"
#include "tests/support/RtspServer.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

// Red on the left, blue on the right, with a white square: rows or colours that go wrong show.
TZVMBitmap Flag(int width = 160, int height = 120) {
  TZVMBitmap frame(width, height);
  // The order matters, as each fill covers the one before. The square sits off centre, at (40, 30)
  // in the default size, so that a picture turned over or mirrored differs.
  frame.FillRect(frame.ClientRect(), clBlue);
  frame.FillRect({0, 0, width / 2, height}, clRed);
  frame.FillRect({width / 4, height / 4, width / 4 + 16, height / 4 + 16}, clWhite);
  return frame;
}

// The mean difference of the colour channels, per byte.
double Difference(const TZVMBitmap& a, const TZVMBitmap& b) {
  // The largest mean that is possible, so a wrong size fails every limit used below.
  if (a.ClientRect().Size() != b.ClientRect().Size()) return 255;
  double total = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      // Stops before bit 24, which leaves alpha out of the result.
      for (int shift = 0; shift < 24; shift += 8) {
        total += std::abs(static_cast<int>(a.ScanLine(y)[x] >> shift & 0xFF) -
                          static_cast<int>(b.ScanLine(y)[x] >> shift & 0xFF));
      }
    }
  }
  // Needs at least one pixel, since the sum is divided by the number of colour bytes.
  return total / (a.Width() * a.Height() * 3.0);
}

TEST(Coders, JpegPngAndWaveletGiveThePictureBack) {
  const TZVMBitmap flag = Flag();
  TZVImageWrapper jpeg;
  ASSERT_TRUE(TZVImageWrapper::IsLibJpegAvailable());
  TMemoryStream jpegBytes;
  ASSERT_TRUE(jpeg.SaveToStream(jpegBytes, flag, 90));
  EXPECT_EQ(jpeg.CurCoderTypeS(), zvctLibJpeg);
  TZVMBitmap fromJpeg;
  ASSERT_TRUE(jpeg.LoadFromMemory(jpegBytes.Memory(), &fromJpeg));
  // The limits differ by coder: JPEG and wavelet lose a little, while PNG has to return each
  // colour exactly.
  EXPECT_LT(Difference(fromJpeg, flag), 4);
  // The bytes are no image at all, and the coder must say so with its result.
  EXPECT_FALSE(jpeg.LoadFromMemory(AsBytes(std::string("no picture")), &fromJpeg));

  TMemoryStream pngBytes;
  ASSERT_TRUE(SavePNG(pngBytes, flag, 6));
  TZVMBitmap fromPng;
  ASSERT_TRUE(LoadPNG(pngBytes.Memory(), fromPng));
  EXPECT_EQ(Difference(fromPng, flag), 0);

  TWavelet wavelet;
  TMemoryStream hwl;
  ASSERT_TRUE(wavelet.Encode(hwl, flag, 90));
  TZVMBitmap fromHwl;
  ASSERT_TRUE(wavelet.Decode(hwl.Memory(), fromHwl));
  EXPECT_LT(Difference(fromHwl, flag), 8);
  // A JPEG is not a wavelet stream and must be turned down by the decoder.
  EXPECT_FALSE(wavelet.Decode(jpegBytes.Memory(), fromHwl));

  // Red in full-range YUV, two pixels a row.
  const TBytes yuy2 = {76, 85, 76, 255, 76, 85, 76, 255};
  std::vector<uint32_t> pixels(4);
  // Luma 76 with u 85 and v 255 gives about 254.8 for red and just below 0 for green and blue. The
  // tolerance of 2 leaves room for rounding.
  ASSERT_TRUE(YUY2ToRGB(yuy2, pixels, 2, 2));
  for (const uint32_t pixel : pixels)
    EXPECT_LE(ColourDistance(pixel, 0xFF0000), 2) << std::hex << pixel;
}

TEST(Coders, TheMotionDetectorFindsOnlyWhatMoved) {
  TZVMotionDetector detector({.ChangedAreaProcessingMode = zvcapmOriginalSize});
  TZVMBitmap before(320, 240), after(320, 240);
  before.FillRect(before.ClientRect(), clBlack);
  after.FillRect(after.ClientRect(), clBlack);
  after.FillRect({200, 60, 240, 100}, clWhite);
  // Identical pictures must give no region before the moved square is tried.
  EXPECT_EQ(detector.DetectChanges(before, before), 0);
  ASSERT_EQ(detector.DetectChanges(after, before), 1);
  const std::vector<TRect> regions = detector.Regions();
  ASSERT_EQ(regions.size(), 1U);
  // The first point is the middle of the white square. The second lies far from it, so a region
  // covering the whole frame would fail.
  EXPECT_TRUE(regions[0].Contains({220, 80}));
  EXPECT_FALSE(regions[0].Contains({60, 180}));
}

// Gives frames to what registered, as a camera does.
struct TSource : TZVMediaSource {
  void Show(const TZVMBitmap& frame) {
    // Reaches every recorder registered with this source and hands it the frame on the calling
    // thread.
    CamRecorders().ForEach([&](auto& recorder) { recorder.RecorderGetImage(this, frame, {}, 0); });
  }
};

TEST(Engines, TheRecorderWritesAFileThatFFprobeReads) {
  const TTempDir dir;
  TSource source;
  TZVCamRecorder recorder;
  // The recorder is given the source's address. It is declared after the source and is therefore
  // destroyed before it.
  recorder.SetVideoSource(&source);
  recorder.SetVideoFramePerSec(25);
  recorder.SetOutputFileName(dir.File("flag.mp4"));
  recorder.SetActive(true);
  const TZVMBitmap flag = Flag();
  // One frame is shown before the wait, so the recorder already has a picture when the test asks
  // whether it is recording.
  source.Show(flag);
  ASSERT_TRUE(PumpUntil([&] { return recorder.IsRecording(); }));
  for (int i = 0; i < 25; ++i) {
    source.Show(flag);
    PumpFor(40);  // pace: a second of frames at 25 a second
  }
  // The file is examined right after this call, so it has to be complete when the recorder is
  // switched off.
  recorder.SetActive(false);
  const std::string file = dir.File("flag.mp4");
  EXPECT_EQ(ProbeStream(file, "v:0", "codec_name"), "h264");
  EXPECT_EQ(ProbeStream(file, "v:0", "width") + "x" + ProbeStream(file, "v:0", "height"),
            "160x120");
  const std::string pictures = DecodePictures(file);
  // Each decoded picture takes 160 * 120 * 4 = 76800 bytes. Ten of the 25 are enough, since the
  // number recorded may vary with timing.
  ASSERT_GE(pictures.size(), 10U * 160 * 120 * 4);
  TZVMBitmap last(160, 120);
  // Takes the last picture, counting back from the end, so the number of pictures need not be
  // known.
  std::memcpy(last.Data().data(), pictures.data() + pictures.size() - 160 * 120 * 4, 160 * 120 * 4);
  EXPECT_LT(Difference(last, flag), 12);
}

TEST(Engines, TheFFmpegObjectDecodesAFileAsFFmpegDoes) {
  const TTempDir dir;
  const std::string clip = MakeClip(dir.File("clip.mp4"), {.Seconds = 1});
  const std::string pictures = DecodePictures(clip);
  ASSERT_TRUE(IsSupportedFFmpeg());
  std::vector<TZVMBitmap> frames;
  {
    TZVMFFMPEG media(nullptr);
    media.OnNewImage = [&](TObject*, TZVMBitmap& frame) {
      // Stores a copy, because the frame is only lent to the handler by reference.
      frames.push_back(frame);
      // Returning false at the fifth picture ends playback; the size check below relies on exactly
      // five calls.
      return frames.size() < 5;
    };
    // The block closes after this call, so the player is gone before its pictures are examined.
    media.PlayVideo(clip);
  }
  ASSERT_EQ(frames.size(), 5U);
  TZVMBitmap first(320, 240);
  // The expected picture comes first in the decoded data and takes 320 * 240 * 4 bytes.
  std::memcpy(first.Data().data(), pictures.data(), 320 * 240 * 4);
  EXPECT_LT(Difference(frames[0], first), 4);
}

TEST(Engines, GStreamerPlaysAnRTSPCameraAlone) {
  const TRtspServer server({.Pattern = "blue"});
  TZVMGstreamer player;
  // The handler may run on another thread than the test, hence the atomic counter and the guarded
  // picture.
  std::atomic<int> frames = 0;
  TGuarded<TZVMBitmap> last;
  player.OnNewImage = [&](TObject*, TZVMBitmap& frame) {
    // Stored before the counter goes up, so once the test sees five frames there is a picture to
    // read.
    last.Set(frame);
    ++frames;
  };
  player.SetSourceName(server.URL());
  // The format is chosen before the thread starts and the stream is played.
  player.SourceVideoFormat.With([](TZVGVideoFormat& format) { format.VideoType = zvgfH264; });
  StartThread(player);
  player.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return frames >= 5; })) << player.LastLaunchText();
  // The player is stopped before the last picture is taken and compared.
  EXPECT_TRUE(player.StopAndWaitFor(true));
  const TZVMBitmap frame = last.Get();
  ASSERT_EQ(frame.ClientRect().Size(), TSize(320, 240));
  EXPECT_LT(Difference(frame,
                       [] {
                         TZVMBitmap blue(320, 240);
                         blue.FillRect(blue.ClientRect(), clBlue);
                         return blue;
                       }()),
            12);
}

}  // namespace
}  // namespace vidpack::test
