# What only the library's own sources use.
set_property(GLOBAL APPEND PROPERTY VIDPACK_PRIVATE_HEADERS
  Base64.h FullScreenWindow.h GLSurface.h Hash.h ImageCoders.h Math.h PulseConnection.h PulseStream.h
  ScopeExit.h)
