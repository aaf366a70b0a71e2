#pragma once

#include <vidpack/platform/Event.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Object.h>

#include <memory>

namespace vidpack {

// A repeating timer on the Qt loop. Main thread only. It starts disabled, and its handler may
// destroy it.
class VIDPACK_EXPORT TTimer : public TObject {
 public:
  explicit TTimer(int intervalMs = 1000, TNotifyEvent onTimer = nullptr);
  ~TTimer() override;

  // Enabling a running timer does not restart it.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);

  // A new interval restarts a running timer. With 0 it never fires.
  int Interval() const { return FInterval; }
  void SetInterval(int milliseconds);

  // Enables it, with a whole interval to go.
  void Restart();

  // False when it is enabled but cannot tick: no interval, or no Qt application.
  bool IsRunning() const;

  TNotifyEvent OnTimer;

 private:
  class TTicker;

  void Update();

  std::unique_ptr<TTicker> FTicker;
  int FInterval;
  bool FEnabled = false;
};

}  // namespace vidpack
