// Workers raise events while the host assigns handlers, so a plain std::function will not do.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/Guarded.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace vidpack {

class TObject;

template <class TSignature>
class TEvent;

// Holds one handler. It may be replaced at any time, from any thread and from inside the handler;
// a call that has begun finishes with the handler it began with.
template <class TResult, class... TArguments>
class VIDPACK_EXPORT TEvent<TResult(TArguments...)> {
 public:
  TEvent() = default;
  TEvent(std::nullptr_t) {}
  template <class TCallable>
  requires(!std::is_same_v<TCallable, TEvent> &&
           std::is_invocable_r_v<TResult, TCallable&, TArguments...>) TEvent(TCallable handler) {
    if (TFunction function(std::move(handler)); function) {
      FHandler.Set(std::make_shared<const TFunction>(std::move(function)));
    }
  }

  explicit operator bool() const { return FHandler.Get() != nullptr; }

  // Without a handler it does nothing and gives TResult().
  TResult operator()(TArguments... arguments) const {
    const auto handler = FHandler.Get();
    if (!handler) return TResult();
    return (*handler)(std::forward<TArguments>(arguments)...);
  }

 private:
  using TFunction = std::function<TResult(TArguments...)>;

  TGuarded<std::shared_ptr<const TFunction>> FHandler;
};

using TNotifyEvent = TEvent<void(TObject* sender)>;

}  // namespace vidpack
