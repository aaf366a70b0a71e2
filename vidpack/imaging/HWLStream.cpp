/*
 * Writes quantised wavelet pictures as packed bytes, reads them back and renders them to pixels.
 * Writing turns each plane into 2-bit codes and magnitudes, packs them behind the factors and
 * fills in the header last. Reading first checks from the header and the codes that the bytes can
 * hold the claimed picture, and only then changes the caller's image. Both directions use buffers
 * that the thread keeps between calls, so a view into them is good only until their next use.
 * Rendering dequantises the planes before the inverse wavelet makes pixels of them.
 */
#include <vidpack/imaging/HWLStream.h>

#include <algorithm>
#include <optional>

namespace vidpack {
namespace {

// The numbers matter: codes 2 and 3 are those with a magnitude, which DecodePlane tests with a
// shift, and the code is also the index into its sign table. The code after cRun is not one of
// these but the top two bits of the run's length.
enum TCode : uint8_t { cZero, cRun, cPositive, cNegative };
constexpr int kCodeBits = 2;

// Lets one loop serve all channels; the header fields that end in r, g and b belong to Y, U and V.
struct TChannelFields {
  uint32_t HWL_Header::*Codes;
  uint32_t HWL_Header::*Values;
  uint8_t HWL_Header::*Bits;
};
constexpr TChannelFields kFields[] = {
    {&HWL_Header::bitsr, &HWL_Header::datar, &HWL_Header::quantbitsy},
    {&HWL_Header::bitsg, &HWL_Header::datag, &HWL_Header::quantbitsu},
    {&HWL_Header::bitsb, &HWL_Header::datab, &HWL_Header::quantbitsv}};

// Memory that a thread keeps from frame to frame.
struct TWorkspace {
  TBytes Codes;  // these two hold one to a byte
  TBytes Values;
  TBytes Image;
};

// Calls on one thread share these buffers. Codes and Values grow but do not shrink, and Image is
// left alone, so ReadHWLFromStream can keep its body there while ReadBody asks for the workspace
// again.
TWorkspace& Workspace(size_t pixelCount) {
  thread_local TWorkspace work;
  const size_t size = std::max(work.Codes.size(), pixelCount + 8);  // they are packed in eights
  work.Codes.resize(size);
  work.Values.resize(size);
  return work;
}

// --- Header

void WriteHeader(const HWL_Header& header, std::span<uint8_t> target) {
  // Goes field by field because the struct has padding that must stay out of the file: 6 + 4 + 2 +
  // 12 + 12 + 3 bytes make the 39 of kHWLHeaderSize. ReadHeader depends on the same order.
  TByteWriter writer(target, 0);
  for (const char16_t letter : header.ID) writer.Write<char16_t>(letter);
  writer.Write<uint16_t>(header.width).Write<uint16_t>(header.height);
  writer.Write<uint8_t>(header.bpp).Write<uint8_t>(header.depth);
  for (const auto& fields : kFields) writer.Write<uint32_t>(header.*fields.Codes);
  for (const auto& fields : kFields) writer.Write<uint32_t>(header.*fields.Values);
  for (const auto& fields : kFields) writer.Write<uint8_t>(header.*fields.Bits);
}

HWL_Header ReadHeader(TByteReader& reader) {
  HWL_Header header;
  for (char16_t& letter : header.ID) letter = reader.Read<char16_t>();
  header.width = reader.Read<uint16_t>();
  header.height = reader.Read<uint16_t>();
  header.bpp = reader.Read<uint8_t>();
  header.depth = reader.Read<uint8_t>();
  for (const auto& fields : kFields) header.*fields.Codes = reader.Read<uint32_t>();
  for (const auto& fields : kFields) header.*fields.Values = reader.Read<uint32_t>();
  for (const auto& fields : kFields) header.*fields.Bits = reader.Read<uint8_t>();
  return header;
}

HWL_Header ReadHeader(TStream& stream) {
  std::array<uint8_t, kHWLHeaderSize> bytes;
  stream.ReadBuffer(bytes);
  TByteReader reader(bytes);
  return ReadHeader(reader);
}

// Copies without checking, so FitsFormat has to follow before the values of a foreign header are
// used.
void TakeSettings(const HWL_Header& header, THWLImage& image) {
  image.Width = header.width;
  image.Height = header.height;
  image.Bpp = header.bpp;
  image.Depth = header.depth;
  for (int c = 0; c < 3; ++c) image.Channels[c].Bits = header.*kFields[c].Bits;
}

// Rounds up to whole bytes: 5 codes of 2 bits are 10 bits and take 2 bytes.
size_t PackedSize(size_t count, int bits) { return (count * bits + 7) / 8; }

// The number of bytes after the header; nothing for a header that must be refused.
std::optional<size_t> BodySize(const HWL_Header& header, int64_t maxPixels) {
  THWLImage shape;
  TakeSettings(header, shape);
  // Must come first, since the sums below rely on bounded sides, depth and bit widths.
  if (!shape.FitsFormat() || !FitsPixelLimit(shape.Width, shape.Height, maxPixels)) return {};
  size_t size = 0;
  for (const auto& fields : std::span(kFields).first(shape.ChannelCount())) {
    // EncodePlane writes at most one code and one value for each coefficient. Refusing more also
    // keeps Unpack within the workspace, whose size follows from the pixels.
    if (std::max(header.*fields.Codes, header.*fields.Values) > shape.PixelCount()) return {};
    // A grey picture of 2 by 2 with depth 0, 4 codes and 4 values of 8 bits gives 16 + 1 + 4 = 21
    // bytes.
    size += (shape.Depth + 2) * sizeof(double) + PackedSize(header.*fields.Codes, kCodeBits) +
            PackedSize(header.*fields.Values, header.*fields.Bits);
  }
  return size;
}

uint8_t PackedCode(TByteView packed, size_t index) {
  // Code 5, for example, is in byte 1, shifted up by 2 bits.
  return packed[index / 4] >> (index % 4 * kCodeBits) & 3;
}

// Whether each channel's codes can stand for all of its coefficients, at the most a run can stand
// for: so a forged header that claims a large picture costs no memory. `body` follows the header.
bool CodesFillPicture(const HWL_Header& header, TByteView body) {
  THWLImage shape;
  TakeSettings(header, shape);
  const size_t pixels = shape.PixelCount();
  TByteReader reader(body);
  reader.ReadBytes(shape.ChannelCount() * (shape.Depth + 2) * sizeof(double));
  for (const auto& fields : std::span(kFields).first(shape.ChannelCount())) {
    const size_t count = header.*fields.Codes;
    const int bits = header.*fields.Bits;
    const TByteView codes = reader.ReadBytes(PackedSize(count, kCodeBits));
    reader.ReadBytes(PackedSize(header.*fields.Values, bits));
    if (!reader.Ok()) return false;
    size_t covered = 0;
    for (size_t c = 0; c < count && covered < pixels; ++c) {
      const bool isRun = PackedCode(codes, c) == cRun && c + 1 < count;
      // The low bits of a run are among the values, which are not unpacked here, so the largest
      // are assumed: at 8 bits a top code of 3 covers 768 + 256 = 1024 coefficients. A run marker
      // with no code after it counts as one.
      covered += isRun ? (size_t{PackedCode(codes, ++c)} << bits) + (size_t{1} << bits) : 1;
    }
    if (covered < pixels) return false;
  }
  return true;
}

// --- Bit packing, lowest bit first. Eight items fill exactly `bits` bytes.

void AppendPacked(TBytes& items, size_t count, int bits, TBytes& target) {
  // Fills up the last group of eight, so that no items of an earlier plane get into the padding
  // bits. The buffer therefore needs 8 bytes of room after `count`.
  std::fill_n(items.begin() + count, 8, 0);
  const size_t start = target.size();
  // Each step stores 8 bytes but advances by `bits`, and the next group overwrites the surplus.
  // The last group has no successor, hence the extra room, which the final resize cuts off.
  target.resize(start + PackedSize(count, bits) + sizeof(uint64_t));
  uint8_t* next = target.data() + start;
  for (const uint8_t* item = items.data(); item < items.data() + count; item += 8, next += bits) {
    uint64_t group = 0;
    for (int i = 0; i < 8; ++i) group |= uint64_t{item[i]} << (i * bits);
    std::memcpy(next, &group, sizeof group);
  }
  target.resize(start + PackedSize(count, bits));
}

// Writes whole groups, thus up to 7 items beyond `count`; the workspace has room for them and the
// returned view leaves them out.
TByteView Unpack(TByteReader& reader, size_t count, int bits, TBytes& items) {
  const TByteView packed = reader.ReadBytes(PackedSize(count, bits));
  const uint64_t mask = (1 << bits) - 1;
  uint8_t* item = items.data();
  for (size_t from = 0; from < packed.size(); from += bits, item += 8) {
    uint64_t group = 0;
    // Fewer than 8 bytes may remain near the end. Then just those are copied, and the rest of the
    // group stays zero.
    if (from + sizeof group <= packed.size()) {
      std::memcpy(&group, &packed[from], sizeof group);
    } else {
      std::memcpy(&group, &packed[from], packed.size() - from);
    }
    for (int i = 0; i < 8; ++i) item[i] = static_cast<uint8_t>(group >> (i * bits) & mask);
  }
  return {items.data(), count};
}

// --- Coefficients. Their signs are as good as random, so only runs are branched on.

struct TCounts {
  size_t Codes = 0;
  size_t Values = 0;
};

// A run becomes cRun, a code with the top two bits of its length and a value with the low `bits`.
// The length leaves out the first zero: at 4 bits, 21 zeros have length 20, stored as code 1 and
// value 4.
TCounts EncodePlane(TConstIntPlane plane, int bits, uint8_t* codes, uint8_t* values) {
  const uint32_t mask = (1 << bits) - 1;
  const size_t longestRun = (4 << bits) - 1;
  // A run costs 4 + `bits` bits, and single zeros cost 2 each. At 8 bits the shortest length is 7,
  // which is eight zeros: 12 bits instead of 16.
  const size_t shortestRun = (bits + 4) / 2 + 1;  // at least 3
  const size_t last = plane.size() - 1;           // never inside a run
  TCounts count;
  for (size_t p = 0; p <= last; ++p) {
    const int32_t q = plane[p];
    if (p + 3 < last && (q | plane[p + 1] | plane[p + 2] | plane[p + 3]) == 0) {
      const size_t limit = std::min(longestRun, last - 1 - p);
      size_t run = 3;
      while (run < limit && plane[p + run + 1] == 0) ++run;
      if (run >= shortestRun) {
        codes[count.Codes++] = cRun;
        codes[count.Codes++] = static_cast<uint8_t>(run >> bits);
        values[count.Values++] = run & mask;
        p += run;
        continue;
      }
    }
    // Gives 0, 2 or 3. The value is stored even for a zero, but the next one overwrites it unless
    // the count moves on. The 64-bit step keeps std::abs defined for the lowest int32_t;
    // magnitudes have to fit in `bits`, as the mask drops the rest.
    codes[count.Codes++] = (q != 0) * cPositive + (q < 0);
    values[count.Values] = std::abs(int64_t{q}) & mask;
    count.Values += q != 0;
  }
  return count;
}

// `plane` comes zero-filled.
void DecodePlane(TByteView codes, TByteView values, int bits, piarray plane) {
  constexpr int kSign[] = {0, 0, 1, -1};
  size_t used = 0;
  for (size_t c = 0, p = 0; c < codes.size() && p < plane.size(); ++c, ++p) {
    const uint8_t code = codes[c];
    // Has to precede both branches, because even a zero code reads values[used] below.
    if (used == values.size()) return;  // only zeros can follow
    if (code == cRun) {
      if (++c == codes.size()) return;
      // Lands on the last zero of the run, and the loop steps past it: code 1 and value 4 at 4
      // bits move p by 20.
      p += (size_t{codes[c]} << bits) + values[used++];
      if (p + 1 >= plane.size()) return;
    } else {
      plane[p] = kSign[code] * values[used];
      used += code >> 1;
    }
  }
}

// Relies on BodySize and CodesFillPicture having accepted the header and the bytes. The factors of
// all channels precede the first codes, hence two loops.
void ReadBody(const HWL_Header& header, TByteReader& reader, THWLImage& image) {
  TakeSettings(header, image);
  TWorkspace& work = Workspace(image.PixelCount());
  for (int c = 0; c < image.ChannelCount(); ++c) {
    for (int i = 0; i < image.Depth + 2; ++i) image.Channels[c].Factors[i] = reader.Read<double>();
  }
  for (int c = 0; c < image.ChannelCount(); ++c) {
    THWLChannel& channel = image.Channels[c];
    const TByteView codes = Unpack(reader, header.*kFields[c].Codes, kCodeBits, work.Codes);
    const TByteView values = Unpack(reader, header.*kFields[c].Values, channel.Bits, work.Values);
    // DecodePlane skips over runs and may stop early, so an earlier picture's coefficients would
    // show through without this.
    channel.Plane.assign(image.PixelCount(), 0);
    DecodePlane(codes, values, channel.Bits, channel.Plane);
  }
}

// Longer planes pass, since only the first PixelCount() items are encoded. FitsFormat also rules
// out an empty plane, for which `plane.size() - 1` in EncodePlane would wrap around.
bool IsComplete(const THWLImage& image) {
  return image.FitsFormat() &&
         std::all_of(image.Channels.begin(), image.Channels.begin() + image.ChannelCount(),
                     [&](const auto& c) { return c.Plane.size() >= image.PixelCount(); });
}

}  // namespace

bool THWLImage::FitsFormat() const {
  return std::min(Width, Height) >= 2 && std::max(Width, Height) <= kMaxWaveletSide &&
         (Bpp == kHWLGrey || Bpp == kHWLColor) && Depth >= 0 && Depth <= kMaxWaveletDepth &&
         std::all_of(Channels.begin(), Channels.begin() + ChannelCount(),
                     [](const THWLChannel& c) { return c.Bits >= 1 && c.Bits <= 8; });
}

bool WriteHWLToStream(TStream& stream, const THWLImage& image) {
  if (!IsComplete(image)) return false;
  HWL_Header header = {.width = static_cast<uint16_t>(image.Width),
                       .height = static_cast<uint16_t>(image.Height),
                       .bpp = static_cast<uint8_t>(image.Bpp),
                       .depth = static_cast<uint8_t>(image.Depth)};
  for (int c = 0; c < 3; ++c) header.*kFields[c].Bits = image.Channels[c].Bits;

  TWorkspace& work = Workspace(image.PixelCount());
  // Reserves the header's place; the counts that belong there are known only after all planes are
  // encoded.
  work.Image.assign(kHWLHeaderSize, 0);
  TByteWriter writer(work.Image);
  for (int c = 0; c < image.ChannelCount(); ++c) {
    for (int i = 0; i < image.Depth + 2; ++i) writer.Write<double>(image.Channels[c].Factors[i]);
  }
  for (int c = 0; c < image.ChannelCount(); ++c) {
    const THWLChannel& channel = image.Channels[c];
    const TCounts count = EncodePlane({channel.Plane.data(), image.PixelCount()}, channel.Bits,
                                      work.Codes.data(), work.Values.data());
    AppendPacked(work.Codes, count.Codes, kCodeBits, work.Image);
    AppendPacked(work.Values, count.Values, channel.Bits, work.Image);
    header.*kFields[c].Codes = count.Codes;
    header.*kFields[c].Values = count.Values;
  }
  WriteHeader(header, work.Image);
  stream.WriteBuffer(work.Image);
  return true;
}

bool WriteHWL(const std::string& fileName, const THWLImage& image) {
  // Tested before the file is opened, so a refused image does not create one.
  if (!IsComplete(image)) return false;
  TFileStream file(fileName, fmCreate);
  return WriteHWLToStream(file, image);
}

bool ReadHWLFromMemory(TByteView bytes, THWLImage& image, int64_t maxPixels) {
  TByteReader reader(bytes);
  const HWL_Header header = ReadHeader(reader);
  const auto size = BodySize(header, maxPixels);
  // The order matters: `size` is read only if there is one, and the codes are examined only if the
  // whole body is present.
  if (!reader.Ok() || !size || *size > reader.Remaining() ||
      !CodesFillPicture(header, reader.ReadBytes(*size))) {
    return false;
  }
  // The check moved the reader past the body, so decoding needs a new one that starts behind the
  // header.
  reader = TByteReader(bytes.subspan(kHWLHeaderSize));
  ReadBody(header, reader, image);
  return true;
}

bool ReadHWLFromStream(TStream& stream, THWLImage& image, int64_t maxPixels) {
  // Makes a short stream give false, where reading the header would throw.
  if (stream.Remaining() < static_cast<int64_t>(kHWLHeaderSize)) return false;
  const HWL_Header header = ReadHeader(stream);
  const auto size = BodySize(header, maxPixels);
  // Compared before the resize, so that a header alone cannot claim memory. After a refusal the
  // stream stays where reading stopped.
  if (!size || static_cast<int64_t>(*size) > stream.Remaining()) return false;
  TBytes& body = Workspace(0).Image;
  body.resize(*size);
  stream.ReadBuffer(body);
  if (!CodesFillPicture(header, body)) return false;
  TByteReader reader(body);
  ReadBody(header, reader, image);
  return true;
}

bool ReadHWL(const std::string& fileName, THWLImage& image) {
  TFileStream file(fileName, fmOpenRead);
  return ReadHWLFromStream(file, image);
}

void ReadHeaderHWL(const std::string& fileName, HWL_Header& header) {
  TFileStream file(fileName, fmOpenRead);
  header = ReadHeader(file);
}

void DequantiseHWL(const THWLImage& image, THWLPlanes& planes) {
  for (int c = 0; c < image.ChannelCount(); ++c) {
    // Grows but does not shrink, so planes can be reused for pictures of different sizes; items
    // past PixelCount() are leftovers.
    planes[c].resize(std::max(planes[c].size(), image.PixelCount()));
    DeWaveletQuantGS(image.Channels[c].Plane, planes[c], image.Width, image.Height, image.Depth,
                     image.Channels[c].Factors);
  }
}

void RenderHWL(const THWLImage& image, THWLPlanes& work, std::span<uint32_t> pixels) {
  DequantiseHWL(image, work);
  // A grey picture passes empty planes, because work[1] and work[2] may still hold an earlier
  // coloured one.
  const auto chroma = [&](int c) { return image.Bpp == kHWLGrey ? pfarray() : pfarray(work[c]); };
  DeWaveletToPixels(work[0], chroma(1), chroma(2), pixels, image.Width, image.Height, image.Depth);
}

// Opens the file twice, first for the header alone, so `header` is filled even when the picture is
// then refused.
bool HWL2Mem(TBytes& buffer, HWL_Header& header, const std::string& fileName, bool resize) {
  ReadHeaderHWL(fileName, header);
  THWLImage image;
  if (!ReadHWL(fileName, image)) return false;
  // For 640 by 480 this is 307200 bytes in grey and 1228800 in colour.
  const size_t size = image.PixelCount() * (image.Bpp == kHWLGrey ? 1 : 4);
  if (resize) buffer.resize(size);
  if (buffer.size() < size) return false;

  THWLPlanes work;
  std::vector<uint32_t> pixels(image.PixelCount());
  RenderHWL(image, work, pixels);
  if (image.Bpp == kHWLGrey) {
    std::ranges::transform(pixels, buffer.begin(), [](uint32_t pixel) { return pixel & 0xFF; });
  } else {
    std::memcpy(buffer.data(), pixels.data(), size);
  }
  return true;
}

}  // namespace vidpack
