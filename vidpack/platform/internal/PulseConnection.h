// The process's one connection to the sound server, for the three sound classes. It is made on
// first use, and made again on the use after it broke. The server's own thread runs only the
// library's small callbacks here; every wait on it has a time limit.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>

#include <vidpack/platform/ThreadSafety.h>

struct pa_context;
struct pa_threaded_mainloop;

namespace vidpack {

// The connection is also the lock of the server's loop: TPulseLock lock(connection).
class VIDPACK_CAPABILITY("mutex") TPulseConnection {
 public:
  // Null when no server answers.
  static std::shared_ptr<TPulseConnection> Get();
  ~TPulseConnection();

  pa_context* Context() const { return FContext; }
  bool IsGood() const VIDPACK_REQUIRES(this);

  void Lock() VIDPACK_ACQUIRE();
  void Unlock() VIDPACK_RELEASE();
  // From the callbacks: something that a waiter may look at has changed.
  void Notify();
  // Checks `done` under the lock each time something changes, until it holds or time is up.
  bool WaitUntil(const std::function<bool()>& done, int64_t timeoutMs) VIDPACK_EXCLUDES(this);

 private:
  TPulseConnection() = default;
  bool Connect();

  pa_threaded_mainloop* FLoop = nullptr;
  pa_context* FContext = nullptr;
  TMutex FMutex;
  std::condition_variable FChanged;
  uint64_t FGeneration VIDPACK_GUARDED_BY(FMutex) = 0;
};

class [[nodiscard]] VIDPACK_SCOPED_CAPABILITY TPulseLock {
 public:
  explicit TPulseLock(TPulseConnection& connection) VIDPACK_ACQUIRE(connection)
      : FConnection(connection) {
    connection.Lock();
  }
  ~TPulseLock() VIDPACK_RELEASE() { FConnection.Unlock(); }
  TPulseLock(const TPulseLock&) = delete;
  TPulseLock& operator=(const TPulseLock&) = delete;

 private:
  TPulseConnection& FConnection;
};

// Lets go of the process's connection when the library stops; streams that are still open keep
// it until they close.
void ReleasePulseConnection();

// How long a reply of the server may take.
inline constexpr int64_t kPulseReplyMs = 3000;

}  // namespace vidpack
