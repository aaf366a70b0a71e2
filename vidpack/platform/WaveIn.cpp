// The server hands over small fragments; a thread of ours cuts them into the blocks asked for, so
// that the caller's code never runs on the server's thread.
#include <pulse/pulseaudio.h>
#include <vidpack/platform/WaveIn.h>
#include <vidpack/platform/internal/PulseStream.h>

#include <thread>

namespace vidpack {
namespace {

// The server's default fragment is about two seconds; a short one keeps the blocks on time.
constexpr int64_t kFragmentMs = 20;

}  // namespace

// Three threads meet here: the caller's in Open and Close, the server's in Read and the cutter in
// Cut. Read appends to Captured and Cut takes from its front, both under Mutex.
struct TWaveIn::TState {
  std::shared_ptr<TPulseConnection> Connection;
  pa_stream* Stream = nullptr;
  size_t BlockBytes = 0;
  TBlockHandler OnBlock;

  TMutex Mutex;
  std::condition_variable Arrived;
  TBytes Captured VIDPACK_GUARDED_BY(Mutex);
  bool Closing VIDPACK_GUARDED_BY(Mutex) = false;
  std::thread Cutter;
  // A copy of the cutter's id, which Close compares under Mutex to learn whether it was called
  // from the handler.
  std::thread::id CutterId;

  void Cut() {
    TBytes block;
    TUniqueLock guard(Mutex);  // Open has finished with the thread's fields
    for (;;) {
      while (!Closing && Captured.size() < BlockBytes) guard.Wait(Arrived);
      if (Closing) return;
      // The block is copied out so that Read can go on appending during the handler's call. With
      // blocks of 640 bytes and 1500 captured, two go out and 220 bytes wait for more.
      block.assign(Captured.begin(), Captured.begin() + static_cast<ptrdiff_t>(BlockBytes));
      Captured.erase(Captured.begin(), Captured.begin() + static_cast<ptrdiff_t>(BlockBytes));
      // The handler may call Close, which takes this mutex.
      guard.unlock();
      OnBlock(block);
      guard.lock();
    }
  }

  // On the server's thread.
  static void Read(pa_stream* stream, size_t /*bytes*/, void* data) {
    auto& state = *static_cast<TState*>(data);
    const void* fragment = nullptr;
    size_t size = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &fragment, &size) == 0) {
      if (size == 0) break;
      // A null fragment with a size is a hole in the recording: nothing is added for it, but it
      // must still be dropped to get at what follows.
      if (fragment) {
        const TLockGuard guard(state.Mutex);
        const auto* bytes = static_cast<const uint8_t*>(fragment);
        // A capture whose handler is far behind keeps only the newest second or so.
        state.Captured.insert(state.Captured.end(), bytes, bytes + size);
        constexpr size_t kMostBlocksBehind = 64;
        // One whole block goes at a time, so the later cuts keep their alignment. With blocks of
        // 640 bytes this begins above 40960 bytes.
        if (state.Captured.size() > state.BlockBytes * kMostBlocksBehind) {
          state.Captured.erase(state.Captured.begin(),
                               state.Captured.begin() + static_cast<ptrdiff_t>(state.BlockBytes));
        }
      }
      pa_stream_drop(stream);
    }
    state.Arrived.notify_one();
  }
};

TWaveIn::TWaveIn() = default;

TWaveIn::~TWaveIn() {
  Close();
  if (FState && FState->Cutter.joinable()) FState->Cutter.join();
}

bool TWaveIn::Open(const std::string& device, const TWaveFormat& wave, size_t blockBytes,
                   TBlockHandler onBlock) {
  Close();
  if (FState && FState->Cutter.joinable()) FState->Cutter.join();
  // The cutter uses a bare pointer to the state, so the state may go only after the thread has
  // ended.
  FState.reset();
  const TPulseFormat format{wave.SamplesPerSec, wave.BitsPerSample, wave.Channels};
  // With blocks of 0 bytes Cut would never wait.
  if (blockBytes == 0 || !format.IsValid()) return false;
  auto connection = TPulseConnection::Get();
  if (!connection) return false;

  auto state = std::make_shared<TState>();
  state->Connection = connection;
  state->BlockBytes = blockBytes;
  state->OnBlock = std::move(onBlock);
  const bool opened =
      OpenPulseStream(*connection, format, "capture", state->Stream, [&](pa_stream* stream) {
        pa_stream_set_read_callback(stream, TState::Read, state.get());
        // All ones leaves a value to the server. A block shorter than 20 ms sets the fragment size
        // itself, so that it need not wait for a longer fragment.
        const pa_buffer_attr attributes = {
            .maxlength = static_cast<uint32_t>(-1),
            .tlength = static_cast<uint32_t>(-1),
            .prebuf = static_cast<uint32_t>(-1),
            .minreq = static_cast<uint32_t>(-1),
            .fragsize = static_cast<uint32_t>(std::min(blockBytes, format.BytesFor(kFragmentMs)))};
        return pa_stream_connect_record(stream, device.empty() ? nullptr : device.c_str(),
                                        &attributes, PA_STREAM_ADJUST_LATENCY) >= 0;
      });
  if (!opened) return false;
  {
    // Cut stops at this mutex until both thread fields are stored. Read may have captured
    // something by now, which is not missed, since Cut looks at the size before it waits.
    const TLockGuard guard(state->Mutex);
    state->Cutter = std::thread([raw = state.get()] { raw->Cut(); });
    state->CutterId = state->Cutter.get_id();
  }
  FState = std::move(state);
  return true;
}

void TWaveIn::Close() {
  if (!FState) return;
  TState& state = *FState;
  if (state.Stream) {
    // Let go before the join below: a handler that is just writing to a TWaveOut needs the same
    // loop lock to finish.
    const TPulseLock lock(*state.Connection);
    ReleasePulseStream(state.Stream);
  }
  bool onCutter = false;
  {
    const TLockGuard guard(state.Mutex);
    state.Closing = true;
    state.Captured.clear();
    onCutter = std::this_thread::get_id() == state.CutterId;
  }
  state.Arrived.notify_all();
  // On the cutter itself a join would wait for its own end.
  if (state.Cutter.joinable() && !onCutter) state.Cutter.join();
}

}  // namespace vidpack
