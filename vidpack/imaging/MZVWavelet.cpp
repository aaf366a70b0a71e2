#include <vidpack/imaging/MZVWavelet.h>
#include <vidpack/imaging/internal/Vectorized.h>

#include <new>

namespace vidpack {
namespace {

constexpr int kMaxQuality = 111;  // above it the values would not fit their 8 bits
constexpr int kDepthAfterLoad = 3;

// Every level but the last must halve both sides evenly.
int MaxDepthOf(TSize size) {
  if (size.Width <= 0 || size.Height <= 0) return 0;
  return std::max(std::countr_zero(static_cast<unsigned>(size.Width | size.Height)) - 1, 0);
}

bool FitsCodec(TSize size) {
  return std::min(size.Width, size.Height) >= 2 &&
         std::max(size.Width, size.Height) <= kMaxWaveletSide;
}

bool IsGrey(uint32_t pixel) { return (pixel & 0xFFFFFF) == (pixel & 0xFF) * 0x010101; }

VIDPACK_VECTORIZED void ExtractChannel(std::span<const uint32_t> pixels, int shift, double* plane) {
  for (const uint32_t pixel : pixels) *plane++ = static_cast<int>(pixel >> shift & 0xFF);
}

void Reserve(THWLPlanes& planes, int bpp, TSize size) {
  for (auto& plane : std::span(planes).first(bpp == kHWLGrey ? 1 : 3)) {
    plane.resize(std::max(plane.size(), static_cast<size_t>(size.Width) * size.Height));
  }
}

bool FalseWithoutMemory(auto attempt) {
  try {
    return attempt();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

bool TWavelet::Encode(TStream& stream, const TZVMBitmap& frame, int quality) {
  SetSourceImage(frame);
  SetCompressionQuality(quality);
  FBpp = kHWLColor;  // whatever was decoded before
  return WriteHWLToStream(stream);
}

bool TWavelet::Decode(TByteView bytes, TZVMBitmap& frame) {
  return FalseWithoutMemory([&] {
    if (!ReadHWLFromMemory(bytes, FCoded, MaxPixels)) return false;
    FinishDecode();
    const TZVMBitmap coded = FDecoded;
    const int width = coded.Width() - 1;
    uint32_t* const target = frame.Overwrite(width, coded.Height() - 1).data();
    for (int y = 0; y < frame.Height(); ++y) {
      std::copy_n(coded.ScanLine(y).data(), width, target + y * width);
    }
    return true;
  });
}

void TWavelet::SetDefault() { FSettings = {FMaxDepth, 25, {6, 8, 8}}; }

void TWavelet::SetBest() { FSettings = {0, 0, {8, 8, 8}}; }

void TWavelet::SetCompressionQuality(int quality) {
  quality = std::clamp(quality, 0, kMaxQuality);
  const int loss = std::max(100 - quality, 0);
  const int bits = quality / 14 + 1;
  FSettings = {loss / 14, loss / 5, {std::max(bits, 3), bits, bits}};
}

void TWavelet::SetSourceImage(const TZVMBitmap& image) {
  if (image.IsEmpty()) return FSource.SetSize(0, 0);
  uint32_t* target = FSource.Overwrite(image.Width() + 1, image.Height() + 1).data();
  for (int y = 0; y <= image.Height(); ++y) {
    const auto row = image.ScanLine(std::min(y, image.Height() - 1));
    target = std::ranges::copy(row, target).out;
    *target++ = row.back();
  }
}

bool TWavelet::WriteHWLToStream(TStream& stream) {
  if (!FitsCodec(FSource.ClientRect().Size())) return false;
  TakeSourcePixels();
  return ReCalcHWL() && vidpack::WriteHWLToStream(stream, FCoded);
}

bool TWavelet::ReadHWLFromStream(TStream& stream) {
  return FalseWithoutMemory([&] {
    if (!vidpack::ReadHWLFromStream(stream, FCoded, MaxPixels)) return false;
    FinishDecode();
    return true;
  });
}

TBitmap TWavelet::BitmapHWL() const {
  TBitmap bitmap;
  FDecoded.AssignTo(bitmap);
  return bitmap;
}

void TWavelet::LoadFileBMP(const std::string& fileName) {
  if (FLoadedBMP) return;
  FSource.LoadFromFile(fileName);
  ReLoad();
  FSettings.Depth = std::min(kDepthAfterLoad, FMaxDepth);
  FLoadedBMP = true;
}

bool TWavelet::OpenHWL(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  if (!vidpack::ReadHWLFromStream(file, FCoded, MaxPixels)) return false;
  TakeCodedImage();
  TakeSize(FSize);
  ReCalcHWL();
  copyBitmap();
  return true;
}

bool TWavelet::SaveHWL(const std::string& fileName) const { return WriteHWL(fileName, FCoded); }

void TWavelet::ReLoad() {
  FBpp = std::ranges::all_of(FSource.ConstData(), IsGrey) ? kHWLGrey : kHWLColor;
  TakeSourcePixels();
  ReLoadHWL();
  SetDefault();
}

bool TWavelet::ReLoadHWL() {
  FDecoded.SetSize(FSize.Width, FSize.Height);
  return FitsCodec(FSize) && std::max(FSize.Width, FSize.Height) <= 1024;
}

bool TWavelet::ReCalcHWL() {
  const auto [width, height] = FSize;
  const int depth = FSettings.Depth;
  FCoded.Width = width;
  FCoded.Height = height;
  FCoded.Bpp = FBpp;
  FCoded.Depth = depth;
  for (int c = 0; c < 3; ++c) FCoded.Channels[c].Bits = FSettings.Bits[c];
  if (!FCoded.FitsFormat()) return false;

  Reserve(FPicture, FBpp, FSize);
  Reserve(FCoefficients, FBpp, FSize);
  auto& [r, g, b] = FPicture;
  auto& [y, u, v] = FCoefficients;
  if (FBpp == kHWLGrey) {
    WaveletGS(r, y, width, height, width, height, depth);
  } else {
    WaveletRGB(r, g, b, y, u, v, width, height, width, height, depth);
  }
  for (int c = 0; c < FCoded.ChannelCount(); ++c) {
    THWLChannel& channel = FCoded.Channels[c];
    channel.Plane.resize(FCoded.PixelCount());
    // Without a threshold this would only clear NaN, which the quantiser does too.
    if (FSettings.Threshold > 0) {
      WaveletZeroOutGS(FCoefficients[c], FSettings.Threshold, width, height, depth);
    }
    WaveletQuantGS(FCoefficients[c], channel.Plane, width, height, depth, channel.Bits,
                   channel.Factors);
  }
  return true;
}

void TWavelet::copyBitmap() {
  if (!FCoded.FitsFormat()) return;
  RenderHWL(FCoded, FCoefficients, FDecoded.Overwrite(FCoded.Width, FCoded.Height));
}

void TWavelet::TakeSize(TSize size) {
  FSize = size;
  FMaxDepth = MaxDepthOf(size);
  FSettings.Depth = std::min(FSettings.Depth, FMaxDepth);
}

void TWavelet::TakeSourcePixels() {
  TakeSize(FSource.ClientRect().Size());
  if (!FitsCodec(FSize)) return;
  Reserve(FPicture, FBpp, FSize);
  if (FBpp == kHWLGrey) return ExtractChannel(FSource.ConstData(), 0, FPicture[0].data());
  for (int c = 0; c < 3; ++c) ExtractChannel(FSource.ConstData(), 16 - 8 * c, FPicture[c].data());
}

// Inverts the image that was read into the picture planes, and takes its settings.
void TWavelet::TakeCodedImage() {
  const auto& channels = FCoded.Channels;
  FSize = {FCoded.Width, FCoded.Height};
  FBpp = FCoded.Bpp;
  FSettings = {FCoded.Depth, 0, {channels[0].Bits, channels[1].Bits, channels[2].Bits}};

  Reserve(FPicture, FBpp, FSize);
  DequantiseHWL(FCoded, FCoefficients);
  const auto [width, height] = FSize;
  auto& [r, g, b] = FPicture;
  auto& [y, u, v] = FCoefficients;
  if (FBpp == kHWLGrey) {
    DeWaveletGS(y, r, width, height, width, height, FCoded.Depth);
  } else {
    DeWaveletRGB(y, u, v, r, g, b, width, height, width, height, FCoded.Depth);
  }
}

// The picture is coded once more, at the best settings, before it is shown. Senders and receivers
// build on each other's pictures, so both must take this same road.
void TWavelet::FinishDecode() {
  TakeCodedImage();
  SetBest();
  ReCalcHWL();
  copyBitmap();
}

}  // namespace vidpack
