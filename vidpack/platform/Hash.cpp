/*
 * Computes MD5 in steps and SHA-256 in one call, both through Qt's QCryptographicHash, and copies
 * the digests into fixed arrays.
 */
#include <vidpack/platform/internal/Hash.h>

#include <QCryptographicHash>
#include <algorithm>

namespace vidpack {

TMD5Hash::TMD5Hash() : FHash(std::make_unique<QCryptographicHash>(QCryptographicHash::Md5)) {}

TMD5Hash::~TMD5Hash() = default;

TMD5Hash& TMD5Hash::Add(TByteView bytes) {
  // Wraps the bytes without a copy; pieces added in turn hash like one joined block.
  FHash->addData(QByteArrayView(bytes.data(), std::ssize(bytes)));
  return *this;
}

std::array<uint8_t, 16> TMD5Hash::Result() const {
  std::array<uint8_t, 16> digest{};
  std::ranges::copy(FHash->result(), digest.begin());
  return digest;
}

std::array<uint8_t, 32> Sha256(TByteView bytes) {
  const QByteArray result = QCryptographicHash::hash(
      QByteArrayView(bytes.data(), std::ssize(bytes)), QCryptographicHash::Sha256);
  std::array<uint8_t, 32> digest{};
  // SHA-256 yields 32 bytes, which fill the array exactly.
  std::ranges::copy(result, digest.begin());
  return digest;
}

}  // namespace vidpack
