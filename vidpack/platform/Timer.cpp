/*
 * Repeats a callback through a QBasicTimer that belongs to a small QObject, whose timerEvent calls
 * the owner's OnTimer. Changes to the state are stored first and then go through Update, which
 * stops the Qt timer and starts it again only when it is enabled, the interval is positive and an
 * application object exists.
 */
#include <vidpack/platform/Application.h>
#include <vidpack/platform/MainThread.h>
#include <vidpack/platform/Timer.h>

#include <QBasicTimer>
#include <QCoreApplication>

namespace vidpack {

class TTimer::TTicker : public QObject {
 public:
  explicit TTicker(TTimer& owner) : FOwner(owner) {}

  QBasicTimer Timer;

 private:
  void timerEvent(QTimerEvent*) override {
    CallAndReport([&owner = FOwner] { owner.OnTimer(&owner); });
  }

  TTimer& FOwner;
};

TTimer::TTimer(int intervalMs, TNotifyEvent onTimer)
    : OnTimer(onTimer), FTicker(std::make_unique<TTicker>(*this)), FInterval(intervalMs) {}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool value) {
  AssertMainThread();
  // The exchange yields the old value, so setting the same one again leaves the running interval
  // alone.
  if (std::exchange(FEnabled, value) != value) Update();
}

void TTimer::SetInterval(int milliseconds) {
  AssertMainThread();
  if (std::exchange(FInterval, milliseconds) != milliseconds) Update();
}

void TTimer::Restart() {
  AssertMainThread();
  FEnabled = true;
  Update();
}

bool TTimer::IsRunning() const { return FTicker->Timer.isActive(); }

void TTimer::Update() {
  FTicker->Timer.stop();
  if (FEnabled && FInterval > 0 && QCoreApplication::instance()) {
    FTicker->Timer.start(FInterval, Qt::PreciseTimer, FTicker.get());
  }
}

}  // namespace vidpack
