// What the library writes to its logs while one of these lives: every vidpack category is on, and
// the lines are kept here instead of going to the terminal.
#pragma once

#include <string>
#include <string_view>

namespace vidpack::test {

class TDebugLog {
 public:
  TDebugLog();
  ~TDebugLog();
  TDebugLog(const TDebugLog&) = delete;
  TDebugLog& operator=(const TDebugLog&) = delete;

  // Each line as "category: text\n". Any thread.
  std::string Text() const;
  // Runs the Qt loop until a line holds `part`.
  [[nodiscard]] bool WaitFor(std::string_view part) const;
};

}  // namespace vidpack::test
