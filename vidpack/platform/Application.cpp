#include <vidpack/platform/Application.h>
#include <vidpack/platform/Errors.h>

#include <cstdio>

namespace vidpack {

void TApplication::HandleException() const noexcept {
  const auto report = [this](const std::exception& error) {
    try {
      if (OnException) return OnException(error);
    } catch (...) {
      // The handler failed too, so the first error is printed after all.
    }
    std::fprintf(stderr, "vidpack: unhandled exception: %s\n", error.what());
  };
  try {
    throw;
  } catch (const std::exception& error) {
    report(error);
  } catch (...) {
    report(Exception("Unknown exception"));
  }
}

TApplication& Application() {
  // Never destroyed, like all process-wide state here: a host's static objects may outlive ours.
  static TApplication& application = *new TApplication;
  return application;
}

}  // namespace vidpack
