// Buffers wait in a queue and go to the server as it asks for bytes, about 100 ms ahead of the
// speaker. A thread of ours raises the done notices, so that no caller's code runs on the server's.
#include <pulse/pulseaudio.h>
#include <vidpack/platform/WaveOut.h>
#include <vidpack/platform/internal/PulseStream.h>

#include <deque>
#include <thread>

namespace vidpack {
namespace {

constexpr int64_t kTargetMs = 100;

}  // namespace

// Two locks share the work: the loop lock of the connection guards the queue and the byte counts,
// Mutex guards what the notifier looks at. Where both are held, the loop lock is taken first, as
// when Drain calls CountDone.
struct TWaveOut::TState {
  std::shared_ptr<TPulseConnection> Connection;
  pa_stream* Stream = nullptr;
  TPulseFormat Format;
  TDoneHandler OnDone;

  std::deque<TBytes> Queue VIDPACK_GUARDED_BY(*Connection);
  // How much of the front buffer the server already has; 0 again once that buffer is popped.
  size_t FrontWritten VIDPACK_GUARDED_BY(*Connection) = 0;
  int64_t BytesWritten VIDPACK_GUARDED_BY(*Connection) = 0;
  // The highest position given out so far, which keeps Position from falling.
  int64_t LastPosition VIDPACK_GUARDED_BY(*Connection) = 0;

  TMutex Mutex;
  std::condition_variable Changed;
  int DoneCount VIDPACK_GUARDED_BY(Mutex) = 0;
  bool Closing VIDPACK_GUARDED_BY(Mutex) = false;
  std::thread Notifier;

  void CountDone(int count) {
    if (count == 0) return;
    {
      const TLockGuard guard(Mutex);
      DoneCount += count;
    }
    Changed.notify_one();
  }

  void Notify() {
    TUniqueLock guard(Mutex);
    for (;;) {
      while (!Closing && DoneCount == 0) guard.Wait(Changed);
      // Checked before the count is used, so notices still waiting when Close sets the flag are
      // dropped.
      if (Closing) return;
      --DoneCount;
      // No lock is held during the call, so the handler can hand over the next buffer with Write.
      guard.unlock();
      OnDone();
      guard.lock();
    }
  }

  // Hands the server as much as it takes.
  void Drain() VIDPACK_REQUIRES(*Connection) {
    // Runs from Write and from the server's request, both with the loop locked, so the pieces stay
    // in order. With room for 1000 bytes and buffers of 600 and 800, the first goes whole and is
    // counted as done; 400 bytes of the second follow, and FrontWritten stays at 400 for the next
    // request.
    int done = 0;
    while (Stream && !Queue.empty()) {
      const size_t writable = pa_stream_writable_size(Stream);
      // The largest size_t is the library's error result, not a huge amount of room.
      if (writable == 0 || writable == static_cast<size_t>(-1)) break;
      const TBytes& front = Queue.front();
      const size_t count = std::min(writable, front.size() - FrontWritten);
      // Without a free callback the library copies the bytes, so the buffer can be popped right
      // after.
      if (pa_stream_write(Stream, front.data() + FrontWritten, count, nullptr, 0,
                          PA_SEEK_RELATIVE) < 0) {
        break;
      }
      FrontWritten += count;
      BytesWritten += static_cast<int64_t>(count);
      if (FrontWritten == front.size()) {
        Queue.pop_front();
        FrontWritten = 0;
        ++done;
      }
    }
    CountDone(done);
  }

  // The server calls it with its loop locked, which the analysis cannot see.
  static void WriteRequested(pa_stream* /*stream*/, size_t /*bytes*/,
                             void* data) VIDPACK_NO_THREAD_SAFETY_ANALYSIS {
    static_cast<TState*>(data)->Drain();
  }
};

TWaveOut::TWaveOut() = default;

TWaveOut::~TWaveOut() { Close(); }

// Tells that a stream was opened, not that it still works; Write also looks at the stream's state.
bool TWaveOut::IsOpen() const { return FState && FState->Stream; }

bool TWaveOut::Open(const std::string& device, const TWaveFormat& wave, TDoneHandler onDone) {
  // Done before the checks, so an Open that fails leaves the former stream closed too.
  Close();
  const TPulseFormat format{wave.SamplesPerSec, wave.BitsPerSample, wave.Channels};
  if (!format.IsValid()) return false;
  auto connection = TPulseConnection::Get();
  if (!connection) return false;

  auto state = std::make_shared<TState>();
  state->Connection = connection;
  state->Format = format;
  state->OnDone = std::move(onDone);
  const bool opened =
      OpenPulseStream(*connection, format, "playback", state->Stream, [&](pa_stream* stream) {
        pa_stream_set_write_callback(stream, TState::WriteRequested, state.get());
        // A prebuffer of one frame: a larger one holds a short last piece back, and none at all
        // loses the sound that follows an underrun.
        const pa_buffer_attr attributes = {
            .maxlength = static_cast<uint32_t>(-1),
            .tlength = static_cast<uint32_t>(format.BytesFor(kTargetMs)),
            .prebuf = static_cast<uint32_t>(format.FrameBytes()),
            .minreq = static_cast<uint32_t>(-1),
            .fragsize = static_cast<uint32_t>(-1)};
        // Interpolated timing with automatic updates lets Position ask for the time without
        // waiting for a reply from the server.
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        return pa_stream_connect_playback(stream, device.empty() ? nullptr : device.c_str(),
                                          &attributes, flags, nullptr, nullptr) >= 0;
      });
  if (!opened) return false;
  // Started last, so that the failed paths above have no thread to join.
  state->Notifier = std::thread([raw = state.get()] { raw->Notify(); });
  FState = std::move(state);
  return true;
}

void TWaveOut::Close() {
  if (!FState) return;
  TState& state = *FState;
  {
    // Releasing the stream first ends the write requests, which use a bare pointer to the state.
    // The lock must go before the join, since a handler inside Write waits for it.
    const TPulseLock lock(*state.Connection);
    ReleasePulseStream(state.Stream);
    state.Queue.clear();
  }
  {
    const TLockGuard guard(state.Mutex);
    state.Closing = true;
  }
  state.Changed.notify_all();
  if (state.Notifier.joinable()) state.Notifier.join();
  FState.reset();
}

bool TWaveOut::Write(TByteView buffer) {
  if (!FState) return false;
  TState& state = *FState;
  const TPulseLock lock(*state.Connection);
  if (!state.Stream || pa_stream_get_state(state.Stream) != PA_STREAM_READY) return false;
  // Nothing to send, so it counts as done without entering the queue.
  if (buffer.empty()) {
    state.CountDone(1);
    return true;
  }
  state.Queue.emplace_back(buffer.begin(), buffer.end());
  // Sends at once what the server has room for; the rest goes out with its later requests.
  state.Drain();
  return true;
}

namespace {

void Cork(pa_stream* stream, bool cork) {
  if (!stream) return;
  if (pa_operation* operation = pa_stream_cork(stream, cork ? 1 : 0, nullptr, nullptr)) {
    // The reply is not waited for, but the reference to the operation is ours to give back.
    pa_operation_unref(operation);
  }
}

}  // namespace

void TWaveOut::Pause() {
  if (!FState) return;
  const TPulseLock lock(*FState->Connection);
  Cork(FState->Stream, true);
}

int64_t TWaveOut::Position() const {
  if (!FState) return -1;
  TState& state = *FState;
  const TPulseLock lock(*state.Connection);
  if (!state.Stream) return -1;
  pa_usec_t played = 0;
  // While the server has given no timing yet this fails, and the last known position stands.
  if (pa_stream_get_time(state.Stream, &played) == 0) {
    const auto frames = static_cast<int64_t>(
        played * static_cast<uint64_t>(state.Format.SamplesPerSec) / PA_USEC_PER_SEC);
    const int64_t written = state.BytesWritten / static_cast<int64_t>(state.Format.FrameBytes());
    // At 48000 Hz, 1500000 microseconds make 72000 frames; with only 70000 written the result is
    // 70000.
    state.LastPosition = std::max(state.LastPosition, std::min(frames, written));
  }
  return state.LastPosition;
}

}  // namespace vidpack
