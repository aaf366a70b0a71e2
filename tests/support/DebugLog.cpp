#include "tests/support/DebugLog.h"

#include <QLoggingCategory>
#include <QString>
#include <mutex>

#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

std::mutex gMutex;
std::string gText;
QtMessageHandler gPrevious = nullptr;

void Keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const std::string category = context.category ? context.category : "";
  if (!category.starts_with("vidpack.")) return gPrevious(type, context, message);
  const std::lock_guard lock(gMutex);
  gText += category + ": " + message.toStdString() + "\n";
}

}  // namespace

TDebugLog::TDebugLog() {
  {
    const std::lock_guard lock(gMutex);
    gText.clear();
  }
  gPrevious = qInstallMessageHandler(Keep);
  QLoggingCategory::setFilterRules("vidpack.*.debug=true");
}

TDebugLog::~TDebugLog() {
  QLoggingCategory::setFilterRules("");
  qInstallMessageHandler(gPrevious);
}

std::string TDebugLog::Text() const {
  const std::lock_guard lock(gMutex);
  return gText;
}

bool TDebugLog::WaitFor(std::string_view part) const {
  return PumpUntil([&] { return Text().find(part) != std::string::npos; });
}

}  // namespace vidpack::test
