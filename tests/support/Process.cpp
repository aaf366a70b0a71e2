/*
 * Spawns a child in a process group of its own, with its standard output on a pipe, and reads that
 * pipe with a time limit. Text that has arrived but was not asked for waits in FUnread. The exit
 * code, once known, also marks the child as reaped, after which its id must not be signalled. The
 * Run functions build on this to run a command to its end.
 */
#include "tests/support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "tests/support/Files.h"

namespace vidpack::test {

TProcess::TProcess(const std::vector<std::string>& command) : FName(command.at(0)) {
  // setpriv makes the peer die with us, even when a test crashes or is killed.
  std::vector<std::string> words = {"setpriv", "--pdeathsig", "KILL"};
  words.insert(words.end(), command.begin(), command.end());
  std::vector<char*> arguments;
  // These pointers lead into `words`, which must stay unchanged until the spawn.
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);

  int ends[2];
  // O_CLOEXEC keeps the pipe out of other children; one that held the write end would delay the
  // end of output. The copy made by dup2 stays open in this child.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("Cannot make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child leads a new group whose id is its own, which lets Signal reach its children through
  // -FId.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  const int error =
      posix_spawnp(&FId, arguments[0], &actions, &attributes, arguments.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // While we hold a write end, the read end would not see the output end.
  close(ends[1]);
  FOutput = ends[0];
  // Only a failure to start setpriv shows here; a program that setpriv cannot run shows as output
  // that ends early or a nonzero exit code.
  if (error != 0) throw std::runtime_error("Cannot start " + FName);
}

TProcess::~TProcess() {
  Signal(SIGKILL);
  Wait();
  close(FOutput);
}

void TProcess::Signal(int signal) const {
  if (FExitCode < 0) kill(-FId, signal);
}

bool TProcess::ReadMore(int limitMs) {
  pollfd wait = {FOutput, POLLIN, 0};
  // The limit holds for each wait, not for a whole line or output: a child that keeps writing
  // renews it.
  if (TEMP_FAILURE_RETRY(poll(&wait, 1, limitMs)) <= 0) {
    throw std::runtime_error(FName + " does not answer");
  }
  char block[65536];
  const ssize_t count = TEMP_FAILURE_RETRY(read(FOutput, block, sizeof block));
  if (count > 0) FUnread.append(block, count);
  return count > 0;
}

std::string TProcess::ReadLine(int limitMs) {
  while (FUnread.find('\n') == std::string::npos) {
    if (!ReadMore(limitMs)) throw std::runtime_error(FName + " ended early");
  }
  std::string line = FUnread.substr(0, FUnread.find('\n'));
  // The extra 1 drops the newline: "ok\nnext" gives "ok" and leaves "next".
  FUnread.erase(0, line.size() + 1);
  return line;
}

std::string TProcess::ReadAll(int limitMs) {
  while (ReadMore(limitMs)) {
  }
  return std::exchange(FUnread, {});
}

int TProcess::Wait() {
  if (FExitCode >= 0) return FExitCode;
  int status = 0;
  TEMP_FAILURE_RETRY(waitpid(FId, &status, 0));
  // A child ended by SIGKILL, signal 9, gives 137.
  FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return FExitCode;
}

std::string RunCommand(const std::vector<std::string>& command) {
  TProcess process(command);
  // Read before waiting: a child that fills the pipe would block and not exit.
  std::string output = process.ReadAll();
  if (const int code = process.Wait(); code != 0) {
    throw std::runtime_error(command[0] + " exited with " + std::to_string(code) + ": " + output);
  }
  return output;
}

std::string RunShell(const std::string& script) {
  return RunCommand({"bash", "-o", "pipefail", "-c", script});
}

std::string RunPython(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {kPython, "-c", program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command);
}

std::string RunPythonFile(std::string_view script, const std::vector<std::string>& arguments) {
  // -B stops Python from writing its bytecode cache into the source tree.
  std::vector<std::string> command = {kPython, "-B", SourceFile(script)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command);
}

void IsolateEnvironment() {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                           "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "DISPLAY", "WAYLAND_DISPLAY"}) {
    unsetenv(name);
  }
  // Set to a dead address rather than unset, as clients without one would look for the user's own
  // server.
  setenv("PULSE_SERVER", "unix:/nonexistent", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace vidpack::test
