/*
 * Checks the JPEG, PNG and MJPEG coders, mostly by comparing their output with that of command
 * line tools such as cjpeg, djpeg and ffmpeg. Pictures are made in code, turned to PPM and piped
 * through a tool, which gives the expected bytes; where two coders may differ slightly, a distance
 * is compared instead. The loaded JPEG libraries are state of the whole process, so a test that
 * unloads or loads one puts that back at its end.
 */
#include <gtest/gtest.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/imaging/MZVGraphicFuncs.h>
#include <vidpack/imaging/MZVImg.h>
#include <vidpack/imaging/MZV_libJPEG_IO.h>
#include <vidpack/imaging/Mzvijpeg.h>
#include <vidpack/imaging/internal/MZV_libJPEG.h>

#include <algorithm>
#include <random>
#include <thread>

#include "tests/imaging/Pictures.h"
#include "tests/support/Files.h"

namespace vidpack::test {
namespace {

std::string CJpeg(const TZVMBitmap& frame, const std::string& options = "") {
  return Pipe(ToPPM(frame), "cjpeg " + options);
}

// Fails once its position has passed `limit`.
struct TFailingStream : TMemoryStream {
  TFailingStream(std::string_view bytes, int64_t limit)
      : TMemoryStream(AsBytes(bytes)), Limit(limit) {}
  size_t Read(std::span<uint8_t> buffer) override { return Check(), TMemoryStream::Read(buffer); }
  size_t Write(TByteView bytes) override { return Check(), TMemoryStream::Write(bytes); }
  // Looks at the position before the transfer, not after it. With a limit of 0 the first read or
  // write succeeds, since it starts at 0, and the next one throws.
  void Check() const {
    if (Position() > Limit) throw EStreamError("Broken");
  }
  int64_t Limit;
};

TEST(Jpeg, DecodesAsDjpegDoes) {
  for (const char* options : {"", "-sample 1x1 -restart 1", "-progressive", "-grayscale"}) {
    SCOPED_TRACE(options);
    const std::string jpeg = CJpeg(Noise(131, 77), options);
    // The match is byte for byte, so djpeg has to use the same fast transform and plain chroma
    // upsampling as the wrapper.
    const std::string expected = Pipe(jpeg, "djpeg -rgb -dct fast -nosmooth");
    TZVImageWrapper wrapper;
    ASSERT_TRUE(wrapper.LoadFromMemory(AsBytes(jpeg)));
    EXPECT_TRUE(ToPPM(wrapper.GetBitmap()) == expected);
    EXPECT_EQ(wrapper.GetBitmap().ConstData()[0] >> 24, 0xFFu);
    // A view trusts the mark, so every pixel has to bear it out.
    EXPECT_TRUE(wrapper.GetBitmap().IsOpaque());
    EXPECT_TRUE(std::ranges::all_of(wrapper.GetBitmap().ConstData(),
                                    [](uint32_t pixel) { return pixel >> 24 == 0xFF; }));

    // A segment longer than the stream reader's block has to be skipped across refills.
    const std::string padded =
        "\xFF\xD8\xFF\xFE\x27\x12" + std::string(10000, 'x') + jpeg.substr(2);
    // The added comment segment gives its length as 0x2712, which is 10002: two bytes for the
    // length itself and 10000 of filler. The prefix brings its own start marker, hence the
    // substr(2) on the picture.
    TMemoryStream stream(AsBytes(padded));
    TZVMBitmap frame;
    ASSERT_TRUE(wrapper.LoadFromStream(stream, 0, &frame));
    EXPECT_TRUE(ToPPM(frame) == expected);
    EXPECT_FALSE(wrapper.IsImgError);

    TBitmap bitmap;
    stream.SetPosition(0);
    ASSERT_TRUE(ReadJpegStream(stream, bitmap, true));
    // This reader is held to the accurate integer transform, unlike the wrapper above, so it needs
    // an expected picture of its own.
    EXPECT_TRUE(ToPPM(TZVMBitmap(bitmap)) == Pipe(jpeg, "djpeg -rgb -dct int -nosmooth"));
  }
}

TEST(Jpeg, EncodesAsCjpegDoes) {
  TZVImageWrapper wrapper;
  wrapper.GetBitmap() = Noise(131, 77);
  const std::string expected = CJpeg(wrapper.GetBitmap(), "-baseline -quality 85");
  TMemoryStream stream;
  // A null bitmap means the wrapper's own picture, which was set above.
  ASSERT_TRUE(wrapper.SaveToStream(stream, nullptr, 85));
  EXPECT_TRUE(AsText(stream.Memory()) == expected);

  const TTempDir folder;
  const TBitmap& mirror = wrapper.GetBitmap().GetBitmap();
  ASSERT_TRUE(wrapper.SaveToFile(folder.File("a.jpg"), &mirror, 85));
  EXPECT_TRUE(ReadFile(folder.File("a.jpg")) == expected);
  ASSERT_TRUE(WriteJpeg(mirror, folder.File("a.jpg"), 85, "Door"));
  EXPECT_EQ(Pipe(ReadFile(folder.File("a.jpg")), "rdjpgcom"), "Door\n");

  // A 32-bit bitmap is refused, and the refusal must leave no bytes at the path.
  const TBitmap deep(8, 8, pf32bit);
  EXPECT_FALSE(wrapper.SaveToFile(folder.File("b.jpg"), &deep, 85));
  EXPECT_EQ(ReadFile(folder.File("b.jpg")), "");
  // The first write gets through and a later one throws. SaveToStream has to turn that into false
  // rather than let the exception out.
  TFailingStream failing("", 0);
  EXPECT_FALSE(wrapper.SaveToStream(failing, nullptr, 85));
}

TEST(Jpeg, TellsACutPictureFromADamagedOne) {
  const std::string jpeg = CJpeg(Noise(160, 120));
  TZVImageWrapper wrapper;
  const TZVMBitmap& frame = wrapper.GetBitmap();
  // Half of the data still counts as a picture: it loads at full height, and the cut shows only as
  // a message in LastError, not in IsImgError.
  EXPECT_TRUE(wrapper.LoadFromMemory(AsBytes(jpeg).first(jpeg.size() / 2)));
  EXPECT_EQ(frame.Height(), 120);
  EXPECT_TRUE(LastError().starts_with("OUTPUT ["));
  EXPECT_FALSE(wrapper.IsImgError);

  const TZVMBitmap before = frame;
  TMemoryStream garbage(AsBytes("no picture"));
  EXPECT_THROW(wrapper.LoadFromStream(garbage), EZVMediaError);
  EXPECT_TRUE(LastError().starts_with("ERROR ["));
  // Clears the flag as it reads it, so that the check after the failing stream sees a flag set by
  // that load alone.
  EXPECT_TRUE(std::exchange(wrapper.IsImgError, false));
  EXPECT_EQ(Distance(frame, before), 0);

  TFailingStream failing(jpeg, 0);
  // The first block arrives and the next read throws. The load still returns true with the rows
  // decoded so far, and IsImgError tells this from a picture that is merely cut.
  EXPECT_TRUE(wrapper.LoadFromStream(failing));
  EXPECT_TRUE(wrapper.IsImgError);
  EXPECT_EQ(frame.ConstData().front(), before.Data().front());
  EXPECT_EQ(frame.ConstData().back(), 0u);
  EXPECT_FALSE(frame.IsOpaque());  // the rows after the fault have no alpha
}

TEST(Jpeg, RefusesForgedSizesAndEndlessScans) {
  std::string huge = CJpeg(Gradient(32, 32));
  // Five bytes past the start of the frame header's marker come height and width, two bytes each.
  // Both become 0x7F01, or 32513, which claims over a thousand million pixels for a tiny file.
  huge.replace(huge.find("\xFF\xC0") + 5, 4, "\x7F\x01\x7F\x01");
  for (const TZVCoderType coder : {zvctLibJpeg, zvctStandart}) {
    TZVImageWrapper wrapper;
    wrapper.SetCoderType(coder);
    EXPECT_FALSE(wrapper.LoadFromMemory(AsBytes(huge)));
    EXPECT_TRUE(wrapper.IsImgError);
    // The limit is inclusive: 32 x 32 is 1024 pixels and loads, while 33 x 32 is 1056 and is
    // refused.
    wrapper.MaxPixels = 32 * 32;
    EXPECT_FALSE(wrapper.LoadFromMemory(AsBytes(CJpeg(Gradient(33, 32)))));
    EXPECT_TRUE(wrapper.GetBitmap().IsEmpty());
    EXPECT_TRUE(wrapper.LoadFromMemory(AsBytes(CJpeg(Gradient(32, 32)))));
  }

  std::string endless = CJpeg(Gradient(32, 32), "-progressive");
  // Takes off the end marker, so that the last scan runs to the end of the string and can be
  // repeated. Each copy is well formed by itself; only their number makes the file a burden.
  endless.resize(endless.size() - 2);
  const std::string lastScan = endless.substr(endless.rfind("\xFF\xDA"));
  for (int i = 0; i < 1000; ++i) endless += lastScan;
  EXPECT_FALSE(TZVImageWrapper().LoadFromMemory(AsBytes(endless)));
}

TEST(Jpeg, SurvivesMutatedBytesOnSeveralThreads) {
  const std::string jpeg = CJpeg(Noise(40, 24), "-restart 1");
  std::vector<std::jthread> threads;
  for (const int seed : {1, 2, 3}) {
    threads.emplace_back([&, seed] {
      // Each thread has its own generator and wrapper and only reads the shared JPEG. Fixed seeds
      // repeat the same mutations in each run.
      std::minstd_rand random(seed);
      TZVImageWrapper wrapper;
      wrapper.MaxPixels = 1 << 18;
      for (int round = 0; round < 500; ++round) {
        // Every fourth round also loses up to 899 bytes at the end, so the source JPEG must stay
        // longer than that.
        TBytes bytes(jpeg.begin(), jpeg.end() - (round % 4 == 0 ? random() % 900 : 0));
        // The first change plants an 0xFF, which is likely to form a marker with the byte after
        // it; the other three are random.
        for (int i = 0; i < 4; ++i) bytes[random() % bytes.size()] = i == 0 ? 0xFF : random();
        wrapper.IsImgError = false;
        // Mutated bytes may load or not, but a refusal has to raise the flag, which is why it is
        // cleared in each round.
        EXPECT_TRUE(wrapper.LoadFromMemory(bytes) || wrapper.IsImgError);
        int64_t start = 0, size = 0;
        CheckJpegIntegrity(bytes, start, size, round % 2 ? zvjiFast : zvjiFull);
        EXPECT_LE(start + size, std::ssize(bytes));
      }
    });
  }
}

TEST(Jpeg, FallsBackToThePlatformCoder) {
  // With the library loaded, the name is not used and the call counts as one more user.
  // FinalizeLibJpeg then leaves the functions in place, and only quit_libJPEG, the second release,
  // clears them.
  ASSERT_TRUE(init_libJPEG("already loaded"));
  FinalizeLibJpeg();
  EXPECT_TRUE(LibJpeg().jpeg_abort);
  quit_libJPEG();
  EXPECT_FALSE(LibJpeg().jpeg_abort);
  // The maths library can be loaded but has no JPEG functions, so finding a library is not enough.
  EXPECT_FALSE(init_libJPEG("libm.so.6"));

  TZVImageWrapper wrapper;
  EXPECT_EQ(wrapper.CurCoderTypeL(), zvctStandart);
  const TZVMBitmap picture = Gradient(101, 75);
  TMemoryStream stream;
  ASSERT_TRUE(wrapper.SaveToStream(stream, picture, 95));
  stream.SetPosition(0);
  TBitmap untouched;
  // This reader has no platform coder to fall back on. Its refusal must also leave the position at
  // 0, as the load below does not rewind.
  EXPECT_FALSE(ReadJpegStream(stream, untouched, false));
  ASSERT_TRUE(wrapper.LoadFromStream(stream));
  EXPECT_LT(Distance(wrapper.GetBitmap(), picture), 10);

  const TTempDir folder;
  TZVMBitmap loaded;
  ASSERT_TRUE(wrapper.SaveToFile(folder.File("a.jpg"), nullptr, 95));
  ASSERT_TRUE(wrapper.LoadFromFile(folder.File("a.jpg"), &loaded));
  // The bound is wider than the one above because this picture has been compressed twice: the file
  // is saved from the result of the first load.
  EXPECT_LT(Distance(loaded, picture), 14);
  EXPECT_FALSE(wrapper.LoadFromFile(folder.File("missing.jpg")));
  EXPECT_FALSE(wrapper.IsImgError);
  EXPECT_FALSE(wrapper.LoadFromMemory(AsBytes("no picture")));
  EXPECT_TRUE(wrapper.IsImgError);
  // Loads the library again for the tests that follow.
  InitializeLibJpeg();
}

TEST(Jpeg, CodesThroughTheIntelLibrary) {
  TZVImageWrapper wrapper;
  wrapper.SetCoderType(zvctIntelJpeg);
  // Without the library the choice falls back at once and is not remembered, so it is made again
  // after the load.
  EXPECT_EQ(wrapper.CurCoderTypeS(), zvctStandart);
  ASSERT_TRUE(ijlLoadDll(IJL_STAND_IN));
  wrapper.SetCoderType(zvctIntelJpeg);

  const TZVMBitmap picture = Noise(17, 11);
  TMemoryStream stream;
  stream.WriteBuffer(AsBytes("head"));
  ASSERT_TRUE(wrapper.SaveToStream(stream, picture, 90));
  // The library loaded here writes PPM text, which loses nothing; that is why the distance after
  // the round trip can be exactly 0. The output goes after the bytes already in the stream.
  EXPECT_TRUE(AsText(stream.Memory()) == "head" + ToPPM(picture));
  stream.SetPosition(4);
  ASSERT_TRUE(wrapper.LoadFromStream(stream));
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(Distance(wrapper.GetBitmap(), picture), 0);
  EXPECT_FALSE(wrapper.LoadFromMemory(AsBytes("no picture")));

  TBitmap bitmap;
  const TByteView bytes = TByteView(stream.Memory()).subspan(4);
  EXPECT_FALSE(LoadBmpFromJpegInMemory_(bitmap, bytes, false, ijlFullSize));
  ASSERT_TRUE(LoadBmpFromJpegInMemory_(bitmap, bytes, true, ijlEighth));
  // Sizes are rounded up: 17 / 8 gives 3 and 11 / 8 gives 2.
  EXPECT_EQ(TSize(bitmap.Width(), bitmap.Height()), TSize(3, 2));

  const TTempDir folder;
  ASSERT_TRUE(wrapper.SaveToFile(folder.File("a"), nullptr, 90));
  // The part reaches past the 17 x 11 picture and is clipped to it, leaving 17 - 10 = 7 by 11 - 5
  // = 6 pixels. Its first pixel is column 10 of row 5.
  const TRect part = {10, 5, 99, 99};
  TZVMBitmap frame;
  ASSERT_TRUE(LoadBmpFromJpegFile(frame, folder.File("a"), true, ijlFullSize, true, &part));
  frame.UpdateData();
  EXPECT_EQ(frame.ClientRect(), TRect(0, 0, 7, 6));
  EXPECT_EQ(frame.ConstData()[0], picture.ScanLine(5)[10]);

  EXPECT_THROW(wrapper.SaveToFile(folder.File("no/folder"), nullptr, 90), EStreamError);
  const TBytes before = stream.Memory();
  // The refusal has to come before the first write, so the stream's bytes stay as they were.
  EXPECT_THROW(SaveBmpToJpegStream_(TBitmap(8, 8, pf32bit), stream, 90), EZVMediaError);
  EXPECT_EQ(stream.Memory(), before);
  FinalizeIJL();
}

TEST(Png, KeepsColoursAndIgnoresAlpha) {
  TZVMBitmap picture = Gradient(67, 41);
  // Clears the alpha of what is saved. The loaded frame is later compared with an untouched
  // Gradient, so a stored alpha of 0 would show.
  for (uint32_t& pixel : picture.Data()) pixel &= 0xFFFFFF;
  TMemoryStream stored, packed;
  ASSERT_TRUE(SavePNG(stored, picture, 0));
  ASSERT_TRUE(SavePNG(packed, picture, 9));
  EXPECT_LT(packed.Size() * 2, stored.Size());
  EXPECT_TRUE(Pipe(AsText(packed.Memory()), "ffmpeg -v error -i - -f image2pipe -c:v ppm -") ==
              ToPPM(picture));

  TZVMBitmap frame;
  // The picture has 67 * 41 = 2747 pixels: a limit of 2746 refuses it, and 2747 lets it through.
  EXPECT_FALSE(LoadPNG(packed.Memory(), frame, 67 * 41 - 1));
  EXPECT_FALSE(LoadPNG(TByteView(stored.Memory()).first(1000), frame));
  EXPECT_TRUE(frame.IsEmpty());
  ASSERT_TRUE(LoadPNG(packed.Memory(), frame, 67 * 41));
  EXPECT_TRUE(std::ranges::equal(frame.ConstData(), Gradient(67, 41).ConstData()));

  // A picture that fails leaves the frame as it was.
  EXPECT_FALSE(LoadPNG(TByteView(stored.Memory()).first(stored.Size() - 20), frame));
  EXPECT_TRUE(std::ranges::equal(frame.ConstData(), Gradient(67, 41).ConstData()));

  // Pictures that the decoder does not give as colour pixels, converted.
  for (const char* kind : {"gray", "rgba", "pal8"}) {
    SCOPED_TRACE(kind);
    const std::string png = Pipe(ToPPM(picture), std::string("ffmpeg -v error -f ppm_pipe -i - "
                                                             "-pix_fmt ") +
                                                     kind + " -c:v png -f image2pipe -");
    const std::string expected =
        Pipe(png, "ffmpeg -v error -f png_pipe -i - -pix_fmt rgb24 -f image2pipe -c:v ppm -");
    TZVMBitmap decoded;
    ASSERT_TRUE(LoadPNG(AsBytes(png), decoded));
    EXPECT_TRUE(ToPPM(decoded) == expected);
    EXPECT_TRUE(std::ranges::all_of(decoded.ConstData(), [](uint32_t pixel) {
      return pixel >> 24 == 0xFF;
    })) << "every pixel is opaque";
  }
}

TEST(Mjpeg, PartsAreExactAndCountedAcrossAnySplit) {
  TMemoryStream file;
  std::string expected;
  for (const int width : {16, 24, 33}) {
    SaveToStreamMJPEG_(file, Noise(width, 8));
    const std::string body = CJpeg(Noise(width, 8), "-baseline -quality 95");
    expected += "--myboundary\r\nContent-length: " + std::to_string(body.size()) +
                "\r\nContent-type: image/jpeg\r\n\r\n" + body;
  }
  ASSERT_TRUE(AsText(file.Memory()) == expected);
  EXPECT_EQ(Pipe(expected, "ffprobe -v error -f mjpeg -show_entries frame=width -of csv=p=0 -"),
            "16\n24\n33\n");

  // A block size of 1 splits each two-byte marker between calls. The three state variables carry
  // over from block to block and start afresh for each size.
  for (const size_t blockSize : {1, 2, 3, 100, 100000}) {
    uint8_t lastByte = 0;
    bool inFrame = false, outside = true;
    int count = 0;
    for (size_t at = 0; at < expected.size(); at += blockSize) {
      count += CheckJPEG(AsBytes(expected.substr(at, blockSize)), lastByte, inFrame, outside);
    }
    EXPECT_EQ(count, 3) << blockSize;
  }
}

TEST(Mjpeg, IntegrityTestFindsWholeImagesOnly) {
  const std::string jpeg = CJpeg(Noise(48, 48), "-restart 1");
  // The inserted segment has length 5: two bytes for the length and three of content, among them
  // an 0xFF. The string needs its explicit size because it begins with a zero byte.
  const std::string noted = "\xFF\xD8\xFF\xFE" + std::string("\0\5\xFF\1x", 5) + jpeg.substr(2);
  const struct {
    const char* What;
    std::string Bytes;
    bool Fast, Full;
  } cases[] = {
      {"whole", jpeg, true, true},
      {"C1 in a table between scans", CJpeg(Noise(48, 48), "-progressive"), true, false},
      {"no end", jpeg.substr(0, jpeg.size() - 2), false, false},
      {"cut in a segment", jpeg.substr(0, 40), false, false},
      {"runs into the next", jpeg.substr(0, jpeg.size() - 99) + jpeg, false, false},
      {"odd offset", "x" + jpeg, false, false},
      {"FF in a segment", noted, true, false},
      {"empty", "", false, false},
  };
  int64_t start = -1, size = -1;
  for (const auto& c : cases) {
    // The fast check accepts an 0xFF inside a segment and a table between scans, which the full
    // one refuses. Neither goes on to a later whole image when the first runs into it.
    EXPECT_EQ(CheckJpegIntegrity(AsBytes(c.Bytes), start, size, zvjiFast), c.Fast) << c.What;
    EXPECT_EQ(CheckJpegIntegrity(AsBytes(c.Bytes), start, size, zvjiFull), c.Full) << c.What;
  }
  TMemoryStream stream(AsBytes("12345" + jpeg + "tail"));
  stream.SetPosition(1);
  EXPECT_FALSE(CheckJpegIntegrity(stream, start, size, zvjiNone));
  ASSERT_TRUE(CheckJpegIntegrity(stream, start, size, zvjiFast));
  // The start counts from the beginning of the stream, not from position 1, where the search
  // begins. From there the image is 4 bytes away, an even distance; the table above shows an odd
  // one refused.
  EXPECT_EQ(start, 5);
  EXPECT_EQ(size, std::ssize(jpeg));
}

}  // namespace
}  // namespace vidpack::test
