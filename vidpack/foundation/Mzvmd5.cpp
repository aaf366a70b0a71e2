#include <vidpack/foundation/Mzvmd5.h>
#include <vidpack/platform/Text.h>
#include <vidpack/platform/internal/Hash.h>
#include <vidpack/platform/internal/ScopeExit.h>

namespace vidpack {

TMD5Digest MD5String(std::string_view text) { return MD5Buffer(AsBytes(text)); }

TMD5Digest MD5Buffer(TByteView bytes) { return {TMD5Hash().Add(bytes).Result()}; }

TMD5Digest MD5Stream(TStream& stream) {
  const TScopeExit restore(
      [&stream, position = stream.Position()] { stream.SetPosition(position); });
  stream.SetPosition(0);
  TMD5Hash hash;
  std::array<uint8_t, 4096> block;
  while (const size_t count = stream.Remaining() > 0 ? stream.Read(block) : 0)
    hash.Add({block.data(), count});
  return {hash.Result()};
}

TMD5Digest MD5File(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  return MD5Stream(file);
}

std::string MD5DigestToStr(const TMD5Digest& digest) { return UpperCase(MD5Print(digest)); }

std::string MD5Print(const TMD5Digest& digest) { return ToHex(AsText(digest.v)); }

}  // namespace vidpack
