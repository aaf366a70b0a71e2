// The camera control makers, through the installed headers, against a fake camera that logs what
// it is asked.
#include <gtest/gtest.h>
#include <vidpack/vidpack.h>

#include "tests/camera/FakeCamera.h"
#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

// Each test points cameras at a local fake through Aim and checks both directions: the fake's
// request log shows what a call sent, while OnMoved, the getters and Users() show what came back.
// Results arrive after the call has returned, so the tests poll for them with PumpUntil. The first
// test compares makers by the start of the request each one sends for the same move; the second
// follows one setting and the account list.
TEST(Control, EachMakerSendsItsOwnMove) {
  const struct {
    TZVCameraType Type;
    TZVProtocolVersion Version;
    const char* Request;
  } rows[] = {{zvctFoscam, zvpvVer1, "decoder_control.cgi?command=4"},
              {zvctFoscam, zvpvVer1_2, "cgi-bin/CGIProxy.fcgi?cmd=ptzMoveLeft"},
              {zvctPanasonic, zvpvVer1, "nphControlCamera"},
              {zvctAxis, zvpvVer1, "axis-cgi/com/ptz.cgi"}};
  const TFakeCamera fake;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Request);
    TZVCamera camera;
    fake.Aim(camera);
    camera.DoSetIPCameraTypes({row.Type});
    camera.DoSetProtocolVersion(row.Version);
    // One fake serves all the rows and its log keeps growing, so only requests from this index on
    // count for the row. An index stays usable although each poll takes a new snapshot of the log.
    const size_t before = fake.Requests().size();
    EXPECT_EQ(camera.MoveLeft(), row.Type != zvctAxis);  // the fake knows no Axis scripts
    EXPECT_TRUE(PumpUntil([&] {
      const TStrings requests = fake.Requests();
      return std::any_of(
          requests.begin() + static_cast<ptrdiff_t>(before), requests.end(),
          [&](const std::string& request) { return request.starts_with(row.Request); });
    })) << (fake.Requests().empty() ? "" : fake.Requests().back());
    camera.MoveLeftStop();
    EXPECT_TRUE(PumpUntil([&] { return !camera.AreCommandsLocked(); }));
  }
}

TEST(Control, PictureSettingsAndAccountsAreReadBackFromTheCamera) {
  const TFakeCamera fake;
  TZVCamera camera;
  fake.Aim(camera);
  camera.SetCommandMode(zvsmWait);
  std::vector<int> set;
  camera.OnMoved = [&](TObject*, int status) { set.push_back(status); };
  camera.SetBrightness(50);
  // An assertion that ends the test, because front() on an empty vector is undefined.
  ASSERT_TRUE(PumpUntil([&] { return !set.empty(); }));
  EXPECT_EQ(set.front(), kStatusSuccess);
  EXPECT_EQ(camera.GetBrightness(), 50);
  const TStrings requests = fake.Requests();
  EXPECT_TRUE(std::ranges::any_of(requests, [](const std::string& request) {
    return request.starts_with("camera_control.cgi") &&
           request.find("value=50") != std::string::npos;
  })) << requests.back();

  ASSERT_TRUE(camera.RefreshUsers());
  EXPECT_EQ(camera.Users()[0].UserName(), "admin");
  EXPECT_EQ(camera.Users()[0].Access(), uaAdmin);
}

}  // namespace
}  // namespace vidpack::test
