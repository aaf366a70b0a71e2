// What the library knows of the program that hosts it.
#pragma once

#include <vidpack/platform/Event.h>
#include <vidpack/platform/Export.h>

#include <atomic>
#include <exception>

namespace vidpack {

class VIDPACK_EXPORT TApplication {
 public:
  // True once the Qt application is about to quit: network loops and callbacks drop their work.
  bool Terminated() const { return FTerminated; }
  void SetTerminated(bool value) { FTerminated = value; }

  // An exception that nobody could catch: it left a worker thread, a timer or a message handler.
  // Raised on that thread. Without a handler its text goes to standard error.
  TEvent<void(const std::exception&)> OnException;

  // Call inside a catch block: hands the exception to OnException.
  void HandleException() const noexcept;

 private:
  std::atomic<bool> FTerminated = false;
};

VIDPACK_EXPORT TApplication& Application();

// For places that no exception may leave: destructors, Qt events, C callbacks. False when one was
// reported.
template <class TWork>
bool CallAndReport(TWork&& work) noexcept {
  try {
    work();
    return true;
  } catch (...) {
    Application().HandleException();
    return false;
  }
}

}  // namespace vidpack
