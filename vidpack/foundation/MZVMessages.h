// Workers tell their components of changes by posting a message, which never blocks. The handlers
// run on the main thread, in the order of posting.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Guid.h>
#include <vidpack/platform/ThreadSafety.h>

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vidpack {

// Ids run from 1024 to 1038, and each receiving component gives them its own meaning: a message
// goes to one object, so two components may use one id. Within a component no two meanings share
// an id. These are all of them; inside the library any other call to the main thread is a
// PostCall.
//
//   component        id    name                            where it is defined
//   camera view      1025  WM_ZV_REPAINT_FRAME             display/MZVCamView.h
//   microphone view  1024  WM_ZV_PAINT                     display/MZVMicrophoneViewer.cpp
//   traffic meter    1024  WM_ZV_DATA_CAM                  display/MZVTrafficMeter.h
//                    1025  WM_ZV_DATA_SEND
//                    1026  WM_ZV_DATA_RECV
//   receiver         1025  WM_ZV_CONNECTED                 streaming/internal/MZVReceiverThread.h
//   and sender       1026  WM_ZV_DISCONNECT
//                    1027  WM_ZV_CONNECT_ERROR             here
//                    1028  WM_ZV_CONNECTING
//                    1029  WM_ZV_OPEN_CHANNEL_CONNECTION   (receiver only)
//                    1030  WM_ZV_CLOSE_CHANNEL_CONNECTION  (receiver only)
//                    1034  WM_ZV_DEBUG                     here
inline constexpr int WM_ZV_CONNECT_ERROR = 1027;
inline constexpr int WM_ZV_DEBUG = 1034;

struct VIDPACK_EXPORT TMessage {
  int Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
  std::any Payload;  // goes with the message, whether that is delivered or not
};

using TMessageHandler = std::function<void(TMessage& message)>;

// Any thread may call anything here, also while it holds a lock of its own. The "2" forms take an
// object's address as the key; pass the same pointer type each time.
class VIDPACK_EXPORT TMessagingSystem {
 public:
  TMessagingSystem();
  ~TMessagingSystem();

  // The first handler for a key and id stays in force. What it throws goes to
  // Application().OnException.
  bool RegisterMessageHandler(uintptr_t handle, int msg, TMessageHandler handler);
  bool RegisterMessageHandler2(const void* object, int msg, TMessageHandler handler);

  // The handler is looked up when the message is delivered; a message without one then is
  // dropped. One for an object that has unregistered is dropped at once.
  bool PostMessage(uintptr_t handle, int msg, uintptr_t wParam = 0, intptr_t lParam = 0,
                   std::any payload = {});
  bool PostMessage2(const void* object, int msg, uintptr_t wParam = 0, intptr_t lParam = 0,
                    std::any payload = {});
  // A message that brings its own handler.
  void PostCall(const void* object, std::function<void()> call);

  // Forgets the key's handlers and drops its messages. Call it in the destructor, once no worker
  // can post any more.
  void UnRegister(uintptr_t handle);
  void UnRegister2(const void* object);

  // Runs the handler at once, on the calling thread.
  void HandleMessage(uintptr_t handle, TMessage message);

  // For Initialize and Finalize.
  void Start();
  void Stop();

 private:
  class TCourier;
  struct TMessagingObject {
    uintptr_t WindowHandle;
    TMessage Msg;
    std::function<void()> Call;
  };
  using TZVDict = std::unordered_map<int, std::shared_ptr<const TMessageHandler>>;

  void Enqueue(TMessagingObject message) VIDPACK_EXCLUDES(FMutex);
  void RememberDead(uintptr_t handle) VIDPACK_REQUIRES(FMutex);
  void CallHandleMessage() VIDPACK_EXCLUDES(FMutex);

  TMutex FMutex;
  std::unordered_map<uintptr_t, TZVDict> FWindows VIDPACK_GUARDED_BY(FMutex);
  // Keys that unregistered and have not registered again, the oldest first.
  std::unordered_set<uintptr_t> FDead VIDPACK_GUARDED_BY(FMutex);
  std::deque<uintptr_t> FDeadOrder VIDPACK_GUARDED_BY(FMutex);
  std::deque<TMessagingObject> FMessages VIDPACK_GUARDED_BY(FMutex);
  // What the main thread is working through.
  std::deque<TMessagingObject> FBatch VIDPACK_GUARDED_BY(FMutex);
  std::unique_ptr<TCourier> FCourier VIDPACK_GUARDED_BY(FMutex);
};

VIDPACK_EXPORT TMessagingSystem& ZVMessages();

// These do nothing for a null object.

// WM_ZV_DEBUG: WParam is the low 32 bits of the size, and the payload the text as a std::string.
VIDPACK_EXPORT void ZVPostMessageDebug(const void* object, int64_t size, std::string text);
VIDPACK_EXPORT void ZVDebug(const void* object, int64_t totalSize, const TGUID& guid);
// WM_ZV_CONNECT_ERROR with the code in WParam.
VIDPACK_EXPORT void ZVErrorConnectedEvent(const void* object, uint16_t errorCode);

}  // namespace vidpack
