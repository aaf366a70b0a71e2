// Pushing: one thread and one connection for each data type and media index, so that a large file
// holds up no frame and no source ever waits for the network.
#pragma once

#include <vidpack/streaming/internal/MZVSenderThread.h>

namespace vidpack {

std::shared_ptr<TZVSendTransport> MakePushTransport(TZVSenderCore& core);

}  // namespace vidpack
