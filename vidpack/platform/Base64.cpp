#include <vidpack/platform/internal/Base64.h>

#include <QByteArray>

namespace vidpack {

std::string BytesToBase64(std::string_view bytes) {
  return QByteArray::fromRawData(bytes.data(), bytes.size()).toBase64().toStdString();
}

std::string Base64ToBytes(std::string_view text) {
  return QByteArray::fromBase64(QByteArray::fromRawData(text.data(), text.size())).toStdString();
}

}  // namespace vidpack
