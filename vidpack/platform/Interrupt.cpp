/*
 * Pairs an atomic flag with an eventfd made on first use, so that a thread can test the flag or
 * sleep on the descriptor. FMutex keeps the two in step.
 */
#include <sys/eventfd.h>
#include <unistd.h>
#include <vidpack/platform/Interrupt.h>
#include <vidpack/platform/Sockets.h>

namespace vidpack {

TInterrupt::~TInterrupt() {
  // Whoever saw the flag may destroy it at once; this lets Set finish first.
  const TLockGuard lock(FMutex);
  if (FDescriptor >= 0) close(FDescriptor);
}

void TInterrupt::Set() {
  const TLockGuard lock(FMutex);
  // Writes on the change from clear to set alone, so the counter stays at 0 or 1 and one read in
  // Reset empties it.
  if (!FIsSet.exchange(true) && FDescriptor >= 0) eventfd_write(FDescriptor, 1);
}

void TInterrupt::Reset() {
  const TLockGuard lock(FMutex);
  eventfd_t count = 0;
  if (FIsSet.exchange(false) && FDescriptor >= 0) eventfd_read(FDescriptor, &count);
}

bool TInterrupt::WaitFor(int64_t timeoutMs) const {
  ZVMSelect({}, timeoutMs, this);
  return IsSet();
}

int TInterrupt::Descriptor() const {
  const TLockGuard lock(FMutex);
  // Starts at 1 if Set came before there was a descriptor to write to.
  if (FDescriptor < 0) FDescriptor = eventfd(FIsSet ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
  return FDescriptor;
}

}  // namespace vidpack
