#include <vidpack/foundation/MZVBaseThread.h>
#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/platform/Application.h>

#include <algorithm>

namespace vidpack {
namespace {

uintptr_t KeyOf(const void* object) { return reinterpret_cast<uintptr_t>(object); }

}  // namespace

// Takes one batch at a time to the main thread. Since it waits for each, batches never nest.
class TMessagingSystem::TCourier : public TZVBaseThread {
 public:
  explicit TCourier(TMessagingSystem& system) : FSystem(system) {}

 private:
  void Execute() override {
    while (Event.WaitFor() && !Terminated()) {
      Synchronize([this] {
        if (!Terminated()) FSystem.CallHandleMessage();
      });
    }
  }

  TMessagingSystem& FSystem;
};

TMessagingSystem::TMessagingSystem() = default;

TMessagingSystem::~TMessagingSystem() { Stop(); }

bool TMessagingSystem::RegisterMessageHandler(uintptr_t handle, int msg, TMessageHandler handler) {
  const auto shared = std::make_shared<const TMessageHandler>(std::move(handler));
  const TLockGuard lock(FMutex);
  FWindows[handle].try_emplace(msg, shared);
  FDead.erase(handle);
  return true;
}

bool TMessagingSystem::RegisterMessageHandler2(const void* object, int msg,
                                               TMessageHandler handler) {
  return RegisterMessageHandler(KeyOf(object), msg, std::move(handler));
}

bool TMessagingSystem::PostMessage(uintptr_t handle, int msg, uintptr_t wParam, intptr_t lParam,
                                   std::any payload) {
  Enqueue({handle, {msg, wParam, lParam, 0, std::move(payload)}});
  return true;
}

bool TMessagingSystem::PostMessage2(const void* object, int msg, uintptr_t wParam, intptr_t lParam,
                                    std::any payload) {
  return PostMessage(KeyOf(object), msg, wParam, lParam, std::move(payload));
}

void TMessagingSystem::PostCall(const void* object, std::function<void()> call) {
  Enqueue({KeyOf(object), {}, std::move(call)});
}

void TMessagingSystem::Enqueue(TMessagingObject message) {
  const TLockGuard lock(FMutex);
  // The handler is looked up at delivery, so an object may register after a message for it was
  // posted. A late message for a dead object must not wait for a new one at the same address.
  if (!FCourier || (!message.Call && FDead.contains(message.WindowHandle))) return;
  FMessages.push_back(std::move(message));
  if (FMessages.size() == 1) FCourier->Event.SetEvent();
}

void TMessagingSystem::UnRegister(uintptr_t handle) {
  // Payloads and handlers are destroyed after the lock is released, as they may post.
  std::vector<TMessagingObject> dropped;
  decltype(FWindows)::node_type handlers;
  const TLockGuard lock(FMutex);
  handlers = FWindows.extract(handle);
  if (handlers) RememberDead(handle);
  for (auto* queue : {&FBatch, &FMessages}) {
    const auto own = std::stable_partition(
        queue->begin(), queue->end(),
        [handle](const TMessagingObject& queued) { return queued.WindowHandle != handle; });
    std::move(own, queue->end(), std::back_inserter(dropped));
    queue->erase(own, queue->end());
  }
}

void TMessagingSystem::RememberDead(uintptr_t handle) {
  // Only the last ones matter: a late message comes from a worker that is just ending.
  constexpr size_t kRemembered = 4096;
  if (FDeadOrder.size() == kRemembered) {
    FDead.erase(FDeadOrder.front());
    FDeadOrder.pop_front();
  }
  FDead.insert(handle);
  FDeadOrder.push_back(handle);
}

void TMessagingSystem::UnRegister2(const void* object) { UnRegister(KeyOf(object)); }

void TMessagingSystem::HandleMessage(uintptr_t handle, TMessage message) {
  TUniqueLock lock(FMutex);
  const auto window = FWindows.find(handle);
  if (window == FWindows.end()) return;
  const auto entry = window->second.find(message.Msg);
  if (entry == window->second.end()) return;
  const std::shared_ptr<const TMessageHandler> handler = entry->second;
  lock.unlock();
  (*handler)(message);
}

void TMessagingSystem::CallHandleMessage() {
  TUniqueLock lock(FMutex);
  FBatch.swap(FMessages);
  while (!FBatch.empty()) {
    {
      TMessagingObject next = std::move(FBatch.front());
      FBatch.pop_front();
      lock.unlock();
      CallAndReport(
          [&] { next.Call ? next.Call() : HandleMessage(next.WindowHandle, std::move(next.Msg)); });
    }
    lock.lock();
  }
}

void TMessagingSystem::Start() {
  const TLockGuard lock(FMutex);
  if (FCourier) return;
  FCourier = std::make_unique<TCourier>(*this);
  StartThread(*FCourier);
}

void TMessagingSystem::Stop() {
  TUniqueLock lock(FMutex);
  auto courier = std::move(FCourier);
  const auto messages = std::exchange(FMessages, {});
  const auto windows = std::exchange(FWindows, {});
  FDead.clear();
  FDeadOrder.clear();
  lock.unlock();
  ZVMFreeThread(courier);
}

TMessagingSystem& ZVMessages() {
  static TMessagingSystem& system = *new TMessagingSystem;
  return system;
}

void ZVPostMessageDebug(const void* object, int64_t size, std::string text) {
  if (!object) return;
  ZVMessages().PostMessage2(object, WM_ZV_DEBUG, static_cast<uint32_t>(size), 0, std::move(text));
}

void ZVDebug(const void* object, int64_t totalSize, const TGUID& guid) {
  if (object) ZVPostMessageDebug(object, totalSize, GUIDToString(guid));
}

void ZVErrorConnectedEvent(const void* object, uint16_t errorCode) {
  if (object) ZVMessages().PostMessage2(object, WM_ZV_CONNECT_ERROR, errorCode);
}

}  // namespace vidpack
