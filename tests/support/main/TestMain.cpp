#include <gtest/gtest.h>
#include <vidpack/Package.h>
#include <vidpack/platform/Application.h>

#ifdef VIDPACK_WINDOW_TESTS
#include <dlfcn.h>

#include <QApplication>
#include <csignal>
#else
#include <QCoreApplication>
#endif

#include "tests/support/Display.h"
#include "tests/support/Process.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  vidpack::test::IsolateEnvironment();
#ifdef VIDPACK_WINDOW_TESTS
  // Mesa unloads its driver before the leak check, which then could not tell the driver's own
  // allocations at start-up from ours. Kept, they carry its name for the suppressions.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  // Tests stop their X server under live connections, and libxcb writes to them without
  // MSG_NOSIGNAL, as a host must expect too.
  std::signal(SIGPIPE, SIG_IGN);
  const vidpack::test::TVirtualDisplay display;
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  const vidpack::TPackage package;
  // A test that expects one assigns its own handler.
  vidpack::Application().OnException = [](const std::exception& error) {
    ADD_FAILURE() << "Unhandled exception: " << error.what();
  };
  return RUN_ALL_TESTS();
}
