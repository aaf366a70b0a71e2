// Searches that are cut short: by Abort, by a second search, by the camera's end, and by a camera
// that answers too slowly. Run them under the address sanitizer: a probe that Abort reaches after
// it was freed shows there, and seldom elsewhere.
#include <gtest/gtest.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>

#include <filesystem>
#include <random>
#include <thread>

#include "tests/camera/FakeCamera.h"
#include "tests/support/Files.h"
#include "tests/support/ProcessUse.h"
#include "tests/support/Wait.h"
#include "tests/support/WebServer.h"

namespace vidpack::test {
namespace {

// A camera that answers 404 to everything: every maker fails fast, and the model table's rows
// end one after the other.
struct TNoCamera {
  TNoCamera() { Aim(Camera); }
  void Aim(TZVCamera& camera) const {
    camera.SetCameraHost("127.0.0.1");
    camera.SetCameraPort(static_cast<uint16_t>(Server.Port()));
    camera.SetUserName("admin");
  }
  TWebServer Server;
  TZVCamera Camera;
};

// Abort lands while the model table's probes end and are freed, again and again.
TEST(CameraCutShort, AbortNeverReachesAFreedTemplateProbe) {
  TNoCamera none;
  for (int round = 0; round < 40; ++round) {
    TIsCamDevicesThread devices(none.Camera, {}, zvvfMJPEG);
    std::atomic<bool> ended = false;
    std::thread hammer([&] {
      while (!ended) devices.Abort();
    });
    StartThread(devices);
    devices.WaitFinish(false);
    ended = true;
    hammer.join();
    EXPECT_FALSE(devices.Result());
  }
  // And the same while the rows still run, before any Abort.
  std::mt19937 random(20);
  for (int round = 0; round < 40; ++round) {
    TIsCamDevicesThread devices(none.Camera, {}, zvvfMJPEG);
    StartThread(devices);
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
    std::atomic<bool> ended = false;
    std::thread hammer([&] {
      while (!ended) devices.Abort();
    });
    devices.WaitFinish(false);
    ended = true;
    hammer.join();
  }
}

TEST(CameraCutShort, SearchThenAbortOrDestroyRepeatedly) {
  TNoCamera none;
  none.Camera.SetCommandMode(zvsmNoWait);
  int completed = 0;
  none.Camera.OnSearchComplete = [&](TObject*, int status) {
    EXPECT_EQ(status, 1);
    ++completed;
  };
  std::mt19937 random(7);
  for (int round = 1; round <= 25; ++round) {
    EXPECT_FALSE(none.Camera.SearchCamera());
    PumpFor(static_cast<int>(random() % 300));  // a moment of the search to cut it at
    none.Camera.Abort();
    ASSERT_TRUE(PumpUntil([&] { return completed == round; })) << round;
  }
  for (int round = 0; round < 25; ++round) {
    auto camera = std::make_unique<TZVCamera>();
    none.Aim(*camera);
    camera->SetCommandMode(zvsmNoWait);
    camera->SearchCamera();
    PumpFor(static_cast<int>(random() % 300));  // a moment of the search to end it at
    camera.reset();
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int64_t kMostGrowth = int64_t{320} << 20;  // the sanitizers keep freed blocks a while
#else
constexpr int64_t kMostGrowth = int64_t{48} << 20;
#endif

// A backup that never ends is cut off at 16 MiB, costs no more memory than a block, and leaves
// no half file behind.
TEST(CameraCutShort, AnEndlessBackupFailsAndIsNotKept) {
  TFakeCamera fake;
  TTempDir folder;
  for (const auto& [version, script] :
       {std::pair{zvpvVer1, "backup_params"}, std::pair{zvpvVer1_2, "cmd:exportConfig"}}) {
    SCOPED_TRACE(script);
    TZVCamera camera;
    fake.Aim(camera);
    camera.DoSetProtocolVersion(version);
    const std::string file = folder.File("backup.bin");
    EXPECT_TRUE(camera.Parameters().Backup(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    fake.Set(script, -2);
    const int64_t before = PeakResidentBytes();
    EXPECT_FALSE(camera.Parameters().Backup(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(camera.CallIPCameraMethod(zvcm_dmBackup));
    EXPECT_LT(PeakResidentBytes() - before, kMostGrowth);
  }
}

// A camera that answers a read a byte a second holds neither Abort nor the destructor.
TEST(CameraCutShort, SlowReadsEndOnAbortAndDestruction) {
  struct TRow {
    TZVCameraType Maker;
    const char* Script;
    bool (TZVCamera::*Prepare)();
  };
  const TRow rows[] = {{zvctFoscam, "get_camera_params", &TZVCamera::PrepareFoscam},
                       {zvctPanasonic, "Get", &TZVCamera::PreparePanasonic},
                       {zvctDLink, "isystem", &TZVCamera::PrepareDLink},
                       {zvctAxis, "axis-cgi/param", &TZVCamera::PrepareAxis}};
  TFakeCamera fake;
  const auto asked = [&](const std::string& script) {
    const TStrings requests = fake.Requests();
    return std::ranges::any_of(requests,
                               [&](const std::string& r) { return r.starts_with(script); });
  };
  constexpr auto kPatience = std::chrono::seconds(15);  // the answer takes 300 s
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Script);
    fake.Set(row.Script, 0, 0, std::string(300, 'x'), 1000);
    for (const bool destroy : {false, true}) {
      auto camera = std::make_unique<TZVCamera>();
      fake.Aim(*camera);
      camera->DoSetIPCameraTypes({row.Maker});
      camera->SetCommandMode(zvsmNoWait);
      std::vector<int> prepared;
      camera->OnPrepared = [&](TObject*, int status) { prepared.push_back(status); };
      EXPECT_FALSE(((*camera).*row.Prepare)());
      ASSERT_TRUE(PumpUntil([&] { return asked(row.Script); }));
      const auto start = std::chrono::steady_clock::now();
      if (destroy) {
        camera.reset();
      } else {
        camera->Abort();
        ASSERT_TRUE(PumpUntil([&] { return !prepared.empty(); }));
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience) << destroy;
    }
    fake.Set(row.Script, 0);
  }
}

}  // namespace
}  // namespace vidpack::test
