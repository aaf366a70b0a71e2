/*
 * Keeps one Qt logging category for each area, made at its first use and kept until the program
 * ends.
 */
#include <vidpack/platform/DebugText.h>
#include <vidpack/platform/ThreadSafety.h>

#include <QLoggingCategory>
#include <QString>
#include <map>
#include <memory>
#include <string>

namespace vidpack {
namespace {

// A category keeps a pointer to its name: the map's key, which stays where it is.
QLoggingCategory& Category(std::string_view area) {
  static TMutex mutex;
  static std::map<std::string, std::unique_ptr<QLoggingCategory>> categories;
  // The lock covers the lookup alone: entries are never erased, so the returned reference stays
  // valid after it.
  const TLockGuard lock(mutex);
  const auto [found, isNew] = categories.try_emplace("vidpack." + std::string(area));
  // The QtInfoMsg threshold is what leaves debug lines off by default. A second call for "ffmpeg"
  // finds "vidpack.ffmpeg" and skips this.
  if (isNew) found->second = std::make_unique<QLoggingCategory>(found->first.c_str(), QtInfoMsg);
  return *found->second;
}

}  // namespace

bool IsDebugTextOn(std::string_view area) { return Category(area).isDebugEnabled(); }

void DebugText(std::string_view area, std::string_view line) {
  const QLoggingCategory& category = Category(area);
  if (!category.isDebugEnabled()) return;
  qCDebug(category).noquote() << QString::fromUtf8(line.data(),
                                                   static_cast<qsizetype>(line.size()));
}

}  // namespace vidpack
