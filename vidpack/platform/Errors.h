// The exceptions of the platform layer.
#pragma once

#include <vidpack/platform/Export.h>

#include <stdexcept>

namespace vidpack {

class VIDPACK_EXPORT Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A programming error. Raised in release builds too.
class VIDPACK_EXPORT EAssertionFailed : public Exception {
 public:
  EAssertionFailed() : Exception("Assertion failure") {}
};

// A text or an object that cannot be turned into what was asked for.
class VIDPACK_EXPORT EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// An index outside a list.
class VIDPACK_EXPORT EListError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be opened, or a stream that cannot give or take the bytes.
class VIDPACK_EXPORT EStreamError : public Exception {
 public:
  using Exception::Exception;
};

class VIDPACK_EXPORT EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

inline void Assert(bool condition) {
  if (!condition) throw EAssertionFailed();
}

// Throws EListError unless 0 <= index < count.
VIDPACK_EXPORT void CheckIndex(long index, size_t count);

}  // namespace vidpack
