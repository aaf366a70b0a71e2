// Gives a host a key for the messaging system and a timer that reports as a message, with no
// window of its own. The library itself does not use it.
#pragma once

#include <vidpack/foundation/MZVMessages.h>
#include <vidpack/platform/Component.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Timer.h>

namespace vidpack {

// What OnWndProc gets from the timer; WParam is MsgTimer.
inline constexpr int WM_TIMER = 0x0113;

// Main thread.
class VIDPACK_EXPORT TZVHandle : public TObject {
 public:
  explicit TZVHandle(TComponent* owner = nullptr);
  // Stopping the timer never throws; only starting it can.
  ~TZVHandle() override { DestroyHandle(); }  // NOLINT(bugprone-exception-escape)

  TComponent* Owner() const { return FOwner; }

  // Made on first use, and never given out twice. 0 without OnWndProc, and while the application
  // is terminating.
  uintptr_t GetHandle();
  void CreateHandle();
  // Also stops the timer and forgets the handlers of RegMsg.
  void DestroyHandle();

  // For messages posted to GetHandle() through ZVMessages().
  bool RegMsg(int msg, TMessageHandler handler);

  // A new value of either restarts a running timer.
  int MsgTimer() const { return FMsgTimer; }
  void SetMsgTimer(int value);
  int TimerInterval() const { return FTimerInterval; }
  void SetTimerInterval(int milliseconds);

  // Throws EOutOfResources when there is no handle or no Qt application.
  bool TimerEnabled() const { return FTimer.Enabled(); }
  void SetTimerEnabled(bool value);
  void UpdateTimer();

  TEvent<void(TMessage& message)> OnWndProc;

 private:
  TComponent* FOwner;
  uintptr_t FHandle = 0;
  int FMsgTimer = 0;
  int FTimerInterval = 0;
  TTimer FTimer;
};

}  // namespace vidpack
