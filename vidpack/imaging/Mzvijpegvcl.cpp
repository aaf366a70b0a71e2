/*
 * Codes platform bitmaps by filling in one IJL record and handing it to the library's read or
 * write call. A save or load makes a TSession, points its record at a file name or a block of
 * memory, then calls Write or Read once. Pixels pass through the session's own bottom-up buffer,
 * so the library is never given the bitmap's rows. Loads report failure with false, while saves
 * throw.
 */
#include <vidpack/foundation/MZVCustomBitmap.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/foundation/Mzvstr.h>
#include <vidpack/imaging/Mzvijpegvcl.h>
#include <vidpack/platform/System.h>

namespace vidpack {
namespace {

// Bytes of room for tiny pictures, whose JPEG headers and tables outweigh their pixels: a 2 x 2
// pf24bit bitmap has only 12 bytes.
constexpr size_t kLeastJpegRoom = 1000;

struct TReadModes {
  TIJLIOType Parameters;
  // Indexed by TIJLScale, which Read also uses as a shift, so entry n must be the mode that
  // divides each side by 2^n.
  TIJLIOType ByScale[4];
};
constexpr TReadModes kFileModes = {IJL_JFILE_READPARAMS,
                                   {IJL_JFILE_READWHOLEIMAGE, IJL_JFILE_READONEHALF,
                                    IJL_JFILE_READONEQUARTER, IJL_JFILE_READONEEIGHTH}};
constexpr TReadModes kBufferModes = {IJL_JBUFF_READPARAMS,
                                     {IJL_JBUFF_READWHOLEIMAGE, IJL_JBUFF_READONEHALF,
                                      IJL_JBUFF_READONEQUARTER, IJL_JBUFF_READONEEIGHTH}};

// 0 marks a format that the session does not handle; Read and Write both test for it.
int ChannelsOf(const TBitmap& bmp) {
  return bmp.PixelFormat() == pf8bit ? 1 : bmp.PixelFormat() == pf24bit ? 3 : 0;
}

// One record from ijlInit to ijlFree, with the bottom-up rows that it points at.
class TSession {
 public:
  TSession() : FReady(IsIJL_() && IJL().ijlInit(&Properties) == 0) {}
  ~TSession() {
    if (FReady) IJL().ijlFree(&Properties);
  }
  // A copy would free the same library state twice and point at the other session's rows.
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  // Must stay declared before FReady: members are initialised in that order, and zeroing the
  // record after ijlInit would wipe what the library put there.
  TJPEG_CORE_PROPERTIES Properties{};

  bool Write(const TBitmap& bmp, int quality, TIJLIOType mode) {
    if (!FReady || ChannelsOf(bmp) == 0 || bmp.IsEmpty()) return false;
    MakeRows(bmp.Width(), bmp.Height(), ChannelsOf(bmp));
    for (int y = 0; y < bmp.Height(); ++y) std::ranges::copy(bmp.ScanLine(y), Row(y));
    Properties.JPGWidth = bmp.Width();
    Properties.JPGHeight = bmp.Height();
    // A pf8bit bitmap is written with three channels too, so loading it back with
    // changePixelFormat gives pf24bit.
    Properties.JPGChannels = 3;
    Properties.JPGColor = IJL_YCBCR;
    Properties.jquality = quality;
    return IJL().ijlWrite(&Properties, mode) == 0;
  }

  bool Read(TBitmap& bmp, const TReadModes& modes, bool changePixelFormat, TIJLScale scale,
            const TRect* rect, int64_t maxPixels) {
    if (!FReady || (!changePixelFormat && ChannelsOf(bmp) == 0)) return false;
    // Reads only the header, because the limit, the region and the buffer size all depend on it.
    // Negative codes are errors; positive ones pass.
    if (IJL().ijlRead(&Properties, modes.Parameters) < 0) return false;
    if (Properties.JPGChannels != 1 && Properties.JPGChannels != 3) return false;
    // The limit applies to the whole picture, even when only a part or a reduced size is wanted.
    if (!FitsPixelLimit(Properties.JPGWidth, Properties.JPGHeight, maxPixels)) return false;

    TRect part = {0, 0, Properties.JPGWidth, Properties.JPGHeight};
    if (rect) {
      part = part.Intersected(*rect);
      Properties.roi = {part.Left, part.Top, part.Right, part.Bottom};
    }
    if (part.IsEmpty()) return false;
    // Rounds up: a side of 101 at scale 3 gives (101 + 7) >> 3 = 13.
    const auto scaled = [&](int side) { return (side + (1 << scale) - 1) >> scale; };
    const int channels = changePixelFormat ? Properties.JPGChannels : ChannelsOf(bmp);
    MakeRows(scaled(part.Width()), scaled(part.Height()), channels);
    if (IJL().ijlRead(&Properties, modes.ByScale[scale]) < 0) return false;

    // The bitmap is replaced only after the decode has succeeded, so every earlier return leaves
    // it alone.
    bmp = TBitmap(FSize.Width, FSize.Height, channels == 1 ? pf8bit : pf24bit);
    for (int y = 0; y < bmp.Height(); ++y) {
      std::copy_n(Row(y), bmp.Width() * channels, bmp.ScanLine(y).data());
    }
    return true;
  }

 private:
  void MakeRows(int width, int height, int channels) {
    FSize = {width, height};
    FStride = DIBRowSize(8 * channels, width);
    FRows.resize(FStride * height);
    // Taken after the resize, which may move the rows.
    Properties.DIBBytes = FRows.data();
    Properties.DIBWidth = width;
    // A negative height tells the library that the rows run bottom-up, which Row mirrors: with 3
    // rows, picture row 0 is buffer row 2.
    Properties.DIBHeight = -height;
    Properties.DIBChannels = channels;
    Properties.DIBColor = channels == 1 ? IJL_G : IJL_BGR;
    Properties.DIBPadBytes = static_cast<int>(FStride) - width * channels;
  }

  uint8_t* Row(int y) { return &FRows[(FSize.Height - 1 - y) * FStride]; }

  const bool FReady;
  TSize FSize;
  size_t FStride = 0;
  TBytes FRows;
};

}  // namespace

bool IsIJL_() { return IJL().ijlInit && IJL().ijlFree && IJL().ijlRead && IJL().ijlWrite; }

bool SaveBmpToJpegStream_(const TBitmap& bmp, TMemoryStream& stream, int quality) {
  const int64_t start = stream.Position();
  const int64_t oldSize = stream.Size();
  const int64_t room =
      std::max<int64_t>(int64_t{bmp.Width()} * bmp.Height() * ChannelsOf(bmp), kLeastJpegRoom);
  stream.SetSize(std::max(oldSize, start + room));

  TSession session;
  session.Properties.JPGBytes = &stream.Memory()[start];
  session.Properties.JPGSizeBytes = std::min<int64_t>(stream.Remaining(), INT32_MAX);
  if (!session.Write(bmp, quality, IJL_JBUFF_WRITEWHOLEIMAGE)) {
    stream.SetSize(oldSize);
    throw EZVMediaError(mzvmsgErrorWritingJPEGToStream);
  }
  // The library has replaced the room in JPGSizeBytes with the length it wrote: a start of 100 and
  // a JPEG of 2500 bytes give a size of 2600.
  stream.SetSize(start + session.Properties.JPGSizeBytes);
  stream.SetPosition(stream.Size());
  return true;
}

bool SaveBmpToJpegFile_(const TBitmap& bmp, const std::string& fileName, int quality) {
  TSession session;
  session.Properties.JPGFile = fileName.c_str();
  if (session.Write(bmp, quality, IJL_JFILE_WRITEWHOLEIMAGE)) return true;
  throw EStreamError(mzvmsgErrorWritingJPEGToFile);
}

bool LoadBmpFromJpegFile_(TBitmap& bmp, const std::string& fileName, bool changePixelFormat,
                          TIJLScale scale, bool triangleFilter, const TRect* rect,
                          int64_t maxPixels) {
  if (!FileExists(fileName)) return false;
  TSession session;
  session.Properties.JPGFile = fileName.c_str();
  // Set after the session exists, since ijlInit fills the record with defaults.
  if (triangleFilter) session.Properties.upsampling_type = IJL_TRIANGLE_FILTER;
  return session.Read(bmp, kFileModes, changePixelFormat, scale, rect, maxPixels);
}

bool LoadBmpFromJpegInMemory_(TBitmap& bmp, TByteView data, bool changePixelFormat, TIJLScale scale,
                              int64_t maxPixels) {
  if (data.empty() || data.size() > INT32_MAX) return false;
  TSession session;
  session.Properties.JPGBytes = const_cast<uint8_t*>(data.data());  // only read
  session.Properties.JPGSizeBytes = static_cast<int32_t>(data.size());
  return session.Read(bmp, kBufferModes, changePixelFormat, scale, nullptr, maxPixels);
}

}  // namespace vidpack
