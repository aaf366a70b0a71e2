// Plays PCM that is handed over in buffers, and tells when each buffer has gone to the server.
#pragma once

#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/WaveFormat.h>

#include <functional>
#include <memory>
#include <string>

namespace vidpack {

class VIDPACK_EXPORT TWaveOut {
 public:
  // Once for each buffer, in the order written, on the player's own thread.
  using TDoneHandler = std::function<void()>;

  TWaveOut();
  ~TWaveOut();
  TWaveOut(const TWaveOut&) = delete;
  TWaveOut& operator=(const TWaveOut&) = delete;

  // An empty device is the default one. False when there is no server or it refuses.
  bool Open(const std::string& device, const TWaveFormat& format, TDoneHandler onDone);
  // Returns once no done notice is on its way.
  void Close();
  bool IsOpen() const;

  // Any thread. The bytes are copied. False when nothing is open.
  bool Write(TByteView buffer);
  void Pause();
  // Frames played since Open: never falling, never beyond what was written; -1 when closed.
  int64_t Position() const;

 private:
  struct TState;
  std::shared_ptr<TState> FState;
};

}  // namespace vidpack
