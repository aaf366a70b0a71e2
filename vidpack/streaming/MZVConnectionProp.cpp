/*
 * Answers how long a read or a connect may wait, from settings kept per data type. Every per-type
 * question goes through Find, and a type it does not know gets the long blocking wait. Each
 * setting is an atomic of its own, so streaming threads can ask while the host changes them.
 */
#include <vidpack/streaming/MZVConnectionProp.h>

#include <algorithm>

namespace vidpack {
namespace {

constexpr int kLongTimeout = 15000;

}  // namespace

void TZVConnectionProperties::Assign(const TZVConnectionProperties& source) {
  using TSelf = TZVConnectionProperties;
  // Atomics cannot be assigned to each other, so each value is loaded and stored singly; a thread
  // that reads meanwhile may see old and new settings mixed.
  for (const auto wait : {&TSelf::FConnect, &TSelf::FVideo, &TSelf::FAudio, &TSelf::FCmd,
                          &TSelf::FData, &TSelf::FFile}) {
    (this->*wait).Timeout = (source.*wait).Timeout.load();
    (this->*wait).Blocking = (source.*wait).Blocking.load();
  }
}

const TZVConnectionProperties::TWait* TZVConnectionProperties::Find(uint16_t dataType) const {
  switch (dataType) {
    case kDataVideo:
      return &FVideo;
    case kDataAudio:
      return &FAudio;
    case kDataUser:
      return &FData;
    case kDataCommand:
      return &FCmd;
    case kDataFile:
      return &FFile;
    default:
      return nullptr;
  }
}

TZVReceiverConnectionProperties::TZVReceiverConnectionProperties() {
  SetVideoTimeout(kLongTimeout);
  SetAudioTimeout(kLongTimeout);
  SetCmdTimeout(kLongTimeout);
  SetDataTimeout(kLongTimeout);
  SetFileTimeout(kLongTimeout);
}

int GetConnectTimeOut(const TZVConnectionProperties& properties) {
  return properties.UseBlockingSocketsForConnect() ? properties.ConnectTimeout() : 0;
}

int GetTimeOut(const TZVConnectionProperties& properties, uint16_t dataType) {
  const auto* wait = properties.Find(dataType);
  return wait ? wait->Timeout.load() : kLongTimeout;
}

bool GetUseBlocking(const TZVConnectionProperties& properties, uint16_t dataType) {
  const auto* wait = properties.Find(dataType);
  return !wait || wait->Blocking;
}

// With the defaults, video (3000, not blocking) gives 3000 and commands (15000, blocking) give
// kInfinite. A negative time-out counts as 0.
int64_t GetReadLimit(const TZVConnectionProperties& properties, uint16_t dataType) {
  if (GetUseBlocking(properties, dataType)) return kInfinite;
  return std::max(GetTimeOut(properties, dataType), 0);
}

}  // namespace vidpack
