#include <gtest/gtest.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/Mzvipcamlist.h>
#include <vidpack/camera/control/MZVIPCamAPI.h>
#include <vidpack/camera/internal/MZVSearchCamThreads.h>

#include "tests/camera/FakeCamera.h"
#include "tests/camera/WatchedCamera.h"
#include "tests/support/Files.h"
#include "tests/support/HostileCamera.h"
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
  EXPECT_EQ(first.Camera.Parameters().WirelessLan().NetworkNames(), TStrings{"home"});
  // One get_params for every group it holds, between the picture and pan and tilt.
  TStrings scripts;
  for (const std::string& request : fake.Requests()) {
    scripts.push_back(request.substr(0, request.find(".cgi")));
  }
  ASSERT_GE(scripts.size(), 3u);
  EXPECT_EQ(TStrings(scripts.end() - 3, scripts.end()),
            (TStrings{"get_camera_params", "get_params", "get_misc"}));
  EXPECT_EQ(std::ranges::count(scripts, "get_params"), 2) << "one for the probe, one to read";

  // Without the first generation's status page, the start page tells the second.
  fake.Set("get_status", 404);
  fake.Set("get_camera_params", 404);
  fake.Set("", 0, 0, "<html><head><title>IPCam Client</title></head></html>");
  fake.Set("cmd:getImageSetting", 500);
  TSearchingCamera second("127.0.0.1", fake.Port());
  ASSERT_TRUE(second.Camera.SearchCamera({zvctFoscam}));
  EXPECT_EQ(second.Camera.ProtocolVersion(), zvpvVer1_2);
  // Read with the bit rate, where the stream's sizes count from 0 (the picture was not read).
  EXPECT_EQ(second.Camera.VideoResolution(), zv1900_1280);
  EXPECT_EQ(second.Camera.Parameters().Decoder().Bitrate(), 2097152);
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
  // What these makers do not report is cleared, the wireless networks too.
  EXPECT_EQ(first.Camera.Parameters().WirelessLan().CurrentConnectionIndex(), 0);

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
  EXPECT_EQ(second.Camera.Parameters().WirelessLan().CurrentConnectionIndex(), 0);
  for (const std::string& request : dlink.Requests()) {
    EXPECT_FALSE(request.starts_with("get_status")) << "only the maker asked for is probed";
  }
  int started = -1;
  second.Camera.OnCommandStart = [&](TObject*, int status) { started = status; };
  EXPECT_TRUE(second.Camera.IsDLink("127.0.0.1", static_cast<uint16_t>(dlink.Port())));
  EXPECT_EQ(started, 0);
  EXPECT_FALSE(second.Camera.IsPanasonic("127.0.0.1", static_cast<uint16_t>(dlink.Port())));
  EXPECT_EQ(started, 1);
}

TEST(CameraSearch, AxisBehindADigestLoginIsFoundReadAndItsAccountsChanged) {
  TFakeCamera fake;
  fake.Set("get_status", 404);
  fake.Set("axis-cgi/param", 0, 0,
           "root.Properties.API.HTTP.Version=3\r\nroot.Image.I0.Name=view\r\n"
           "root.PTZ.Various.V1.Locked=false\r\nroot.Brand.ProdFullName=AXIS 214\r\n"
           "root.System.SerialNumber=00408C\r\nroot.Network.BootProto=dhcp\r\n"
           "root.Network.IPAddress=10.0.0.9\r\nroot.Time.ServerDate=2024-05-01\r\n"
           "root.Time.ServerTime=12:00:00\r\nroot.Time.POSIXTimeZone=CET-1CEST\r\n"
           "root.Time.NTP.Server=\r\nroot.EventServers.FTP.F0.Passive=no\r\n");
  fake.Set("axis-cgi/view/param", 404);
  const std::string groups =
      "admin=\"root\"\r\noperator=\"\"\r\nptz=\"\"\r\nviewer=\"root,guest\"\r\n";
  fake.Set("axis-cgi/pwdgrp", 0, 0, groups);
  TWebServer server({.Login = TWebServer::Digest, .ForwardToPort = fake.Port()});
  TSearchingCamera watched("127.0.0.1", server.Port());
  watched.Camera.SetUserPassword("secret");
  ASSERT_TRUE(watched.Camera.SearchCamera({zvctAxis}));
  TZVCamera& camera = watched.Camera;
  EXPECT_EQ(camera.IPCameraTypes(), TZVCameraTypes{zvctAxis});
  EXPECT_EQ(camera.UserAccess(), uaAdmin);
  EXPECT_EQ(camera.Parameters().Alias(), "AXIS 214");
  EXPECT_TRUE(camera.Parameters().Network().DynamicIP());
  EXPECT_EQ(camera.Parameters().DateTimeParameter().TimeZone(), -3600);
  EXPECT_FALSE(camera.Parameters().DateTimeParameter().NTPEnabled()) << "no server named";
  EXPECT_NEAR(static_cast<double>(camera.Parameters().DateTimeParameter().Now()), 1714564800.0,
              30.0);
  EXPECT_EQ(camera.Parameters().FtpService().Mode(), ftpmPORT);
  EXPECT_EQ(camera.Users().UserNames(), (TStrings{"root", "guest"}));
  EXPECT_EQ(camera.Users()[0].Access(), uaAdmin);
  EXPECT_EQ(camera.Users()[1].Access(), uaVisitor);
  EXPECT_EQ(camera.MaxUsers(), 2);

  const size_t before = fake.Requests().size();
  camera.Users()[1].SetAccess(uaOperator);
  const TStrings requests = fake.Requests();
  ASSERT_EQ(requests.size(), before + 1);
  auto query = fake.Query(before);
  EXPECT_EQ(query["action"], "update");
  EXPECT_EQ(query["user"], "guest");
  EXPECT_EQ(query["sgrp"], "viewer:operator:ptz");
  EXPECT_EQ(query.count("pwd"), 0u) << "an unknown password is not sent empty";
  // A rename needs the password. Without it nothing is sent, and the account keeps the name the
  // camera has, so that the next change speaks of that account.
  camera.Users()[1].SetUserName("visitor");
  EXPECT_EQ(fake.Requests().size(), before + 1);
  EXPECT_EQ(camera.Users()[1].UserName(), "guest");
  EXPECT_EQ(camera.Users()[1].OldUserName(), "guest");
  // The same for a change that the camera refuses.
  fake.Set("axis-cgi/pwdgrp", 500);
  camera.Users()[1].SetAccess(uaAdmin);
  EXPECT_EQ(fake.Requests().size(), before + 2);
  EXPECT_EQ(camera.Users()[1].Access(), uaOperator);
  EXPECT_EQ(camera.Users()[1].OldAccess(), uaOperator);
  fake.Set("axis-cgi/pwdgrp", 0, 0, groups);

  // With it, the new account comes and then the old one goes; then an account added and one
  // removed.
  camera.ModifyUser(1, "guest2", "p&w", uaOperator);
  camera.AddUser("bob", "b", uaVisitor);
  camera.Users().Delete(0);
  ASSERT_EQ(fake.Requests().size(), before + 6);
  const auto sent = [&](size_t index) {
    auto sentQuery = fake.Query(before + index);
    return sentQuery["action"] + " " + sentQuery["user"] + " " + sentQuery["pwd"] + " " +
           sentQuery["sgrp"];
  };
  EXPECT_EQ(sent(2), "add guest2 p&w viewer:operator:ptz");
  EXPECT_EQ(sent(3), "remove guest  ");
  EXPECT_EQ(sent(4), "add bob b viewer");
  EXPECT_EQ(sent(5), "remove root  ");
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

// The search fills the accounts on its own thread while the main thread reads them.
TEST(CameraSearch, AccountsFilledBySearchCanBeReadMeanwhile) {
  TFakeCamera fake;
  TSearchingCamera watched("127.0.0.1", fake.Port(), zvsmNoWait);
  TZVCamUserCollection& users = watched.Camera.Users();
  users.AddUser("old", "", uaVisitor);
  for (size_t search = 1; search <= 3; ++search) {
    EXPECT_FALSE(watched.Camera.SearchCamera());
    ASSERT_TRUE(PumpUntil([&] {
      for (int i = 0; i < 200; ++i) {
        const TStrings names = users.UserNames();
        // Before or after a fill, never within it.
        EXPECT_TRUE(names == TStrings{"old"} || names == TStrings{"admin"}) << names.size();
        EXPECT_LE(users.Count(), 1);
        users.FindUser("admin");
      }
      return watched.Completed.size() == search;
    }));
  }
  EXPECT_EQ(watched.Completed, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(users.UserNames(), TStrings{"admin"});
  EXPECT_EQ(users[0].Access(), uaAdmin);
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

// The fake as a camera of each maker; a Foscam of the first generation is what it is already.
void Disguise(const TFakeCamera& fake, TZVCameraType maker) {
  if (maker == zvctFoscam) return;
  fake.Set("get_status", 404);
  if (maker == zvctPanasonic) {
    fake.Set("nphPanTiltControl", 0, 0,
             "<html><title>nphPanTiltControl</title><a href=\"Resolution=640x480\"></html>");
  } else if (maker == zvctDLink) {
    fake.Set("eng/admin/st_device", 0, 0, "<product>DCS-900</product><cameraname>x</cameraname>");
    fake.Set("video.jpg", 0, 0, "\xFF\xD8 picture");
  } else {
    fake.Set("axis-cgi/view/param", 0, 0, "root.Properties.API.HTTP.Version=3\r\n");
  }
}

// Each maker is asked in turn, and the first that answers decides; the camera keeps its address.
TEST(CameraSearch, SearchCameraToIPFindsEachMaker) {
  for (const TZVCameraType maker : {zvctFoscam, zvctPanasonic, zvctDLink, zvctAxis}) {
    SCOPED_TRACE(maker);
    TFakeCamera fake;
    Disguise(fake, maker);
    TSearchingCamera watched("127.0.0.1", fake.Port());
    std::vector<int> started;
    watched.Camera.OnCommandStart = [&](TObject*, int status) { started.push_back(status); };
    const TZVCameraTypes found =
        watched.Camera.SearchCameraToIP("127.0.0.1", static_cast<uint16_t>(fake.Port()));
    EXPECT_EQ(found, TZVCameraTypes{maker});
    EXPECT_EQ(watched.Camera.URL(), "") << "no model-table address stands in for the maker";
    EXPECT_EQ(watched.Camera.CameraHost(), "127.0.0.1");
    EXPECT_NE(watched.Camera.UserAccess(), uaNone);
    // The makers before it said no, it said yes.
    EXPECT_EQ(started.back(), 0);
    EXPECT_EQ(std::ranges::count(started, 1), static_cast<long>(started.size() - 1));
  }
}

// Without waiting all five probes start and each reports; a change of mode meanwhile harms nothing.
TEST(CameraSearch, SearchCameraToIPWithoutWaitingReportsFiveTimes) {
  TFakeCamera fake;
  Disguise(fake, zvctAxis);
  fake.Set("axis-cgi/view/param", 0, 300, "root.Properties.API.HTTP.Version=3\r\n");
  fake.Set("videostream", 404);  // no model-table address plays
  for (int round = 0; round < 3; ++round) {
    TSearchingCamera watched("127.0.0.1", fake.Port(), zvsmNoWait);
    std::vector<int> started;
    watched.Camera.OnCommandStart = [&](TObject*, int status) { started.push_back(status); };
    EXPECT_TRUE(
        watched.Camera.SearchCameraToIP("127.0.0.1", static_cast<uint16_t>(fake.Port())).IsEmpty());
    watched.Camera.SetCommandMode(zvsmWait);
    ASSERT_TRUE(PumpUntil([&] { return started.size() == 5; }));
    EXPECT_EQ(std::ranges::count(started, 0), 1) << "only the Axis probe answers";
  }
}

// The model table runs beside the makers' probes against one host, and a connection beyond the
// host's limit fails at once: the table leaves the probes theirs. Every answer here keeps its
// connection a while, so a request that lost the race would be missing from the camera's log.
TEST(CameraSearch, ModelTableLeavesTheProbesBesideItTheirConnections) {
  TFakeCamera fake;
  fake.Set("*", 404, 1000);
  fake.Set("axis-cgi/view/param", 404, 500);
  fake.Set("axis-cgi/param", 0, 0, "root.Properties.API.HTTP.Version=3\r\n");
  TSearchingCamera watched("127.0.0.1", fake.Port(), zvsmNoWait);
  std::vector<int> started;
  watched.Camera.OnCommandStart = [&](TObject*, int status) { started.push_back(status); };
  const TZVCameraTypes makers = {zvctPanasonic, zvctAxis};
  EXPECT_TRUE(
      watched.Camera.SearchCameraToIP("127.0.0.1", static_cast<uint16_t>(fake.Port()), makers)
          .IsEmpty());
  ASSERT_TRUE(PumpUntil([&] { return started.size() == 3; }));
  EXPECT_EQ(std::ranges::count(started, 0), 1) << "the Axis probe found it";
  const auto rows = std::ranges::count_if(
      CamAnyMJPEG, [&](const TZVCamFormat& row) { return !(row.Device & makers).IsEmpty(); });
  // Each table row once, the Panasonic probe once, the Axis probe's two scripts.
  EXPECT_EQ(fake.Requests().size(), static_cast<size_t>(rows + 3));
}

// A login that may not do something gets a refusal; the level stops below it.
TEST(CameraSearch, SingleProbesStoreTheLevelThatRefusalsAllow) {
  TFakeCamera fake;
  TSearchingCamera watched("127.0.0.1", fake.Port());
  TZVCamera& camera = watched.Camera;
  const auto port = static_cast<uint16_t>(fake.Port());
  ASSERT_TRUE(camera.IsFoscam("127.0.0.1", port));
  EXPECT_EQ(camera.UserAccess(), uaAdmin);
  fake.Set("camera_control", 401, 0, "unauthorized");
  ASSERT_TRUE(camera.IsFoscam("127.0.0.1", port));
  EXPECT_EQ(camera.UserAccess(), uaVisitor);
  fake.Set("get_camera_params", 403, 0, "forbidden");
  ASSERT_TRUE(camera.IsFoscam("127.0.0.1", port));
  EXPECT_EQ(camera.UserAccess(), uaPresent);
  EXPECT_FALSE(camera.IsAxis("127.0.0.1", port));
  EXPECT_EQ(camera.UserAccess(), uaNone) << "a probe that fails leaves no level";

  TFakeCamera dlink;
  Disguise(dlink, zvctDLink);
  camera.DoSetIPCameraTypes({zvctDLink});
  const auto dlinkPort = static_cast<uint16_t>(dlink.Port());
  camera.SetCameraPort(dlinkPort);
  ASSERT_TRUE(camera.IsDLink("127.0.0.1", dlinkPort));
  EXPECT_EQ(camera.DLinkModelIndex(), 4);
  EXPECT_EQ(camera.UserAccess(), uaVisitor);
  EXPECT_NE(TZVIPCameraAPI::GetMJpegURL(&camera), "");
  for (const auto& [status, picture] :
       {std::pair{401, "unauthorized"}, std::pair{0, "<body><html>refused</html></body>"}}) {
    dlink.Set("video.jpg", status, 0, picture);
    ASSERT_TRUE(camera.IsDLink("127.0.0.1", dlinkPort));
    EXPECT_EQ(camera.UserAccess(), uaPresent) << picture;
  }
}

// Twenty cameras whose every request is answered a byte at a time: each probe is given up at
// its deadline, so every search ends, and no more probes ask at once than the process allows.
TEST(CameraSearch, SearchesOfCamerasThatDripEndWithinTheirProbesDeadlines) {
  const THostileCamera server("drip");
  const int port = std::stoi(server.URL().substr(server.URL().rfind(':') + 1));
  // A good camera beside them, whose pictures are counted.
  const TTempDir folder;
  for (int i = 0; i < 1500; ++i) {
    WriteFile(folder.File(std::to_string(10000 + i)), NumberedJpeg(i % 250 + 1));
  }
  const THostileCamera good("parts", folder.Path());
  TWatchedCamera beside(good.URL());
  beside.Camera.PlayVideoStream();
  ASSERT_TRUE(beside.WaitForFrames(1));
  const int threadsBefore = ThreadCount();
  const int descriptorsBefore = DescriptorCount();
  constexpr int kCameras = 20;
  std::vector<std::unique_ptr<TSearchingCamera>> cameras;
  for (int i = 1; i <= kCameras; ++i) {
    cameras.push_back(
        std::make_unique<TSearchingCamera>("127.0.9." + std::to_string(i), port, zvsmNoWait));
    cameras.back()->Camera.SetCameraSearchTimeOut(500);
    cameras.back()->Camera.SearchCamera();
  }
  int mostThreads = 0;
  int mostDescriptors = 0;
  const auto ended = [&] {
    mostThreads = std::max(mostThreads, ThreadCount() - threadsBefore);
    mostDescriptors = std::max(mostDescriptors, DescriptorCount() - descriptorsBefore);
    return std::ranges::all_of(cameras, [](const auto& c) { return !c->Completed.empty(); });
  };
  // Without the deadline none had ended after 300 s.
  EXPECT_TRUE(PumpUntil(ended, 120000));
  const size_t shownDuringSearches = beside.Numbers.Get().size();
  ::testing::Test::RecordProperty("GoodShown", static_cast<int>(shownDuringSearches));
  EXPECT_GT(shownDuringSearches, 25u) << "a second of 25 a second, at least";
  ::testing::Test::RecordProperty("MostThreads", mostThreads);
  ::testing::Test::RecordProperty("MostDescriptors", mostDescriptors);
  for (const auto& camera : cameras) EXPECT_EQ(camera->Completed, std::vector<int>{1});
  // A few threads and descriptors for each camera, and those of the probes' turns: 118 to 145
  // threads and about 410 descriptors were measured.
  EXPECT_LE(mostThreads, 4 * kCameras + kMostProbesAtOnce + 16);
  EXPECT_LE(mostDescriptors, 8 * (kCameras + kMostProbesAtOnce));
}

}  // namespace
}  // namespace vidpack::test
