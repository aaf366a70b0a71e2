#include <vidpack/foundation/internal/MZVPixelRows.h>

namespace vidpack {
namespace {

constexpr uint32_t Opaque(uint32_t red, uint32_t green, uint32_t blue) {
  return 0xFF000000 | red << 16 | green << 8 | blue;
}

// The field's top bits are repeated below it, so that all ones become 255.
template <int kBits>
constexpr uint32_t Widened(uint32_t field) {
  field &= (1U << kBits) - 1;
  return field << (8 - kBits) | field >> (2 * kBits - 8);
}

template <int kGreenBits>
void UnpackWords(const uint8_t* in, std::span<uint32_t> out) {
  for (uint32_t& pixel : out) {
    const uint32_t word = in[0] | in[1] << 8;
    pixel = Opaque(Widened<5>(word >> (5 + kGreenBits)), Widened<kGreenBits>(word >> 5),
                   Widened<5>(word));
    in += 2;
  }
}

}  // namespace

void UnpackRow(int bitsPerPixel, TByteView in, std::span<uint32_t> out) {
  Assert(in.size() >= out.size() * ((bitsPerPixel + 7) / 8));
  if (out.empty()) return;
  const uint8_t* bytes = in.data();
  switch (bitsPerPixel) {
    case 8:
      for (size_t x = 0; x < out.size(); ++x) out[x] = Opaque(bytes[x], bytes[x], bytes[x]);
      break;
    case 15:
      return UnpackWords<5>(bytes, out);
    case 16:
      return UnpackWords<6>(bytes, out);
    case 24:
      for (uint32_t& pixel : out) {
        pixel = Opaque(bytes[2], bytes[1], bytes[0]);
        bytes += 3;
      }
      break;
    default:
      Assert(bitsPerPixel == 32);
      std::memcpy(out.data(), bytes, out.size_bytes());
  }
}

void PackRow(int bitsPerPixel, std::span<const uint32_t> in, std::span<uint8_t> out) {
  Assert((bitsPerPixel == 24 || bitsPerPixel == 32) &&
         out.size() >= in.size() * (bitsPerPixel / 8));
  if (in.empty()) return;
  if (bitsPerPixel == 32) {
    std::memcpy(out.data(), in.data(), in.size_bytes());
    return;
  }
  for (size_t x = 0; x < in.size(); ++x) std::memcpy(out.data() + 3 * x, &in[x], 3);
}

}  // namespace vidpack
