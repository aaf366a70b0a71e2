// Real peers and judges (servers, ffmpeg, Python) run as child processes. One that is missing
// throws, and so fails its test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/Wait.h"

namespace vidpack::test {

// Debian's own interpreter: the one that sees the python3-* packages.
inline constexpr const char* kPython = "/usr/bin/python3";

// A program that is killed, with its children, when the object or the test goes.
class TProcess {
 public:
  explicit TProcess(const std::vector<std::string>& command);
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  int Id() const { return FId; }
  void Signal(int signal) const;
  // The next line of its standard output. Throws when none comes in time.
  std::string ReadLine(int limitMs = kPatienceMs);
  // The rest of its standard output.
  std::string ReadAll(int limitMs = 3 * kPatienceMs);
  // Waits for its end and gives its exit code; 128 + n for signal n.
  int Wait();

 private:
  bool ReadMore(int limitMs);

  std::string FName;
  int FId = -1;
  int FOutput = -1;
  int FExitCode = -1;
  std::string FUnread;
};

// The standard output of a command. Throws unless it exits with 0.
std::string RunCommand(const std::vector<std::string>& command);
std::string RunShell(const std::string& script);
std::string RunPython(const std::string& program, const std::vector<std::string>& arguments = {});
// Runs a script of the tree, such as "tests/support/digest_judge.py".
std::string RunPythonFile(std::string_view script, const std::vector<std::string>& arguments = {});

// Cuts this process off from the user's proxies, display, sound server and session bus.
void IsolateEnvironment();

}  // namespace vidpack::test
