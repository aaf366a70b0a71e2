/*
 * Loads and saves JPEG through one of three coders, and PNG through the platform's. SetCoderType
 * settles FCoder, and the load and save methods branch on it. A nullptr picture stands for
 * FBitmap, by way of Target when loading and Source when saving. The coders report failure
 * differently, so FalseOnException turns exceptions into false where a method promises that;
 * elsewhere they reach the caller.
 */
#include <vidpack/foundation/MZVPixelBuffer.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/imaging/MZVImg.h>
#include <vidpack/imaging/MZV_libJPEG_IO.h>
#include <vidpack/imaging/Mzvijpeg.h>
#include <vidpack/platform/internal/ImageCoders.h>

namespace vidpack {
namespace {

bool FalseOnException(auto attempt) {
  try {
    return attempt();
  } catch (const std::exception&) {
    return false;
  }
}

// Decodes into pooled pixels of its own, so that a picture that fails leaves the frame as it was.
bool LoadWithPlatform(TByteView bytes, TImageFormat format, TZVMBitmap& frame, int64_t maxPixels) {
  return FalseOnException([&] {
    TPixelBuffer decoded;
    TSize size;
    // DecodeImage calls this with the size it has read and decodes into the pixels returned. The
    // caller's limit can lower kMaxDecodedPixels but not raise it.
    const auto allocate = [&](TSize claimed) {
      size = claimed;
      decoded = TPixelBuffer(static_cast<size_t>(claimed.Width) * claimed.Height);
      return decoded.Pixels();
    };
    if (!DecodeImage(bytes, format, std::min(maxPixels, kMaxDecodedPixels), allocate)) return false;
    std::ranges::copy(decoded.Pixels(), frame.Overwrite(size.Width, size.Height).begin());
    return true;
  });
}

bool SaveWithPlatform(TStream& stream, TImageFormat format, const TZVMBitmap& frame, int level) {
  return FalseOnException([&] {
    return EncodeImage(frame.ConstData(), frame.ClientRect().Size(), format, level, stream);
  });
}

// The Intel routine is given a TMemoryStream, so for other streams the JPEG is built in memory and
// then copied over.
bool SaveWithIntel(TStream& stream, TZVMBitmap frame, int quality) {
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    return SaveBmpToJpegStream(frame, *memory, quality);
  }
  TMemoryStream jpeg;
  SaveBmpToJpegStream(frame, jpeg, quality);
  stream.WriteBuffer(jpeg.Memory());
  return true;
}

// load(bitmap) fills a platform bitmap.
bool LoadThroughBitmap(TZVMBitmap& frame, auto load) {
  TBitmap decoded;
  if (!load(decoded)) return false;
  frame.AssignBitmap(decoded);
  return true;
}

}  // namespace

bool TZVImageWrapper::IsLibJpegAvailable() { return InitDone(); }

bool TZVImageWrapper::IsIntelJpegAvailable() { return IsIJL(); }

// FCoderType keeps what was asked for and FCoder what is used. If libjpeg is asked for by name but
// missing, the platform's coder steps in and not Intel's, since `allows` accepts other coders just
// for zvctAuto.
void TZVImageWrapper::SetCoderType(TZVCoderType value) {
  const auto allows = [&](TZVCoderType coder) { return value == zvctAuto || value == coder; };
  FCoderType = value;
  if (allows(zvctLibJpeg) && IsLibJpegAvailable()) {
    FCoder = zvctLibJpeg;
  } else if (allows(zvctIntelJpeg) && IsIntelJpegAvailable()) {
    FCoder = zvctIntelJpeg;
  } else {
    FCoder = zvctStandart;
  }
}

template <class TSource>
bool TZVImageWrapper::LoadWithLibJpeg(TSource& source, TZVMBitmap& frame) {
  const bool hadError = std::exchange(IsImgError, true);  // stays set when this throws
  IsTooLarge = false;
  const TJpegReadResult result = ReadJpegFrame(source, frame, MaxPixels);
  IsTooLarge = result == jrTooLarge;
  // An error from an earlier picture is kept. A damaged picture sets the flag too, yet the method
  // returns true for it; that test relies on the order of the TJpegReadResult values.
  IsImgError = hadError || result != jrDone;
  return result >= jrDamaged;
}

bool TZVImageWrapper::LoadFromMemory(TByteView jpeg, TZVMBitmap* bitmap) {
  TZVMBitmap& frame = Target(bitmap);
  const bool loaded = FalseOnException([&] {
    if (FCoder == zvctLibJpeg) return LoadWithLibJpeg(jpeg, frame);
    if (FCoder == zvctStandart) return LoadWithPlatform(jpeg, ifJPEG, frame, MaxPixels);
    return LoadThroughBitmap(frame, [&](TBitmap& decoded) {
      return LoadBmpFromJpegInMemory_(decoded, jpeg, true, ijlFullSize, MaxPixels);
    });
  });
  IsImgError |= !loaded;
  return loaded;
}

bool TZVImageWrapper::LoadFromStream(TStream& stream, int size, TZVMBitmap* bitmap) {
  // libjpeg reads from the stream itself: `size` is not used, and its exceptions pass to the
  // caller.
  if (FCoder == zvctLibJpeg) return LoadWithLibJpeg(stream, Target(bitmap));

  // `size` counts just for the Intel coder. With 500 bytes remaining and a size of 200 it gets
  // 200, while the platform's coder gets all 500.
  const bool takesRest = size < 1 || FCoder == zvctStandart;
  const int64_t count = std::min<int64_t>(stream.Remaining(), takesRest ? INT64_MAX : size);
  const bool loaded = FalseOnException([&] {
    auto* memory = dynamic_cast<TMemoryStream*>(&stream);
    if (!memory) return LoadFromMemory(stream.ReadBytes(count), bitmap);
    // The view has to be taken before the position moves, because Rest() starts there. Moving it
    // before decoding means that a picture that fails is consumed as well.
    const TByteView jpeg = memory->Rest().first(count);
    stream.SetPosition(stream.Position() + count);
    return LoadFromMemory(jpeg, bitmap);
  });
  IsImgError |= !loaded;
  return loaded;
}

// Unlike the other loads this leaves IsImgError alone. With libjpeg or Intel, exceptions reach the
// caller; the platform's coder gives false instead.
bool TZVImageWrapper::LoadFromFile(const std::string& srcFile, TZVMBitmap* bitmap) {
  TZVMBitmap& frame = Target(bitmap);
  if (FCoder == zvctLibJpeg) {
    TFileStream file(srcFile, fmOpenRead);
    return ReadJpegFrame(file, frame, MaxPixels) >= jrDamaged;
  }
  if (FCoder == zvctIntelJpeg) {
    return LoadThroughBitmap(frame, [&](TBitmap& decoded) {
      return LoadBmpFromJpegFile_(decoded, srcFile, true, ijlFullSize, false, nullptr, MaxPixels);
    });
  }
  return FalseOnException([&] {
    TFileStream file(srcFile, fmOpenRead);
    return LoadWithPlatform(file.ReadBytes(file.Size()), ifJPEG, frame, MaxPixels);
  });
}

// Not const, because the wrapper's own frame may need an Update() before it is copied.
TZVMBitmap TZVImageWrapper::Source(const TBitmap* bmp) {
  if (bmp) return TZVMBitmap(*bmp);
  if (FBitmap.Modified) FBitmap.Update();
  return FBitmap;
}

bool TZVImageWrapper::SaveToStream(TStream& stream, const TZVMBitmap& frame, int quality) const {
  if (FCoder == zvctLibJpeg) return WriteJpegFrame(frame, stream, quality);
  if (FCoder == zvctIntelJpeg) return SaveWithIntel(stream, frame, quality);
  return SaveWithPlatform(stream, ifJPEG, frame, quality);
}

bool TZVImageWrapper::SaveToStream(TStream& stream, const TBitmap* bmp, int quality) {
  // libjpeg takes the platform bitmap directly, without a frame made from it first.
  if (bmp && FCoder == zvctLibJpeg) return WriteJpegStream(*bmp, stream, quality);
  return SaveToStream(stream, Source(bmp), quality);
}

bool TZVImageWrapper::SaveToFile(const std::string& dstFile, const TBitmap* bmp, int quality) {
  if (bmp && FCoder == zvctLibJpeg) return WriteJpeg(*bmp, dstFile, quality);
  TZVMBitmap frame = Source(bmp);
  if (FCoder == zvctIntelJpeg) return SaveBmpToJpegFile(frame, dstFile, quality);
  // Tested before the file is opened, since fmCreate would leave an empty file or wipe an existing
  // one.
  if (frame.IsEmpty()) return false;
  const auto save = [&] {
    TFileStream file(dstFile, fmCreate);
    return SaveToStream(file, frame, quality);
  };
  return FCoder == zvctLibJpeg ? save() : FalseOnException(save);
}

bool LoadPNG(TByteView png, TZVMBitmap& frame, int64_t maxPixels) {
  return LoadWithPlatform(png, ifPNG, frame, maxPixels);
}

bool SavePNG(TStream& stream, const TZVMBitmap& frame, int compressionLevel) {
  return SaveWithPlatform(stream, ifPNG, frame, compressionLevel);
}

}  // namespace vidpack
