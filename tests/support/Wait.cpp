/*
 * Runs the Qt loop in the calling thread; PumpPosted and PumpFor are both PumpUntil with a
 * condition of their own.
 */
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <memory>

namespace vidpack::test {

bool PumpUntil(const std::function<bool()>& condition, int limitMs) {
  const QDeadlineTimer deadline(limitMs, Qt::PreciseTimer);
  QTimer tick;  // the condition may come true without an event
  tick.start(2);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // processEvents leaves objects given to deleteLater alone, so they are deleted here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

bool PumpPosted() {
  // Shared, because after a timeout the queued call may still run and write to it.
  const auto reached = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
  return PumpUntil([&] { return *reached; });
}

void PumpFor(int milliseconds) {
  static_cast<void>(PumpUntil([] { return false; }, milliseconds));
}

}  // namespace vidpack::test
