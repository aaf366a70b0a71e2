/*
 * Tests the wavelet codec from the inside out: the transform, the quantiser, the packed stream,
 * and then whole pictures and files. Split, Join and EachLine form a slow reference transform
 * whose results must equal the library's exactly. The codec tests encode generated pictures and
 * decode them again, and also feed in cut, altered and invented streams, which must be refused or
 * at least survived. Random choices come from default-seeded generators, so each run sees the same
 * data.
 */
#include <gtest/gtest.h>
#include <vidpack/imaging/MZVWavelet.h>

#include <cmath>
#include <random>

#include "tests/imaging/Pictures.h"
#include "tests/support/Files.h"
#include "tests/support/ProcessUse.h"

namespace vidpack::test {
namespace {

using TLine = std::vector<double>;

// The transform in its plainest form, a line at a time. Both ends of a stream must agree to the
// last bit, so the fast one is held against this.
const double kS = std::sqrt(0.5);

// Scaled sums of the pairs fill the first half and scaled differences the second. With an odd
// length the last sample has no partner, and its place stays 0.
TLine Split(const TLine& x) {
  TLine out(x.size());
  for (size_t k = 0, n = x.size() / 2; k < n; ++k) {
    out[k] = (x[2 * k] + x[2 * k + 1]) * kS;
    out[n + k] = (x[2 * k] - x[2 * k + 1]) * kS;
  }
  return out;
}

TLine Join(const TLine& x) {
  TLine out(x.size());
  const int n = x.size() / 2;
  const double *low = x.data(), *detail = low + n;
  for (int k = 0; k < n; ++k) {
    out[2 * k] = (low[k] + detail[k]) * kS;
    out[2 * k + 1] = (low[k] - detail[k]) * kS;
    // Smoothing is for inner pairs without detail only; the first and last pair are left out
    // because the code below reads a neighbour on each side.
    if (k == 0 || k == n - 1 || detail[k] != 0) continue;
    // The test for n - 2 keeps low[k + 2] from running into the details stored right behind. For
    // lows of 10, 20, 30 and 40 without detail, the first sample of pair 1 becomes 0.8 * 20 + 0.2
    // * 10 = 18, times kS.
    if (detail[k - 1] == 0 && low[k] != low[k + 1] && (k == n - 2 || low[k + 1] != low[k + 2])) {
      out[2 * k] = kS * (0.8 * low[k] + 0.2 * low[k - 1]);
    }
    // The mirror image for the second sample, with k == 1 guarding the read before the start of
    // the line.
    if (detail[k + 1] == 0 && low[k] != low[k - 1] && (k == 1 || low[k - 1] != low[k - 2])) {
      out[2 * k + 1] = kS * (0.8 * low[k] + 0.2 * low[k + 1]);
    }
  }
  return out;
}

// Handles rows and columns alike: lineStep leads from one line to the next, step along a line.
// Deeper levels use shorter lines, but the plane keeps its full row width.
void EachLine(TLine& plane, int lines, int lineStep, int length, int step, auto change) {
  for (int i = 0; i < lines; ++i) {
    TLine line(length);
    for (int j = 0; j < length; ++j) line[j] = plane[i * lineStep + j * step];
    line = change(line);
    for (int j = 0; j < length; ++j) plane[i * lineStep + j * step] = line[j];
  }
}

// ReadHeaderHWL is given a file name, so the stream goes through a temporary file.
HWL_Header HeaderOf(const TMemoryStream& stream) {
  const TTempDir folder;
  WriteFile(folder.File("a"), AsText(stream.Memory()));
  HWL_Header header;
  ReadHeaderHWL(folder.File("a"), header);
  return header;
}

TEST(Wavelet, TransformsEqualThePlainForm) {
  std::minstd_rand random;
  for (const auto [w, h, depth] :
       {std::array{64, 48, 2}, {37, 21, 1}, {10, 6, 0}, {2, 2, 0}, {5, 40, 16}}) {
    // The result starts at 9, so a cell that the transform fails to write is noticed. At 5 by 40
    // and depth 16, the lines shrink to nothing long before the last level.
    TLine plane(w * h), result(w * h, 9);
    // Three quarters of the values are zero at first, which gives Join many pairs without detail
    // to smooth.
    for (double& value : plane) value = random() % 4 == 0 ? random() % 3 : 0;
    for (int i = 0; i < w * h; ++i) plane[i] += i % w < w / 2 && i / w < h / 2 ? random() % 3 : 0;

    TLine expected = plane;
    for (int level = 0; level <= depth; ++level) {
      EachLine(expected, h >> level, w, w >> level, 1, Split);
      EachLine(expected, w >> level, 1, h >> level, w, Split);
    }
    WaveletGS(plane, result, w, h, w, h, depth);
    EXPECT_EQ(result, expected) << w;

    expected = plane;
    // The inverse runs backwards: deepest level first, and columns before rows.
    for (int level = depth; level >= 0; --level) {
      EachLine(expected, w >> level, 1, h >> level, w, Join);
      EachLine(expected, h >> level, w, w >> level, 1, Join);
    }
    DeWaveletGS(plane, result, w, h, w, h, depth);
    EXPECT_EQ(result, expected) << w;
  }
}

TEST(Wavelet, ZeroesTheTopBandAndQuantisesEachLevel) {
  TLine plane = {1, 2, 2,        NAN,  //
                 1, 4, -3,       0,    //
                 1, 5, 7,        -14,  //
                 3, 0, INFINITY, 0};
  EXPECT_EQ(WaveletZeroOutGS(plane, 2, 4, 4, 0), 1);
  std::vector<int32_t> quantised(16);
  TLine factors(2);
  WaveletQuantGS(plane, quantised, 4, 4, 0, 3, factors);
  // A factor is 7, the largest three-bit value, divided by the largest finite magnitude of its
  // band: 7 / 14 for the details and 7 / 4 for the low quarter, which comes last.
  EXPECT_EQ(factors, TLine({0.5, 1.75}));
  // Values are multiplied by their factor and rounded half to even: 5 * 0.5 = 2.5 gives 2 and 7 *
  // 0.5 = 3.5 gives 4. NaN and infinity become 0. The 2 in the first row would give 1 had it not
  // been zeroed before.
  EXPECT_EQ(quantised, std::vector({2, 4, 0, 0, 2, 7, -2, 0, 0, 2, 4, -7, 2, 0, 0, 0}));
  EXPECT_EQ(WaveletCountZerosGS(quantised, 4, 4), 7);
  // Restoring divides: -7 / 0.5 is -14. A factor of 0 must give 0 instead of a division by zero.
  DeWaveletQuantGS(quantised, plane, 4, 4, 0, TLine{0.5, 0});
  EXPECT_EQ(plane[11], -14);
  EXPECT_EQ(plane[5], 0);
}

TEST(HWLStream, CodesAndValuesArePackedExactly) {
  const struct {
    int Bits;
    std::vector<int32_t> Plane;
    // Codes take two bits, lowest first: 00 zero, 10 positive, 11 negative, 01 a run. Two more
    // bits after 01 add multiples of 2 to the power Bits, and a run holds one zero more than its
    // number. In the third case the codes read 00 10 11 01 00 10, and the values 5, 3, 5, 1 pack
    // into 0x035D. In the first, 64 + 34 makes 98.
    TBytes Sections;
  } cases[] = {
      {6, std::vector<int32_t>(100), {0x05, 34}},  // a run of 1 + 98, and the last by itself
      {8, {0, 0, 0, 200}, {0x80, 200}},
      {3, {0, 5, -3, 0, 0, 0, 0, 0, 0, 1}, {0x78, 0x08, 0x5D, 0x03}},
      {1, std::vector<int32_t>(18), {0xDD, 0x00, 0x03}},  // two longest runs
  };
  for (const auto& c : cases) {
    THWLImage image = {static_cast<int>(c.Plane.size()) / 2, 2, kHWLGrey, 0};
    image.Channels[0] = {c.Plane, {1.5, 2.5}, c.Bits};
    TMemoryStream stream;
    ASSERT_TRUE(WriteHWLToStream(stream, image));
    // Skips the 39 bytes of header and the channel's two factors of 8 bytes each.
    EXPECT_EQ(TBytes(stream.Memory().begin() + 39 + 16, stream.Memory().end()), c.Sections);

    THWLImage read;
    // Old contents longer than the new plane must be replaced, not kept behind it.
    read.Channels[0].Plane.assign(200, 7);
    ASSERT_TRUE(ReadHWLFromMemory(stream.Memory(), read));
    EXPECT_EQ(read.Channels[0].Plane, c.Plane);
    EXPECT_EQ(read.Channels[0].Factors, image.Channels[0].Factors);
  }
}

TEST(WaveletCodec, PureRedHasItsKnownSize) {
  TWavelet encoder, decoder;
  TMemoryStream stream;
  ASSERT_TRUE(encoder.Encode(stream, Plain(320, 240, clRed), 90));
  // The header takes 39 bytes and the six factors 48. For each channel, 19593 codes of two bits
  // take 4899 bytes and 19396 values of seven bits take 16972.
  EXPECT_EQ(stream.Size(), 65700);
  // The stored size is one more each way: 0x0141 is 321, and 241 follows. Then come 24 bits a
  // pixel and depth 0.
  TBytes header = {'H', 0, 'W', 0, 'L', 0, 0x41, 1, 241, 0, 24, 0};
  TByteWriter writer(header);
  for (const int count : {19593, 19593, 19593, 19396, 19396, 19396}) writer.Write<uint32_t>(count);
  writer.WriteText("\7\7\7");
  EXPECT_EQ(TBytes(stream.Memory().begin(), stream.Memory().begin() + 39), header);

  stream.SetPosition(0);
  ASSERT_TRUE(decoder.ReadHWLFromStream(stream));
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(decoder.BitmapHWL().Width(), 321);
  EXPECT_EQ(decoder.GetBitmapHWL().ConstData().front(), 0x00FF0000u);
  TZVMBitmap frame;
  ASSERT_TRUE(decoder.Decode(stream.Memory(), frame));
  EXPECT_EQ(Distance(frame, Plain(320, 240, clRed)), 0);
}

TEST(WaveletCodec, RoundTripsAtAnySizeAndQuality) {
  const struct {
    // A tolerance of 255 accepts any colours but still not a wrong size, for which Distance gives
    // 256.
    int Width, Height, Quality, Depth, Bits, Tolerance;
  } cases[] = {{319, 239, 50, 3, 4, 40},
               {64, 48, 100, 0, 8, 4},
               {33, 20, 500, 0, 8, 4},
               {1, 1, 100, 0, 8, 2},
               {255, 255, -9, 7, 3, 255}};
  TWavelet codec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    TMemoryStream stream;
    TZVMBitmap frame;
    ASSERT_TRUE(codec.Encode(stream, Gradient(c.Width, c.Height), c.Quality));
    EXPECT_EQ(HeaderOf(stream).depth, c.Depth);
    EXPECT_EQ(HeaderOf(stream).quantbitsy, c.Bits);
    ASSERT_TRUE(codec.Decode(stream.Memory(), frame));
    EXPECT_LE(Distance(frame, Gradient(c.Width, c.Height)), c.Tolerance);
  }
  codec.SetCompressionQuality(80);
  EXPECT_EQ(codec.GetCompressionQuality(), 96);

  TMemoryStream nothing;
  EXPECT_FALSE(codec.Encode(nothing, Gradient(3000, 2), 90));
  EXPECT_FALSE(codec.Encode(nothing, TZVMBitmap(), 90));
  // A refused picture must leave the stream without a single byte.
  EXPECT_EQ(nothing.Size(), 0);
}

TEST(WaveletCodec, RefusesForgedHeadersAndSurvivesAnyBody) {
  TWavelet codec;
  TMemoryStream stream;
  ASSERT_TRUE(codec.Encode(stream, Gradient(23, 15), 60));
  const TBytes& good = stream.Memory();
  TZVMBitmap frame;
  // Width 1 and 3096, 16 bits a pixel, depth 17, too many codes and values, 0 and 9 bits.
  for (const auto [offset, value] :
       {std::array{6, 1}, {7, 12}, {10, 16}, {11, 17}, {13, 2}, {35, 255}, {36, 0}, {38, 9}}) {
    TBytes forged = good;
    // The added bytes make sure that a forged header is not refused merely because the data ends
    // early.
    forged.resize(10000);
    // Offset 13 is the second byte of the first code count, so a 2 there means at least 512 codes
    // for 24 * 16 = 384 pixels.
    forged[offset] = value;
    EXPECT_FALSE(codec.Decode(forged, frame)) << offset;
  }
  for (size_t size = 0; size < good.size(); ++size) {
    TMemoryStream cut(TByteView(good).first(size));
    EXPECT_FALSE(codec.Decode(cut.Memory(), frame) || codec.ReadHWLFromStream(cut)) << size;
  }
  // The picture of 23 by 15 is stored as 24 by 16, so this limit is one pixel short.
  codec.MaxPixels = 24 * 16 - 1;
  EXPECT_FALSE(codec.Decode(good, frame));
  EXPECT_TRUE(frame.IsEmpty());

  codec.MaxPixels = 10000;
  std::minstd_rand random;
  int decoded = 0;
  for (int round = 0; round < 2000; ++round) {
    TBytes bytes = good;
    bytes.resize(good.size() + 400, round);
    for (int i = 0; i < 6; ++i) bytes[random() % good.size()] = i % 2 ? 0xFF : random();
    // Every third round gets an acceptable depth, so that more of the damaged bodies are reached
    // at all. The count after the loop proves that enough were.
    if (round % 3 == 0) bytes[11] = random() % 17;
    decoded += codec.Decode(bytes, frame);
  }
  EXPECT_GT(decoded, 500);
}

TEST(WaveletCodec, RefusesCodesThatCannotFillThePictureBeforeMakingIt) {
  // 3000 x 3000 in colour at depth 0, with its factors and no code at all: 87 bytes.
  HWL_Header claim = {.width = 3000,
                      .height = 3000,
                      .bpp = kHWLColor,
                      .quantbitsy = 8,
                      .quantbitsu = 8,
                      .quantbitsv = 8};
  TBytes forged;
  TByteWriter writer(forged);
  for (const char16_t letter : claim.ID) writer.Write<char16_t>(letter);
  writer.Write<uint16_t>(claim.width).Write<uint16_t>(claim.height).Write<uint8_t>(claim.bpp);
  writer.Write<uint8_t>(0).WriteZeros(24).Write<uint8_t>(8).Write<uint8_t>(8).Write<uint8_t>(8);
  writer.WriteZeros(3 * 2 * sizeof(double));
  ASSERT_EQ(forged.size(), 87u);

  const int64_t peak = PeakResidentBytes();
  TWavelet codec;
  TZVMBitmap frame;
  EXPECT_FALSE(codec.Decode(forged, frame));
  TMemoryStream stream(forged);
  EXPECT_FALSE(codec.ReadHWLFromStream(stream));
  // Three planes of 9 million 32-bit values would take 108 million bytes, so staying below 32 MiB
  // shows that the refusal comes before they are made.
  EXPECT_LT(PeakResidentBytes() - peak, 32 << 20);

  // A flat picture is mostly runs, and its few codes do fill it.
  TZVMBitmap flat(1000, 1000);
  flat.FillRect(flat.ClientRect(), clBlack);
  TMemoryStream coded;
  ASSERT_TRUE(codec.Encode(coded, flat, 60));
  EXPECT_LT(coded.Size(), 50000);
  ASSERT_TRUE(codec.Decode(coded.Memory(), frame));
  EXPECT_EQ(frame.ClientRect(), flat.ClientRect());
}

TEST(WaveletCodec, FilesKeepGreyPicturesInOneChannel) {
  const TTempDir folder;
  const std::string bmp = folder.File("a.bmp"), hwl = folder.File("a.hwl");
  for (const int bpp : {kHWLGrey, kHWLColor}) {
    TZVMBitmap picture = Gradient(64, 32);
    if (bpp == kHWLGrey) picture.Grayscale();
    picture.SaveToFile(bmp);
    TWavelet encoder, decoder;
    EXPECT_FALSE(encoder.SaveHWL(hwl));
    encoder.LoadFileBMP(bmp);
    ASSERT_TRUE(encoder.ReCalcHWL() && encoder.SaveHWL(hwl));
    encoder.copyBitmap();

    TBytes pixels;
    HWL_Header header;
    EXPECT_FALSE(HWL2Mem(pixels, header, hwl, false));
    ASSERT_TRUE(HWL2Mem(pixels, header, hwl, true));
    EXPECT_EQ(header.bpp, bpp);
    EXPECT_EQ(header.depth, 3);
    // One byte a pixel for grey and four for colour. The size here is exactly 64 by 32, without
    // the extra row and column that Encode adds.
    EXPECT_EQ(pixels.size(), 64 * 32 * (bpp == kHWLGrey ? 1u : 4u));
    EXPECT_EQ(pixels[0], encoder.GetBitmapHWL().ConstData()[0] & 0xFF);
    ASSERT_TRUE(decoder.OpenHWL(hwl));
    EXPECT_LT(Distance(decoder.GetBitmapHWL(), picture), 30);
    EXPECT_THROW(decoder.OpenHWL(folder.File("missing")), EStreamError);
  }
}

}  // namespace
}  // namespace vidpack::test
