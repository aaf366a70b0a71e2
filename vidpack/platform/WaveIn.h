// Captures PCM from a microphone in blocks of one fixed size.
#pragma once

#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/WaveFormat.h>

#include <functional>
#include <memory>
#include <string>

namespace vidpack {

class VIDPACK_EXPORT TWaveIn {
 public:
  // On the capture's own thread, with exactly the bytes asked for; good only during the call.
  using TBlockHandler = std::function<void(TByteView block)>;

  TWaveIn();
  ~TWaveIn();
  TWaveIn(const TWaveIn&) = delete;
  TWaveIn& operator=(const TWaveIn&) = delete;

  // An empty device is the default one. False, with nothing open, when there is no server or it
  // refuses.
  bool Open(const std::string& device, const TWaveFormat& format, size_t blockBytes,
            TBlockHandler onBlock);
  // Drops the partial block, and returns once no call of the handler runs. From inside the
  // handler it only stops the capture; the destructor or the next Open waits for the thread.
  void Close();

 private:
  struct TState;
  std::shared_ptr<TState> FState;
};

}  // namespace vidpack
