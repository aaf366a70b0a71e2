// Being polled: receivers connect, once for each data type, and each connection has a thread that
// keeps the oldest item which its client has not fetched. A slow client misses items and delays
// nobody else.
#pragma once

#include <vidpack/streaming/internal/MZVSenderThread.h>

namespace vidpack {

// nullptr when the port cannot be opened.
std::shared_ptr<TZVSendTransport> MakePullTransport(TZVSenderCore& core, uint16_t port);

}  // namespace vidpack
