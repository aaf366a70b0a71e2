/*
 * Opens and releases PulseAudio streams on a shared connection. OpenPulseStream makes a stream and
 * has the caller's function connect it under the loop's lock, then lets the lock go while the
 * loop's thread brings the stream to READY. After a failure the stream is released and the
 * caller's pointer is null.
 */
#include <pulse/pulseaudio.h>
#include <vidpack/platform/internal/PulseStream.h>

#include <algorithm>

namespace vidpack {

size_t TPulseFormat::BytesFor(int64_t milliseconds) const {
  // Rounds down to whole frames before bytes are counted, so that no frame is split: 20 ms at
  // 44100 Hz are 882 frames. The next line makes 0 into one frame.
  const int64_t frames = milliseconds * SamplesPerSec / 1000;
  return static_cast<size_t>(std::max<int64_t>(frames, 1)) * FrameBytes();
}

bool TPulseFormat::IsValid() const {
  return (BitsPerSample == 8 || BitsPerSample == 16) && Channels >= 1 &&
         Channels <= static_cast<int>(PA_CHANNELS_MAX) && SamplesPerSec >= 1 &&
         SamplesPerSec <= static_cast<int>(PA_RATE_MAX);
}

pa_stream* NewPulseStream(TPulseConnection& connection, const TPulseFormat& format,
                          const char* title) VIDPACK_REQUIRES(connection) {
  // Checked before the casts below, where 257 channels would turn into 1.
  if (!format.IsValid() || !connection.IsGood()) return nullptr;
  const pa_sample_spec sampleFormat = {
      .format = format.BitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE,
      .rate = static_cast<uint32_t>(format.SamplesPerSec),
      .channels = static_cast<uint8_t>(format.Channels)};
  pa_channel_map map;
  // Channel counts without a standard layout get auxiliary channels here instead of an error.
  if (!pa_channel_map_init_extend(&map, sampleFormat.channels, PA_CHANNEL_MAP_WAVEEX))
    return nullptr;
  pa_stream* stream = pa_stream_new(connection.Context(), title, &sampleFormat, &map);
  if (stream) {
    // The callback holds a bare pointer, so the connection must live until ReleasePulseStream has
    // cleared it.
    pa_stream_set_state_callback(
        stream, [](pa_stream*, void* data) { static_cast<TPulseConnection*>(data)->Notify(); },
        &connection);
  }
  return stream;
}

bool AwaitPulseStream(TPulseConnection& connection, pa_stream* stream) {
  // The result can be ignored: after a timeout the stream is still CREATING, and the test for
  // READY fails.
  connection.WaitUntil([&] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; },
                       kPulseReplyMs);
  const TPulseLock lock(connection);
  return pa_stream_get_state(stream) == PA_STREAM_READY;
}

// Call it with the loop locked. The callbacks go first, since disconnecting could still call them
// for an owner that is closing.
void ReleasePulseStream(pa_stream*& stream) {
  if (!stream) return;
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_set_write_callback(stream, nullptr, nullptr);
  // A stream that was never connected, or that has failed, has nothing to disconnect.
  if (pa_stream_get_state(stream) == PA_STREAM_READY ||
      pa_stream_get_state(stream) == PA_STREAM_CREATING) {
    pa_stream_disconnect(stream);
  }
  pa_stream_unref(stream);
  stream = nullptr;
}

// Call it without the loop's lock, which would hold up the thread that AwaitPulseStream waits for.
bool OpenPulseStream(TPulseConnection& connection, const TPulseFormat& format, const char* title,
                     pa_stream*& stream, const std::function<bool(pa_stream*)>& connect) {
  {
    const TPulseLock lock(connection);
    stream = NewPulseStream(connection, format, title);
    if (!stream) return false;
    if (!connect(stream)) {
      ReleasePulseStream(stream);
      return false;
    }
  }
  if (AwaitPulseStream(connection, stream)) return true;
  const TPulseLock lock(connection);
  ReleasePulseStream(stream);
  return false;
}

}  // namespace vidpack
