#include <gtest/gtest.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVCameraCommands.h>
#include <vidpack/camera/internal/MZVCameraRequestStops.h>
#include <vidpack/platform/MainThread.h>

#include <mutex>
#include <vector>

namespace vidpack::test {
namespace {

// Answers each request from a script instead of the network, and remembers what was asked.
class TScriptedHost final : public ICameraWorkerHost {
 public:
  TZVCamera& Camera() const override { return FCamera; }
  TInetHandle OpenSession(TZVTimeOut, const TInterrupt*) const override { return {}; }
  void PostDataRead(int64_t, const std::string&) const override {}
  std::string NextVideoImage() const override { return {}; }
  bool HasFrameConsumers() const override { return false; }
  void CountFrame() const override {}
  bool IsFFmpegUsable() const override { return false; }
  bool RequestSucceeds(const std::string& url, const TInterrupt*, uint16_t) const override {
    const std::scoped_lock lock(FMutex);
    FAsked.push_back(url);
    return url.find("fails") == std::string::npos;
  }

  std::vector<std::string> Asked() const {
    const std::scoped_lock lock(FMutex);
    return FAsked;
  }

 private:
  mutable TZVCamera FCamera;
  mutable std::mutex FMutex;
  mutable std::vector<std::string> FAsked;
};

// A command holds the lock while it runs, and its end gives the lock back before AfterCommand
// runs, so that a stop that waited for the lock can go out there. A second request goes only after
// the first succeeded.
TEST(CommandsPart, TheLockIsHeldUntilTheEndAndGivenBackBeforeAfterCommand) {
  struct TRow {
    const char* First;
    const char* Second;
    bool Result;
    std::vector<std::string> Asked;
  };
  const TRow rows[] = {
      {"http://cam/one", "", true, {"http://cam/one"}},
      {"http://cam/one", "http://cam/two", true, {"http://cam/one", "http://cam/two"}},
      {"http://cam/fails", "http://cam/two", false, {"http://cam/fails"}},
  };
  for (const TZVSendMode mode : {zvsmWait, zvsmNoWait}) {
    for (const TRow& row : rows) {
      TScriptedHost host;
      TCameraCommands commands(host);
      commands.SetMode(mode);
      int after = 0;
      commands.AfterCommand = [&] {
        EXPECT_FALSE(commands.IsLocked()) << row.First;
        ++after;
      };
      const bool started = commands.Execute(row.First, row.Second, zvcmdNone, nullptr, false);
      EXPECT_EQ(started, mode == zvsmNoWait || row.Result) << row.First;
      if (mode == zvsmNoWait) {
        EXPECT_TRUE(commands.IsLocked()) << "until its end";
      }
      commands.WaitAll();
      EXPECT_EQ(after, 1) << row.First;
      EXPECT_FALSE(commands.IsLocked());
      EXPECT_EQ(commands.Result(), row.Result) << row.First;
      EXPECT_EQ(host.Asked(), row.Asked);
    }
  }
}

// While commands are locked none starts (unless it ignores the lock) and the mode stays; a source
// other than an IP camera takes no command at all.
TEST(CommandsPart, ALockedOrOtherSourceRefusesCommands) {
  TScriptedHost host;
  TCameraCommands commands(host);
  commands.Lock();
  EXPECT_FALSE(commands.CanCommand());
  EXPECT_FALSE(commands.Execute("http://cam/one", "", zvcmdNone, nullptr, false));
  commands.SetMode(zvsmNoWait);
  EXPECT_EQ(commands.Mode(), zvsmWait) << "the mode stays while locked";
  EXPECT_TRUE(commands.Execute("http://cam/one", "", zvcmdNone, nullptr, true));
  EXPECT_TRUE(commands.IsLocked()) << "the caller's lock stays";
  commands.Unlock();
  EXPECT_FALSE(commands.IsLocked());
  EXPECT_EQ(host.Asked().size(), 1U);

  host.Camera().SetDeviceType(zvdtHTTP);
  EXPECT_FALSE(commands.CanCommand(true));
  EXPECT_FALSE(commands.Execute("http://cam/one", "", zvcmdNone, nullptr, true));
  EXPECT_EQ(host.Asked().size(), 1U);
}

// A handler of its own replaces the usual end, and AfterCommand runs only where that end calls it.
TEST(CommandsPart, AHandlerOfItsOwnReplacesTheUsualEnd) {
  TScriptedHost host;
  TCameraCommands commands(host);
  int after = 0;
  commands.AfterCommand = [&] { ++after; };
  bool ended = false;
  EXPECT_TRUE(commands.Execute(
      "http://cam/one", "", zvcmdMoveLeft,
      [&](TZVCamCommandThread& thread) {
        EXPECT_EQ(thread.Command(), zvcmdMoveLeft);
        EXPECT_TRUE(commands.IsLocked()) << "its handler ends it";
        commands.Ended(thread);
        ended = true;
      },
      false));
  EXPECT_TRUE(ended);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(commands.IsLocked());
  EXPECT_TRUE(commands.Result());
}

// A stop reaches every request in flight, and one that begins while the camera aborts is stopped
// as it begins; a request that has ended is no longer listed.
TEST(RequestStops, StopAllReachesTheLiveRequestsAndTheLateOnes) {
  TRequestStops stops;
  std::atomic<bool> aborting = false;
  auto first = std::make_unique<TRequestStops::TScope>(stops, aborting);
  { const TRequestStops::TScope ended(stops, aborting); }
  TRequestStops::TScope second(stops, aborting);
  EXPECT_FALSE(first->Stop.IsSet() || second.Stop.IsSet());
  first.reset();
  stops.StopAll();
  EXPECT_TRUE(second.Stop.IsSet());

  aborting = true;
  const TRequestStops::TScope late(stops, aborting);
  EXPECT_TRUE(late.Stop.IsSet());
}

}  // namespace
}  // namespace vidpack::test
