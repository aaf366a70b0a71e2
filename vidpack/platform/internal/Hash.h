/*
 * Declares an MD5 hash fed in pieces and a SHA-256 in one call.
 */
#pragma once

#include <vidpack/platform/Export.h>

#include <vidpack/platform/Bytes.h>

#include <array>
#include <memory>

class QCryptographicHash;

namespace vidpack {

class VIDPACK_INTERNAL TMD5Hash {
 public:
  TMD5Hash();
  // Defined elsewhere, because unique_ptr needs the complete QCryptographicHash to delete it.
  ~TMD5Hash();

  TMD5Hash& Add(TByteView bytes);
  std::array<uint8_t, 16> Result() const;

 private:
  std::unique_ptr<QCryptographicHash> FHash;
};

VIDPACK_INTERNAL std::array<uint8_t, 32> Sha256(TByteView bytes);

}  // namespace vidpack
