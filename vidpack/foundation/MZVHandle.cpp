#include <vidpack/foundation/MZVHandle.h>
#include <vidpack/foundation/Mzvstr.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/MainThread.h>

#include <algorithm>

namespace vidpack {

TZVHandle::TZVHandle(TComponent* owner) : FOwner(owner) {
  FTimer.OnTimer = [this](TObject*) {
    TMessage message = {WM_TIMER, static_cast<uintptr_t>(FMsgTimer)};
    OnWndProc(message);
  };
}

uintptr_t TZVHandle::GetHandle() {
  if (Application().Terminated()) return 0;
  CreateHandle();
  return FHandle;
}

void TZVHandle::CreateHandle() {
  AssertMainThread();
  // Odd numbers, so that a handle never equals the address of an object.
  static uintptr_t last = 1;
  if (FHandle == 0 && OnWndProc) FHandle = last += 2;
}

void TZVHandle::DestroyHandle() {
  SetTimerEnabled(false);
  if (FHandle != 0) ZVMessages().UnRegister(std::exchange(FHandle, 0));
}

bool TZVHandle::RegMsg(int msg, TMessageHandler handler) {
  return GetHandle() != 0 && ZVMessages().RegisterMessageHandler(FHandle, msg, std::move(handler));
}

void TZVHandle::SetMsgTimer(int value) {
  if (std::exchange(FMsgTimer, value) != value && TimerEnabled()) UpdateTimer();
}

void TZVHandle::SetTimerInterval(int milliseconds) {
  if (std::exchange(FTimerInterval, milliseconds) != milliseconds && TimerEnabled()) UpdateTimer();
}

void TZVHandle::SetTimerEnabled(bool value) {
  if (value == TimerEnabled()) return;
  FTimer.SetInterval(std::max(FTimerInterval, 1));
  FTimer.SetEnabled(value && GetHandle() != 0);
  if (!value || FTimer.IsRunning()) return;
  FTimer.SetEnabled(false);
  throw EOutOfResources(mzvmsgErrorCreatingTimer);
}

void TZVHandle::UpdateTimer() {
  SetTimerEnabled(false);
  SetTimerEnabled(true);
}

}  // namespace vidpack
