#include <vidpack/foundation/MZVWire.h>

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace vidpack {
namespace {

// Nothing unless it lies inside the stream.
std::optional<TByteView> BlockAt(const TMemoryStream& stream, int64_t offset, int64_t size) {
  const TByteView rest = stream.Rest();
  if (offset < 0 || size < 0 || offset > std::ssize(rest) || size > std::ssize(rest) - offset)
    return std::nullopt;
  return rest.subspan(offset, size);
}

}  // namespace

void Deflate(TByteView bytes, int level, TBytes& output) {
  const size_t start = output.size();
  uLongf size = compressBound(bytes.size());
  output.resize(start + size);
  if (compress2(&output[start], &size, bytes.data(), bytes.size(), level) != Z_OK) {
    throw EOutOfResources("Out of memory");
  }
  output.resize(start + size);
}

bool Inflate(TByteView block, int64_t maxSize, TBytes& output,
             const std::function<bool(size_t count)>& makeRoom) {
  z_stream zlib{};
  if (block.size() > UINT_MAX || inflateInit(&zlib) != Z_OK) return false;
  const std::unique_ptr<z_stream, int (*)(z_stream*)> ender(&zlib, inflateEnd);
  zlib.next_in = block.data();
  zlib.avail_in = static_cast<uInt>(block.size());

  const size_t start = output.size();
  std::array<uint8_t, 65536> portion;
  for (int result = Z_OK; result != Z_STREAM_END;) {
    zlib.next_out = portion.data();
    zlib.avail_out = portion.size();
    result = inflate(&zlib, Z_NO_FLUSH);
    const size_t count = portion.size() - zlib.avail_out;
    if ((result != Z_OK && result != Z_STREAM_END) ||
        static_cast<int64_t>(zlib.total_out) > maxSize || (makeRoom && !makeRoom(count))) {
      output.resize(start);
      return false;
    }
    output.insert(output.end(), portion.data(), zlib.next_out);
  }
  return true;
}

void PackStream(TMemoryStream& stream) {
  TBytes packed;
  Deflate(stream.Memory(), kDefaultCompression, packed);
  stream = TMemoryStream(std::move(packed));
}

bool UnPackStream(TMemoryStream& stream, int64_t blockSize, int64_t offset, int64_t& outSize,
                  int64_t maxOutSize) {
  outSize = 0;
  if (stream.Remaining() == 0) return true;
  const std::optional<TByteView> block = BlockAt(stream, offset, blockSize);
  TBytes inflated;
  if (!block || !Inflate(*block, maxOutSize, inflated)) return false;

  TBytes& memory = stream.Memory();
  const auto place = memory.begin() + stream.Position();
  memory.insert(memory.erase(place, place + offset + blockSize), inflated.begin(), inflated.end());
  outSize = std::ssize(inflated);
  stream.SetPosition(stream.Position() + outSize);
  return true;
}

bool UnPackStreamEx(const TMemoryStream& source, TMemoryStream& dest, int64_t blockSize,
                    int64_t maxOutSize) {
  if (source.Remaining() == 0) return true;
  const std::optional<TByteView> block = BlockAt(source, 0, blockSize);
  if (!block || !Inflate(*block, maxOutSize, dest.Memory())) return false;
  dest.SetPosition(dest.Size());
  return true;
}

uint32_t Crc32(TByteView bytes) { return crc32_z(0, bytes.data(), bytes.size()); }

std::span<const uint32_t, 256> Crc32Table() {
  return std::span<const uint32_t, 256>(get_crc_table(), 256);
}

}  // namespace vidpack
