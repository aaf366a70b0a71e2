#include <gtest/gtest.h>
#include <vidpack/camera/MZVCamera.h>

#include "tests/camera/FakeCamera.h"
#include "tests/support/MjpegCamera.h"
#include "tests/support/Network.h"
#include "tests/support/Wait.h"
#include "tests/support/WebServer.h"

namespace vidpack::test {
namespace {

struct TSearchingCamera {
  TSearchingCamera(const std::string& host, int port, TZVSendMode mode = zvsmWait) {
    Camera.SetCameraHost(host);
    Camera.SetCameraPort(static_cast<uint16_t>(port));
    Camera.SetUserName("admin");
    Camera.SetCommandMode(mode);
    Camera.OnSearchComplete = [this](TObject*, int status) { Completed.push_back(status); };
  }
  std::vector<int> Completed;
  TZVCamera Camera;
};

TEST(CameraSearch, FindsEachFoscamGenerationAndPreparesIt) {
  TFakeCamera fake;
  TSearchingCamera first("127.0.0.1", fake.Port());
  ASSERT_TRUE(first.Camera.SearchCamera());
  EXPECT_EQ(first.Completed, std::vector<int>{0});
  EXPECT_EQ(first.Camera.IPCameraTypes(), TZVCameraTypes{zvctFoscam});
  EXPECT_EQ(first.Camera.ProtocolVersion(), zvpvVer1);
  EXPECT_EQ(first.Camera.UserAccess(), uaAdmin);
  EXPECT_EQ(first.Camera.Parameters().Alias(), "door") << "the model was read";
  EXPECT_EQ(first.Camera.Parameters().FtpService().Password(), "a;b");
  EXPECT_EQ(first.Camera.Users().UserNames(), TStrings{"admin"});

  // Without the first generation's status page, the start page tells the second.
  fake.Set("get_status", 404);
  fake.Set("get_camera_params", 404);
  fake.Set("", 0, 0, "<html><head><title>IPCam Client</title></head></html>");
  TSearchingCamera second("127.0.0.1", fake.Port());
  ASSERT_TRUE(second.Camera.SearchCamera({zvctFoscam}));
  EXPECT_EQ(second.Camera.ProtocolVersion(), zvpvVer1_2);
  EXPECT_EQ(second.Camera.UserAccess(), uaAdmin);
  EXPECT_EQ(second.Camera.Users().UserNames(), (TStrings{"admin", "guest"}));
}

TEST(CameraSearch, PanasonicAndDLinkAreFoundWithTheirLevels) {
  TFakeCamera panasonic;
  panasonic.Set("get_status", 404);
  panasonic.Set("nphPanTiltControl", 0, 0,
                "<html><title>nphPanTiltControl</title><a href=\"Resolution=640x480\">"
                "<a href=\"nphControlCamera?Direction=PanLeft\"></html>");
  panasonic.Set("Get", 0, 0, "Data:3\r\n");
  TSearchingCamera first("127.0.0.1", panasonic.Port());
  ASSERT_TRUE(first.Camera.SearchCamera());
  EXPECT_EQ(first.Camera.IPCameraTypes(), TZVCameraTypes{zvctPanasonic});
  EXPECT_EQ(first.Camera.UserAccess(), uaOperator);
  EXPECT_EQ(first.Camera.Parameters().Alias(), "Panasonic Camera");
  EXPECT_EQ(first.Camera.GetBrightness(), 3);

  TFakeCamera dlink;
  dlink.Set("get_status", 404);
  dlink.Set("eng/admin/st_device", 0, 0, "<product>DCS-900</product><cameraname>x</cameraname>");
  dlink.Set("video.jpg", 0, 0, "\xFF\xD8 picture");
  dlink.Set("isystem", 0, 0, "Model=DCS-900\nFirmwareVersion=1.2\nCameraName=hall\n");
  TSearchingCamera second("127.0.0.1", dlink.Port());
  ASSERT_TRUE(second.Camera.SearchCamera({zvctDLink}));
  EXPECT_EQ(second.Camera.IPCameraTypes(), TZVCameraTypes{zvctDLink});
  EXPECT_EQ(second.Camera.DLinkModelIndex(), 4);
  EXPECT_EQ(second.Camera.UserAccess(), uaVisitor);
  EXPECT_EQ(second.Camera.Parameters().Alias(), "hall");
  EXPECT_EQ(second.Camera.Parameters().Version(), "1.2");
  for (const std::string& request : dlink.Requests()) {
    EXPECT_FALSE(request.starts_with("get_status")) << "only the maker asked for is probed";
  }
}

TEST(CameraSearch, AModelTableAddressWinsAndTakesOverTheCamera) {
  TWebServer server;
  server.Put("video2.mjpg", NumberedJpeg(1));
  TSearchingCamera watched("127.0.0.1", server.Port());
  const TZVCameraTypes found = watched.Camera.SearchCameraToIP("127.0.0.1", server.Port());
  EXPECT_TRUE(found.Contains(zvctVivotek));
  EXPECT_EQ(watched.Camera.URL(),
            "http://127.0.0.1:" + std::to_string(server.Port()) + "/video2.mjpg");
  EXPECT_EQ(watched.Camera.CameraHost(), "");
  EXPECT_EQ(watched.Camera.CameraPort(), 0);
}

TEST(CameraSearch, NobodyThereAndASecondSearchEndPromptly) {
  TSearchingCamera nobody("127.0.0.1", FreePort());
  EXPECT_FALSE(nobody.Camera.SearchCamera());
  EXPECT_EQ(nobody.Completed, std::vector<int>{1});
  EXPECT_TRUE(nobody.Camera.IPCameraTypes().IsEmpty());

  TFakeCamera fake;
  fake.Set("get_status", 0, 3000);
  TSearchingCamera watched("127.0.0.1", fake.Port(), zvsmNoWait);
  EXPECT_FALSE(watched.Camera.SearchCamera());
  EXPECT_TRUE(watched.Camera.IsSearchCamera());
  fake.Set("get_status", 0);
  EXPECT_FALSE(watched.Camera.SearchCamera());  // ends the first one first
  EXPECT_EQ(watched.Completed, std::vector<int>{1});
  ASSERT_TRUE(PumpUntil([&] { return watched.Completed.size() == 2; }));
  EXPECT_EQ(watched.Completed.back(), 0);
  EXPECT_FALSE(watched.Camera.IsSearchCamera());

  fake.Set("get_status", 0, 3000);
  {
    TSearchingCamera destroyed("127.0.0.1", fake.Port(), zvsmNoWait);
    destroyed.Camera.SearchCamera();
  }  // the destructor ends it
}

}  // namespace
}  // namespace vidpack::test
