// What capture and playback share: opening a stream on the server and taking it down again.
#pragma once

#include <vidpack/platform/internal/PulseConnection.h>

#include <functional>
#include <string>

struct pa_stream;
struct pa_buffer_attr;

namespace vidpack {

struct TPulseFormat {
  int SamplesPerSec = 0;
  int BitsPerSample = 0;
  int Channels = 0;
  size_t FrameBytes() const { return static_cast<size_t>(Channels) * (BitsPerSample / 8); }
  size_t BytesFor(int64_t milliseconds) const;
  bool IsValid() const;
};

// Null when the server refuses the format.
pa_stream* NewPulseStream(TPulseConnection& connection, const TPulseFormat& format,
                          const char* title) VIDPACK_REQUIRES(connection);
// Waits until the stream is ready; false when it failed or time ran out.
bool AwaitPulseStream(TPulseConnection& connection, pa_stream* stream) VIDPACK_EXCLUDES(connection);
// Locked: no callback of the stream runs afterwards.
void ReleasePulseStream(pa_stream*& stream);
// Makes `stream`, lets `connect` set its callbacks and connect it with the loop locked, and waits
// until it is ready. False, with `stream` released and null, when any step fails.
bool OpenPulseStream(TPulseConnection& connection, const TPulseFormat& format, const char* title,
                     pa_stream*& stream, const std::function<bool(pa_stream*)>& connect)
    VIDPACK_EXCLUDES(connection);

}  // namespace vidpack
