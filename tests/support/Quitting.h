// Makes the library see its host application quitting while it lives.
#pragma once

#include <vidpack/platform/Application.h>

namespace vidpack::test {

struct TQuitting {
  TQuitting() { Application().SetTerminated(true); }
  ~TQuitting() { Application().SetTerminated(false); }
  TQuitting(const TQuitting&) = delete;
  TQuitting& operator=(const TQuitting&) = delete;
};

}  // namespace vidpack::test
