#include <gtest/gtest.h>
#include <vidpack/camera/control/MZVAxisAPI.h>
#include <vidpack/camera/control/MZVCamMakers.h>
#include <vidpack/camera/control/MZVFoscamAPI1.h>
#include <vidpack/camera/control/MZVFoscamAPI2.h>
#include <vidpack/camera/control/MZVPanasonicDLinkAPI.h>

#include "tests/camera/FakeCamera.h"
#include "tests/support/Network.h"
#include "tests/support/Wait.h"
#include "tests/support/WebServer.h"

namespace vidpack::test {
namespace {

// A camera aimed at the fake, and the events it raised.
struct TControlledCamera {
  explicit TControlledCamera(const TFakeCamera& fake, TZVSendMode mode = zvsmWait) {
    fake.Aim(Camera);
    Camera.SetCommandMode(mode);
    Camera.OnMoved = [this](TObject*, int status) { Moved.push_back(status); };
    Camera.OnSetProperty = [this](TObject*, int status) { SetProperty.push_back(status); };
  }
  std::vector<int> Moved;
  std::vector<int> SetProperty;
  TZVCamera Camera;
};

// The values of `key` that the fake was sent, in order; with `script`, in its requests only.
std::vector<std::string> SentValues(const TFakeCamera& fake, std::string_view key,
                                    std::string_view script = {}) {
  std::vector<std::string> values;
  const std::string field = std::string(key) + "=";
  for (const std::string& request : fake.Requests()) {
    const size_t at = request.find(field);
    if (!request.starts_with(script) || at == std::string::npos) continue;
    const size_t start = at + field.size();
    values.push_back(request.substr(start, request.find('&', start) - start));
  }
  return values;
}

// The decoder commands that the fake was sent, in order.
std::vector<std::string> MoveCodes(const TFakeCamera& fake) {
  return SentValues(fake, "command", "decoder_control.cgi");
}

TEST(CameraCommands, RepliesAreReadWithTheirLimitsAndErrorsFail) {
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  const std::string base = "http://127.0.0.1:" + std::to_string(fake.Port()) + "/";

  EXPECT_NE(camera.ExecuteStr(base + "get_camera_params.cgi").find("var brightness=96;"),
            std::string::npos);
  // An error page is still a reply, but it ends the reading and fails a command.
  EXPECT_NE(camera.ExecuteStr(base + "nothing.cgi").find("404 Not Found"), std::string::npos);
  EXPECT_FALSE(camera.ExecuteURL(base + "nothing.cgi"));
  fake.Set("reboot", 500);
  EXPECT_FALSE(camera.ExecuteURL(base + "reboot.cgi"));
  EXPECT_TRUE(camera.ExecuteURL(base + "restore_factory.cgi"));

  // A reply that never ends stops at the limit, or at 16 MiB.
  const std::string limited = camera.ExecuteStr(base + "endless.cgi", false, 15000);
  EXPECT_GE(limited.size(), 15000u);
  EXPECT_LE(limited.size(), 15000u + 10240u);
  EXPECT_EQ(camera.ExecuteStr(base + "endless.cgi").size(), size_t{16} << 20);

  camera.LockCommands();
  EXPECT_EQ(camera.ExecuteStr(base + "get_params.cgi"), "");
  EXPECT_FALSE(camera.ExecuteURL(base + "restore_factory.cgi"));
  EXPECT_NE(camera.ExecuteStr(base + "get_params.cgi", true), "");
  camera.UnlockCommands();

  camera.SetCameraPort(static_cast<uint16_t>(FreePort()));  // nobody there
  EXPECT_FALSE(TZVFoscamAPI_Ver1::SwitchLed(camera, true));
}

// The second request of a command goes where the first went, unless it names its own port.
TEST(CameraCommands, TheSecondRequestTakesTheFirstOnesPort) {
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  camera.SetCameraPort(static_cast<uint16_t>(FreePort()));  // nobody there
  const std::string first =
      "http://127.0.0.1:" + std::to_string(fake.Port()) + "/decoder_control.cgi?command=1";
  EXPECT_TRUE(
      camera.MultiExecute2(first, "http://127.0.0.1/decoder_control.cgi?command=2", zvcmdNone));
  EXPECT_EQ(MoveCodes(fake), (std::vector<std::string>{"1", "2"}));
}

// A reply that is not UTF-8 is Windows-1252, where 0x80 to 0x9F are letters and signs.
TEST(CameraCommands, RepliesThatAreNotUtf8AreWindows1252) {
  TWebServer server;
  server.Put("name.txt", "\x80 \x82\x9F caf\xE9 \x81");
  TZVCamera camera;
  camera.SetCameraHost("127.0.0.1");
  EXPECT_EQ(camera.ExecuteStr(server.URL("/name.txt")), "\u20AC \u201A\u0178 caf\u00E9 \u0081");
  server.Put("utf8.txt", "caf\xC3\xA9");
  EXPECT_EQ(camera.ExecuteStr(server.URL("/utf8.txt")), "caf\u00E9");
}

// A frame rate sent to a camera is rounded as everywhere else in the library: halves to even.
TEST(CameraCommands, FrameRatesRoundHalvesToEven) {
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  camera.DoSetProtocolVersion(zvpvVer1_2);
  for (const auto& [rate, sent] : {std::pair{12.5, "12"}, std::pair{13.5, "14"}}) {
    camera.SetFramePerSec(rate);
    TZVIPCameraAPI::GetMJpegURL(&camera);  // sets the stream up first
    const TStrings requests = fake.Requests();
    std::string frameRate;
    for (size_t i = 0; i < requests.size(); ++i) {
      if (requests[i].find("cmd=setVideoStreamParam") != std::string::npos) {
        frameRate = fake.Query(i)["frameRate"];
      }
    }
    EXPECT_EQ(frameRate, sent) << rate;
    camera.DoSetIPCameraTypes({zvctAxis});
    EXPECT_NE(TZVIPCameraAPI::GetMJpegURL(&camera).find("&fps=" + std::string(sent)),
              std::string::npos);
    camera.DoSetIPCameraTypes({zvctFoscam});
  }
}

// A camera may go down before it answers a reboot or a reset, so these count once they are sent;
// a refusal still fails them, and so does nobody there.
TEST(CameraCommands, RebootAndResetCountOnceSent) {
  struct TRow {
    TZVCameraType Type;
    TZVProtocolVersion Version;
    bool Reboot;
    const char* Script;
  };
  const TRow rows[] = {
      {zvctFoscam, zvpvVer1, true, "reboot"},
      {zvctFoscam, zvpvVer1, false, "restore_factory"},
      {zvctFoscam, zvpvVer1_2, true, "cmd:rebootSystem"},
      {zvctFoscam, zvpvVer1_2, false, "cmd:restoreToFactorySetting"},
      {zvctPanasonic, zvpvVer1, true, "nphRestart"},
  };
  TFakeCamera fake;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Script);
    TControlledCamera watched(fake);
    TZVCamera& camera = watched.Camera;
    camera.DoSetIPCameraTypes({row.Type});
    camera.DoSetProtocolVersion(row.Version);
    TZVCameraParameters& model = camera.Parameters();
    const auto call = [&] {
      return row.Reboot ? model.RebootDevice() : model.RestoreFactorySettings();
    };
    const size_t before = fake.Requests().size();
    fake.Set(row.Script, -1);
    EXPECT_TRUE(call()) << "hung up without an answer";
    EXPECT_GT(fake.Requests().size(), before);
    fake.Set(row.Script, 500);
    EXPECT_FALSE(call());
    fake.Set(row.Script, 0);
    camera.SetCameraPort(static_cast<uint16_t>(FreePort()));
    EXPECT_FALSE(call()) << "nobody there";
  }
}

TEST(CameraCommands, ACameraWithoutAnAddressPlaysWhatItsMakerOffers) {
  TFakeCamera fake;
  TControlledCamera watched(fake);
  watched.Camera.DoSetVideoResolution(zv320_240);
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return !fake.Requests().empty(); }));
  EXPECT_TRUE(fake.Requests().at(0).starts_with("videostream.cgi?resolution=8&user=admin"));
  watched.Camera.Abort();
}

TEST(CameraMoves, FoscamCodesWithMirroringAndHome) {
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;

  EXPECT_TRUE(camera.MoveLeft());
  EXPECT_TRUE(camera.MoveLeftStop());
  camera.DoSetFlip(2);  // mirrored left to right
  EXPECT_TRUE(camera.MoveLeft());
  EXPECT_TRUE(camera.MoveLeftStop());
  EXPECT_TRUE(camera.MoveCenter());
  EXPECT_FALSE(camera.MoveLeftStop()) << "already stopped";
  EXPECT_EQ(MoveCodes(fake), (std::vector<std::string>{"4", "5", "6", "7", "25"}));
  EXPECT_EQ(watched.Moved, (std::vector<int>{0, 0, 0, 0, 0}));

  camera.LockCommands();
  EXPECT_FALSE(camera.MoveStop());
  EXPECT_FALSE(camera.MoveRight());
  camera.UnlockCommands();
  EXPECT_EQ(MoveCodes(fake).size(), 5u);
}

TEST(CameraMoves, StopsThatComeEarlyAreSentAfterTheMove) {
  TFakeCamera fake;
  TControlledCamera watched(fake, zvsmNoWait);
  TZVCamera& camera = watched.Camera;
  fake.Set("decoder_control", 0, 300);

  EXPECT_TRUE(camera.MoveRightUp());
  EXPECT_FALSE(camera.MoveRight()) << "its command is still on its way";
  EXPECT_TRUE(camera.MoveRightStop());
  EXPECT_TRUE(camera.MoveUpStop());
  ASSERT_TRUE(PumpUntil([&] { return watched.Moved.size() == 3; }));
  EXPECT_EQ(MoveCodes(fake), (std::vector<std::string>{"91", "7", "1"}));
  EXPECT_EQ(watched.Moved, (std::vector<int>{0, 0, 0}));

  // A move that fails drops its stop, and does not block the next move.
  fake.Set("decoder_control", 500, 200);
  EXPECT_TRUE(camera.MoveLeft());
  EXPECT_TRUE(camera.MoveLeftStop());
  ASSERT_TRUE(PumpUntil([&] { return watched.Moved.size() == 4 && !camera.AreCommandsLocked(); }));
  EXPECT_EQ(watched.Moved.back(), 1);
  fake.Set("decoder_control", 0);
  EXPECT_TRUE(camera.MoveLeft());
  ASSERT_TRUE(PumpUntil([&] { return watched.Moved.size() == 5; }));
  EXPECT_EQ(MoveCodes(fake), (std::vector<std::string>{"91", "7", "1", "4", "4"}));
}

TEST(CameraPicture, SettingsAreSentReadBackAndFailuresReported) {
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;

  int controlNotices = 0;
  camera.CtrlDoneControlEvent = [&](TObject*, int) { ++controlNotices; };
  camera.SetBrightness(50);
  EXPECT_EQ(controlNotices, 0) << "a picture setting is no move";
  EXPECT_EQ(fake.Query(0)["param"], "1");
  EXPECT_EQ(fake.Query(0)["value"], "50");
  EXPECT_TRUE(fake.Requests().at(1).starts_with("get_camera_params.cgi"));
  EXPECT_EQ(camera.GetBrightness(), 50);
  EXPECT_EQ(watched.Moved, std::vector<int>{0});

  fake.Set("camera_control", 500);
  camera.SetBrightness(70);
  EXPECT_EQ(camera.GetBrightness(), 50);
  EXPECT_EQ(watched.Moved, (std::vector<int>{0, 1}));
  EXPECT_EQ(watched.SetProperty, std::vector<int>{1});
  fake.Set("camera_control", 0);

  EXPECT_TRUE(camera.SetFlipHorizontallyFlipVertically(true, true));
  EXPECT_EQ(camera.Flip(), 3);
  camera.SetQuality(5);
  EXPECT_EQ(watched.SetProperty, (std::vector<int>{1, 1}));

  const size_t sent = fake.Requests().size();
  camera.SetCameraHost("");
  camera.SetBrightness(10);
  EXPECT_EQ(fake.Requests().size(), sent);
  EXPECT_EQ(watched.SetProperty.size(), 2u);

  fake.Aim(camera);
  camera.SetCommandMode(zvsmNoWait);
  fake.Set("camera_control", 0, 300);
  camera.SetContrast(3);
  camera.SetContrast(5);  // refused: the first holds the lock
  camera.SetCommandMode(zvsmWait);
  EXPECT_EQ(camera.CommandMode(), zvsmNoWait) << "the mode stays while a command runs";
  ASSERT_TRUE(PumpUntil([&] { return watched.Moved.size() == 4; }));
  EXPECT_EQ(camera.GetContrast(), 3);
  int minValue = 0, maxValue = 0, defValue = 0, step = 0;
  EXPECT_TRUE(
      camera.GetColorControlPropertyRange(zvccpContrast, minValue, maxValue, defValue, step));
  EXPECT_EQ(std::tuple(minValue, maxValue, defValue, step), std::tuple(0, 6, 4, 1));
}

// A bare collection would delete an account without the hook that tells the camera, and read the
// list without its lock.
static_assert(!std::is_convertible_v<TZVCamUserCollection&, TCollection<TZVCamUser>&>);

TEST(CameraUsers, AccountsReachTheCameraOnceAndIntact) {
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  ASSERT_TRUE(camera.RefreshUsers());
  EXPECT_EQ(camera.Users().UserNames(), TStrings{"admin"});
  EXPECT_EQ(camera.MaxUsers(), 8);

  const std::string password = "p&s s#\xC3\xA9";
  camera.AddUser("bob", password, uaOperator);
  camera.AddUser("eve", "e", uaVisitor);
  auto query = fake.Query(1);
  EXPECT_EQ(query["user2"], "bob");
  EXPECT_EQ(query["pwd2"], password);
  EXPECT_EQ(query["pri2"], "1");
  EXPECT_EQ(query["user"], "admin") << "the login stays apart";
  EXPECT_NE(fake.Requests().at(1).find("pwd2=p%26s%20s%23%C3%A9"), std::string::npos);

  // Deleting the second of three: the third moves up, the other slots are emptied.
  camera.Users().Delete(1);
  query = fake.Query(3);
  EXPECT_EQ(query["user1"], "admin");
  EXPECT_EQ(query["user2"], "eve");
  for (int slot = 3; slot <= 8; ++slot) EXPECT_EQ(query["user" + std::to_string(slot)], "");
  ASSERT_TRUE(camera.RefreshUsers());
  EXPECT_EQ(camera.Users().UserNames(), (TStrings{"admin", "eve"}));
  for (const std::string& request : fake.Requests()) {
    EXPECT_EQ(request.find("User0"), std::string::npos) << request;
  }
  const size_t sent = fake.Requests().size();
  {
    TControlledCamera another(fake);
    ASSERT_TRUE(another.Camera.RefreshUsers());
  }
  EXPECT_EQ(fake.Requests().size(), sent + 1) << "destroying a camera deletes no account";
}

// A change that is not sent, or that the camera refuses, is put back: the list keeps the accounts
// as the camera has them, and the next change speaks of the account that the camera has. A camera
// whose maker writes no accounts keeps the edit.
TEST(CameraUsers, AChangeTheCameraDidNotTakeIsPutBack) {
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  ASSERT_TRUE(camera.RefreshUsers());
  fake.Set("set_users", 500);
  camera.Users()[0].SetUserName("root");
  EXPECT_EQ(camera.Users()[0].UserName(), "admin");
  fake.Set("set_users", 0);

  camera.DoSetProtocolVersion(zvpvVer1_2);
  ASSERT_TRUE(camera.RefreshUsers());
  TZVCamUser& guest = camera.Users()[1];
  guest.SetPassword("");
  guest.SetAccess(uaAdmin);  // not sent: a new level needs the password
  EXPECT_EQ(guest.Access(), uaVisitor);
  EXPECT_EQ(guest.OldAccess(), uaVisitor);
  fake.Set("cmd:changeUserNameAndPwdTogether", 500);
  guest.SetUserName("visitor");
  EXPECT_EQ(guest.UserName(), "guest");
  EXPECT_EQ(guest.OldUserName(), "guest");
  fake.Set("cmd:changeUserNameAndPwdTogether", 0);
  camera.ModifyUser(1, "visitor", "v", uaOperator);
  ASSERT_TRUE(camera.RefreshUsers());
  EXPECT_EQ(camera.Users().UserNames(), (TStrings{"admin", "visitor"}));
  EXPECT_EQ(camera.Users()[1].Password(), "v");
  EXPECT_EQ(camera.Users()[1].Access(), uaOperator);

  TZVCamera unknown;  // its maker not known: nothing is sent, and the edit stays in the list
  ASSERT_EQ(unknown.DeviceType(), zvdtIPCamera);
  unknown.Users().AddUser("admin", "a", uaAdmin);
  unknown.Users()[0].SetUserName("root");
  EXPECT_EQ(unknown.Users()[0].UserName(), "root");
}

// A refused addition leaves the list without the account and a refused removal keeps it. A rename
// that the camera makes only as a new account removes the old one only once the new one is there.
TEST(CameraUsers, AnAdditionOrRemovalTheCameraRefusedLeavesTheListAsTheCameraHasIt) {
  const std::string axisGroups =
      "admin=\"root\"\r\noperator=\"\"\r\nptz=\"\"\r\nviewer=\"guest\"\r\n";
  struct TCase {
    std::string_view Name;
    TZVCameraType Maker;
    TZVProtocolVersion Version;
    std::string Refused;  // the script that answers with an error
    std::function<void(TZVCamera&)> Change;
    TStrings Kept;
    std::string_view NotSent;
  };
  const auto add = [](TZVCamera& camera) {
    EXPECT_EQ(camera.Users().AddUser("bob", "b", uaOperator), nullptr);
  };
  const auto removeLast = [](TZVCamera& camera) {
    camera.Users().Delete(camera.Users().Count() - 1);
  };
  const auto rename = [](TZVCamera& camera) { camera.ModifyUser(1, "visitor", "v", uaAdmin); };
  const TStrings foscam = {"admin", "guest"};
  const TStrings axis = {"root", "guest"};
  const TCase cases[] = {
      {"first generation, addition", zvctFoscam, zvpvVer1, "set_users", add, {"admin"}, ""},
      {"first generation, removal", zvctFoscam, zvpvVer1, "set_users", removeLast, {"admin"}, ""},
      {"second generation, addition", zvctFoscam, zvpvVer1_2, "cmd:addAccount", add, foscam, ""},
      {"second generation, removal", zvctFoscam, zvpvVer1_2, "cmd:delAccount", removeLast, foscam,
       ""},
      {"second generation, rename to a new level", zvctFoscam, zvpvVer1_2, "cmd:addAccount", rename,
       foscam, "delAccount"},
      {"Axis, addition", zvctAxis, zvpvVer1, "axis-cgi/pwdgrp", add, axis, ""},
      {"Axis, removal", zvctAxis, zvpvVer1, "axis-cgi/pwdgrp", removeLast, axis, ""},
      {"Axis, rename", zvctAxis, zvpvVer1, "axis-cgi/pwdgrp", rename, axis, "action=remove"},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    TFakeCamera fake;
    TControlledCamera watched(fake);
    TZVCamera& camera = watched.Camera;
    camera.DoSetIPCameraTypes({row.Maker});
    camera.DoSetProtocolVersion(row.Version);
    if (row.Maker == zvctAxis) fake.Set("axis-cgi/pwdgrp", 0, 0, axisGroups);
    ASSERT_TRUE(camera.RefreshUsers());
    fake.Set(row.Refused, 500);
    const size_t sent = fake.Requests().size();
    row.Change(camera);
    EXPECT_EQ(camera.Users().UserNames(), row.Kept);
    const TStrings requests = fake.Requests();
    EXPECT_GT(requests.size(), sent) << "the change was sent";
    for (size_t i = sent; i < requests.size() && !row.NotSent.empty(); ++i) {
      EXPECT_EQ(requests[i].find(row.NotSent), std::string::npos) << requests[i];
    }
  }
}

// Both generations number the levels alike; a number of no level is no access to the first, a
// visitor to the second.
TEST(CameraUsers, EachGenerationReadsALevelOfNoNumberItsOwnWay) {
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  const auto accesses = [&] {
    std::vector<TZVUserAccess> found;
    for (int i = 0; i < camera.Users().Count(); ++i) found.push_back(camera.Users()[i].Access());
    return found;
  };
  fake.Set("get_params", 0, 0,
           "var user1_name='a';\nvar user1_pri=0;\nvar user2_name='b';\nvar user2_pri=2;\n"
           "var user3_name='c';\nvar user3_pri=7;\n");
  ASSERT_TRUE(camera.RefreshUsers());
  EXPECT_EQ(accesses(), (std::vector{uaVisitor, uaAdmin, uaNone}));
  camera.DoSetProtocolVersion(zvpvVer1_2);
  fake.Set("cmd:getUserList", 0, 0,
           "<CGI_Result><result>0</result><usrCnt>3</usrCnt><usr1>a+1</usr1><usr2>b+2</usr2>"
           "<usr3>c+7</usr3></CGI_Result>");
  ASSERT_TRUE(camera.RefreshUsers());
  EXPECT_EQ(accesses(), (std::vector{uaOperator, uaAdmin, uaVisitor}));
}

// A refusal or a server error is no answer, whatever its body says: the model stays as it was,
// and nothing written afterwards starts from an emptied group.
TEST(CameraAnswers, ErrorPagesChangeNothing) {
  struct TRow {
    TZVCameraType Maker;
    TZVProtocolVersion Version;
    const char* Script;
    const char* Good;  // what the camera says when it answers; null for the fake's own answer
    int Status;
    const char* Refusal;
    TZVCamPropertyGroup Group;
    std::string (*State)(TZVCamera&);
  };
  const auto network = [](TZVCamera& camera) {
    return camera.Parameters().Network().IPAddr() + "/" + camera.Parameters().Network().Gateway();
  };
  const auto identity = [](TZVCamera& camera) {
    return camera.Parameters().ID() + "/" + camera.Parameters().Version() + "/" +
           camera.Parameters().Alias();
  };
  const auto brightness = [](TZVCamera& camera) { return std::to_string(camera.GetBrightness()); };
  const TRow rows[] = {
      {zvctFoscam, zvpvVer1, "get_params", nullptr, 403, "error=forbidden;", zvcpNetwork, network},
      {zvctFoscam, zvpvVer1_2, "cmd:getIPInfo", nullptr, 500,
       "<CGI_Result><result>0</result><isDHCP>1</isDHCP><ip></ip></CGI_Result>", zvcpNetwork,
       network},
      {zvctDLink, zvpvVer1, "isystem", "Model=DCS-900\nFirmwareVersion=1.2\nCameraName=hall\n", 401,
       "Unauthorized", zvcpParameters, identity},
      {zvctAxis, zvpvVer1, "axis-cgi/param",
       "root.Properties.API.HTTP.Version=3\r\nroot.Brand.ProdFullName=AXIS 214\r\n", 403,
       "root.Properties.API.HTTP.Version=3\r\nroot.Brand.ProdFullName=\r\n", zvcpParameters,
       identity},
      {zvctPanasonic, zvpvVer1, "Get", "Data:3\r\n", 403, "Data:9\r\n", zvcpImageSettings,
       brightness},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Script);
    TFakeCamera fake;
    TControlledCamera watched(fake);
    TZVCamera& camera = watched.Camera;
    camera.DoSetIPCameraTypes({row.Maker});
    camera.DoSetProtocolVersion(row.Version);
    camera.DoSetAxisParamScriptName("param");
    if (row.Good) fake.Set(row.Script, 0, 0, row.Good);
    ASSERT_TRUE(TZVIPCameraAPI::GetFromCamera(&camera, row.Group));
    const std::string read = row.State(camera);
    fake.Set(row.Script, row.Status, 0, row.Refusal);
    EXPECT_FALSE(TZVIPCameraAPI::GetFromCamera(&camera, row.Group));
    EXPECT_EQ(row.State(camera), read);
  }

  // The first generation's accounts: a refused read keeps them, so a new one takes a free slot.
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  ASSERT_TRUE(camera.RefreshUsers());
  fake.Set("get_params", 403, 0, "error=forbidden;");
  EXPECT_FALSE(camera.RefreshUsers());
  const size_t before = fake.Requests().size();
  camera.AddUser("eve", "e", uaVisitor);
  auto query = fake.Query(before);
  EXPECT_EQ(query["user1"], "admin");
  EXPECT_EQ(query["user2"], "eve");
}

// A reader says why it stored nothing: a refusal is a failure, a camera being stopped an abort.
TEST(CameraAnswers, AReaderSaysWhyItStoredNothing) {
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  EXPECT_EQ(TZVFoscamAPI_Ver1::GetImageSettings(camera), zvroRead);
  EXPECT_EQ(camera.GetBrightness(), 96);
  fake.Set("get_camera_params", 403, 0, "brightness=5;");
  EXPECT_EQ(TZVFoscamAPI_Ver1::GetImageSettings(camera), zvroFailed);
  fake.Set("get_camera_params", 0);
  camera.PlayVideoStream();
  ASSERT_TRUE(PumpUntil([&] { return camera.IsVideoPlaying(); }));
  camera.Abort();
  EXPECT_EQ(TZVFoscamAPI_Ver1_2::GetImageSettings(camera), zvroAborted);
  EXPECT_EQ(TZVFoscamAPI_Ver1::GetUsers(camera), zvroAborted);
  EXPECT_EQ(camera.Users().Count(), 0);
}

TEST(CameraUsers, HooksSeeTheAccountAsItWas) {
  TZVCamUserCollection users;
  std::vector<std::string> seen;
  users.OnAppend = [&](TZVCamUser& user) { seen.push_back("add " + user.UserName()); };
  users.OnModify = [&](TZVCamUser& user) {
    seen.push_back("modify " + user.OldPassword() + ">" + user.Password());
  };
  users.OnRemove = [&](TZVCamUser& user) { seen.push_back("remove " + user.UserName()); };

  EXPECT_EQ(users.Add().UserName(), "User0");
  users.AddUser("admin", "a", uaAdmin);
  users[1].SetPassword("b");
  users[1].SetPassword("b");
  EXPECT_EQ(users[1].OldPassword(), "b");
  EXPECT_EQ(users.FindUser("Admin"), -1);
  users.Delete(users.FindUser("admin"));
  users.Clear();
  EXPECT_EQ(seen, (std::vector<std::string>{"add admin", "modify a>b", "remove admin"}));
}

TEST(CameraControl, TheFacadeChoosesTheMakerAndCutsByAccess) {
  TZVCamera camera;
  camera.SetCameraHost("10.0.0.5");
  camera.SetUserName("admin");
  camera.DoSetIPCameraTypes({zvctFoscam, zvctAxis});
  camera.DoSetUserAccess(uaAdmin);
  TZVIPCamAPIType type{};
  ASSERT_TRUE(TZVIPCameraAPI::GetAPIType(&camera, type));
  EXPECT_EQ(type, zvcatFoscam_ver1);
  EXPECT_EQ(TZVIPCameraAPI::GetH264URL(&camera), "rtsp://admin:@10.0.0.5/videoMain");
  camera.SetCameraPort(8080);
  camera.DoSetVideoResolution(zv1280_720);
  EXPECT_EQ(TZVIPCameraAPI::GetMJpegURL(&camera),
            "http://10.0.0.5:8080/videostream.cgi?resolution=32&user=admin&pwd=");
  EXPECT_EQ(TZVIPCameraAPI::GetStopURL(&camera, zvdUpLeft), "");
  EXPECT_EQ(TZVIPCameraAPI::SetPropURL(&camera, zvcp_VideoMode, "3"), "");
  EXPECT_EQ(TZVIPCameraAPI::SetPropURL(&camera, zvcp_Hue, "3"), "");

  struct TCase {
    TZVUserAccess Access;
    TZVCamMethods Methods;
    bool Users;
  };
  const TZVCamMethods all{zvcm_VideoStream, zvcm_SnapShot, zvcm_Move, zvcm_LedOn, zvcm_LedOff};
  for (const TCase& row : {TCase{uaVisitor, {zvcm_VideoStream, zvcm_SnapShot}, false},
                           TCase{uaOperator, {zvcm_VideoStream, zvcm_SnapShot, zvcm_Move}, false},
                           TCase{uaAdmin, all, true}, TCase{uaNone, all, false}}) {
    camera.DoSetUserAccess(row.Access);
    EXPECT_EQ(TZVIPCameraAPI::GetAccessibleMethods(&camera, zvcpNone), row.Methods) << row.Access;
    EXPECT_EQ(camera.GetAccessibleCamProperties().Contains(zvcp_Users), row.Users) << row.Access;
  }

  camera.LockCommands();
  EXPECT_FALSE(TZVIPCameraAPI::GetAPIType(&camera, type));
  EXPECT_EQ(TZVIPCameraAPI::GetMJpegURL(&camera), "");
  camera.UnlockCommands();

  camera.DoSetIPCameraTypes({zvctTrendnet});
  camera.SetRTSPPort(0);
  EXPECT_EQ(TZVIPCameraAPI::GetH264URL(&camera), "rtsp://admin:@10.0.0.5/Streaming/Channels/1");
  EXPECT_EQ(TZVIPCameraAPI::GetAvailableMethods(&camera, zvcpNone),
            (TZVCamMethods{zvcm_VideoStream, zvcm_SnapShot}));
  EXPECT_FALSE(TZVIPCameraAPI::NeedsMoveTimer(&camera, zvdUpLeft));
}

// The makers' classes are the facade's makers, for those who build requests themselves.
TEST(CameraControl, TheMakersClassesAreTheFacadesMakers) {
  TZVCamera camera;
  camera.SetCameraHost("cam");
  camera.SetCameraPort(8080);
  camera.SetUserName("admin");
  camera.SetUserPassword("p w");
  camera.DoSetUserAccess(uaAdmin);
  camera.DoSetDLinkModelIndex(4);
  struct TRow {
    TZVCameraType Maker;
    std::string (*MJpeg)(TZVCamera&);
    std::string (*H264)(TZVCamera&);
    TZVCamProperties (*Properties)(TZVCamPropertyGroup);
  };
  const TRow rows[] = {
      {zvctPanasonic, TZVPanasonicAPI::GetMJpegURL, TZVPanasonicAPI::GetH264URL,
       TZVPanasonicAPI::GetAvailableProperties},
      {zvctDLink, TZVDLinkAPI::GetMJpegURL, TZVDLinkAPI::GetH264URL,
       TZVDLinkAPI::GetAvailableProperties},
      {zvctAxis, TZVAxisAPI::GetMJpegURL, TZVAxisAPI::GetH264URL,
       TZVAxisAPI::GetAvailableProperties},
  };
  for (const TRow& row : rows) {
    camera.DoSetIPCameraTypes({row.Maker});
    EXPECT_EQ(row.MJpeg(camera), TZVIPCameraAPI::GetMJpegURL(&camera)) << row.Maker;
    EXPECT_EQ(row.H264(camera), TZVIPCameraAPI::GetH264URL(&camera)) << row.Maker;
    for (const TZVCamPropertyGroup group : {zvcpImageSettings, zvcpParameters}) {
      EXPECT_EQ(row.Properties(group), TZVIPCameraAPI::GetAvailableProperties(&camera, group));
    }
  }
  EXPECT_EQ(TZVAxisAPI::DoGetCGI("cam", 8080, "com/ptz", "admin", "p w", "move=up"),
            "http://admin:p%20w@cam:8080/axis-cgi/com/ptz.cgi?move=up");
  std::string move;
  std::string second;
  TZVIPCameraAPI::GetMoveURLs(&camera, zvdUp, move, second);
  EXPECT_EQ(TZVAxisAPI::GetMoveURL(camera, zvdUp), move);
  EXPECT_EQ(TZVDLinkAPI::GetModelIndex(TZVDLinkAPI::GetModelName("<product>DCS-900</product>")), 4);
  EXPECT_EQ(TZVDLinkAPI::GetSnapshopCommand(camera),
            TZVDLinkAPI::DoGetSnapshopCommand("cam", 8080, "admin", "p w", 4));
  EXPECT_EQ(TZVFoscamAPI_Ver1_2::GetCGI(camera, "getDevInfo", "&a=1"),
            "http://cam:8080/cgi-bin/CGIProxy.fcgi?cmd=getDevInfo&a=1&usr=admin&pwd=p%20w");
  EXPECT_EQ(TZVFoscamAPI_Ver1_2::SetAlarmServiceURL_Snap(camera),
            TZVFoscamAPI_Ver1_2::SetAlarmServiceURL(camera, 2));
  EXPECT_EQ(TZVFoscamAPI_Ver1_2::SetNetworkURL(camera, 1), "") << "one URL only";
  EXPECT_EQ(TZVFoscamAPI_Ver1_2::GetChannelName(camera), "Sub");
  camera.DoSetIPCameraTypes({zvctFoscam});
  camera.DoSetProtocolVersion(zvpvVer1_2);
  EXPECT_EQ(TZVFoscamAPI_Ver1_2::GetStopURL(camera, zvdLeft),
            TZVIPCameraAPI::GetStopURL(&camera, zvdLeft));
}

// The first generation's own calls are the ones the facade hands out, and reach the camera.
TEST(CameraFirstGeneration, TheClassReadsParsesAndWritesEachGroupAndRunsTheDevice) {
  using API = TZVFoscamAPI_Ver1;
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  TZVCameraParameters& model = camera.Parameters();
  struct TRow {
    TZVCamPropertyGroup Group;
    TZVCamAPIGetFunction Get;
    TZVCamAPIParseProcedure Parse;
    TZVCamAPIURLFunction SetURL;
    std::function<std::string()> Value;
    std::string FromCamera;
    std::string Reply;
    std::string FromReply;
  };
  const auto text = [](auto value) { return std::to_string(static_cast<int>(value)); };
  const TRow rows[] = {
      {zvcpNetwork, API::GetNetwork, API::ParseNetwork, API::SetNetworkURL,
       [&] { return model.Network().IPAddr(); }, "192.168.1.20", "var ip='10.0.0.9';", "10.0.0.9"},
      {zvcpDateTimeParameter, API::GetDateTime, API::ParseDateTime, API::SetDateTimeURL,
       [&] { return model.DateTimeParameter().NTPServer(); }, "time.nist.gov",
       "var ntp_svr='pool.example';", "pool.example"},
      {zvcpWirelessLan, API::GetWirelessLan, API::ParseWirelessLan, API::SetWirelessLanURL,
       [&] { return model.WirelessLan().NetworkNames().at(0); }, "home", "var wifi_ssid='cafe';",
       "cafe"},
      {zvcpADSL, API::GetADSL, API::ParseADSL, API::SetADSLURL, [&] { return model.ADSL().User(); },
       "", "var pppoe_user='dsl';", "dsl"},
      {zvcpMailService, API::GetMailService, API::ParseMailService, API::SetMailServiceURL,
       [&] { return model.MailService().Sender(); }, "cam@example", "var mail_sender='x@example';",
       "x@example"},
      {zvcpFtpService, API::GetFtpService, API::ParseFtpService, API::SetFtpServiceURL,
       [&] { return model.FtpService().Server(); }, "ftp.example", "var ftp_svr='files.example';",
       "files.example"},
      {zvcpAlarmService, API::GetAlarmService, API::ParseAlarmService, API::SetAlarmServiceURL,
       [&] { return text(model.AlarmService().MotionDetectEnabled()); }, "1",
       "var alarm_motion_armed=0;", "0"},
      {zvcpPTZSettings, API::GetPTZSettings, API::ParsePTZSettings, API::SetPTZSettingsURL,
       [&] { return text(model.PTZSettings().LedMode()); }, "1", "var led_mode=2;", "2"},
      {zvcpDecoder, API::GetDecoder, API::ParseDecoder, API::SetDecoderURL,
       [&] { return text(model.Decoder().Bitrate()); }, "9600", "var decoder_baud=4098;", "115200"},
      {zvcpParameters, API::GetCameraParameters, API::ParseCameraParameters, nullptr,
       [&] { return model.Alias(); }, "door", "var alias='gate';", "gate"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Group);
    EXPECT_EQ(TZVIPCameraAPI::GetGetFunc(&camera, row.Group), row.Get);
    EXPECT_EQ(TZVIPCameraAPI::GetSetURLFunc(&camera, row.Group), row.SetURL);
    EXPECT_EQ(row.Get(camera), zvroRead);
    EXPECT_EQ(row.Value(), row.FromCamera);
    row.Parse(camera, row.Reply);
    EXPECT_EQ(row.Value(), row.FromReply);
    if (!row.SetURL) continue;
    EXPECT_TRUE(row.SetURL(camera, 0).starts_with("http://127.0.0.1:"));
    EXPECT_EQ(row.SetURL(camera, 1), "") << "one URL for each group";
  }

  const std::pair<std::string_view, std::function<bool()>> operations[] = {
      {"wifi_scan.cgi", [&] { return API::WirelessLanScan(camera); }},
      {"get_wifi_scan_result.cgi", [&] { return API::GetWirelessLanScanResults(camera); }},
      {"upgrade_firmware.cgi?file=fw%201.bin&",
       [&] { return API::UpgradeFirmware(camera, "fw 1.bin"); }},
      {"reboot.cgi", [&] { return API::Reboot(camera); }},
      {"restore_factory.cgi", [&] { return API::RestoreFactorySettings(camera); }},
  };
  for (const auto& [script, call] : operations) {
    EXPECT_TRUE(call()) << script;
    EXPECT_TRUE(fake.Requests().back().starts_with(script)) << fake.Requests().back();
  }
  EXPECT_EQ(model.WirelessLan().NetworkNames(), (TStrings{"home", "cafe"}));

  for (int direction = zvdHome; direction <= zvdDownRight; ++direction) {
    const auto move = static_cast<TZVCamMovementEx>(direction);
    std::string url;
    std::string second;
    TZVIPCameraAPI::GetMoveURLs(&camera, move, url, second);
    EXPECT_EQ(API::GetMoveURL(camera, move), url);
    EXPECT_EQ(API::GetStopURL(camera, move), TZVIPCameraAPI::GetStopURL(&camera, move));
  }
  EXPECT_EQ(API::GetStopURL(camera, zvdUpLeft), "");
}

// A maker that names ranges gives each of its settings its own, and zeros with a step of 1 for
// a setting it has none of; a maker that names none leaves every value as it was.
TEST(CameraControl, EachMakerGivesItsOwnPictureRanges) {
  using TGet = bool (*)(TZVColorControlProperty, int&, int&, int&, int&);
  struct TRow {
    const char* Maker;
    TGet Get;
    TZVColorControlProperty Property;
    std::tuple<bool, int, int, int, int> Range;  // known, min, max, default, step
  };
  const TRow rows[] = {
      {"Foscam 1",
       TZVFoscamAPI_Ver1::GetColorControlPropertyRange,
       zvccpBrightness,
       {true, 0, 255, 128, 1}},
      {"Foscam 1", TZVFoscamAPI_Ver1::GetColorControlPropertyRange, zvccpHue, {false, 0, 0, 0, 1}},
      {"Foscam 2",
       TZVFoscamAPI_Ver1_2::GetColorControlPropertyRange,
       zvccpSharpness,
       {true, 0, 100, 50, 1}},
      {"Axis", TZVAxisAPI::GetColorControlPropertyRange, zvccpBrightness, {true, 1, 9999, 5000, 1}},
      {"Axis", TZVAxisAPI::GetColorControlPropertyRange, zvccpContrast, {false, 0, 0, 0, 1}},
      {"Panasonic",
       TZVPanasonicAPI::GetColorControlPropertyRange,
       zvccpBrightness,
       {true, -4, 4, 0, 1}},
      {"D-Link", TZVDLinkAPI::GetColorControlPropertyRange, zvccpBrightness, {false, 7, 7, 7, 7}},
  };
  for (const TRow& row : rows) {
    int low = 7, high = 7, def = 7, step = 7;
    const bool known = row.Get(row.Property, low, high, def, step);
    EXPECT_EQ(std::tuple(known, low, high, def, step), row.Range)
        << row.Maker << " " << +row.Property;
  }
}

TEST(CameraControl, RepliesAreReadByWholeKeys) {
  const std::string reply = "var ftp_port=21;\r\nvar port=80;\nvar pwd='a;b';\nvar x=1\r\nvar e=;";
  EXPECT_EQ(ReplyText(reply, "port"), "80");
  EXPECT_EQ(ReplyText(reply, "ftp_port"), "21");
  EXPECT_EQ(ReplyText(reply, "pwd"), "a;b");
  EXPECT_EQ(ReplyText(reply, "x"), "1");
  EXPECT_EQ(ReplyValue(reply, "e"), std::optional<std::string>(""));
  EXPECT_EQ(ReplyValue(reply, "missing"), std::nullopt);
  EXPECT_EQ(ReplyInt(reply, "pwd", 7), 7);
  EXPECT_THROW(ReplyStrictInt(reply, "pwd"), EConvertError);
  EXPECT_TRUE(ReplyBool("a=yes", "a"));
  EXPECT_FALSE(ReplyBool("a=0", "a"));
}

TEST(CameraControl, PanasonicAndDLinkAddresses) {
  TZVCamera camera;
  camera.SetCameraHost("cam");
  camera.DoSetIPCameraTypes({zvctPanasonic});
  camera.DoSetVideoResolution(zv1024_768);
  camera.DoSetQuality(qtFavorMotion);
  EXPECT_EQ(TZVIPCameraAPI::GetMJpegURL(&camera),
            "http://cam/nphMotionJpeg?Resolution=640x480&Quality=Motion");
  EXPECT_EQ(TZVIPCameraAPI::SetPropURL(&camera, zvcp_FocusDist, "3"), "");
  EXPECT_EQ(TZVIPCameraAPI::SetPropURL(&camera, zvcp_FocusDist, "2"),
            "http://cam/Set?Func=Focus&Kind=0&Dist=2");
  EXPECT_EQ(TZVIPCameraAPI::SetPropURL(&camera, zvcp_Brightness, "7"), "") << "no level code";
  std::string url1, url2;
  TZVIPCameraAPI::GetMoveURLs(&camera, zvdUpLeft, url1, url2);
  EXPECT_NE(url1.find("Direction=PanLeft"), std::string::npos);
  EXPECT_NE(url2.find("Direction=TiltUp"), std::string::npos);
  EXPECT_TRUE(TZVIPCameraAPI::NeedsMoveTimer(&camera, zvdUpLeft));
  EXPECT_FALSE(TZVIPCameraAPI::NeedsMoveTimer(&camera, zvdHPatrol));
  camera.SetUserName("a b");
  camera.SetCameraPort(8080);
  EXPECT_TRUE(TZVIPCameraAPI::SetPropURL(&camera, zvcp_Brightness, "1")
                  .starts_with("http://a%20b:@cam:8080/Set?"));

  camera.DoSetIPCameraTypes({zvctDLink, zvctAxis});
  TZVIPCamAPIType type{};
  ASSERT_TRUE(TZVIPCameraAPI::GetAPIType(&camera, type));
  EXPECT_EQ(type, zvcatDLink);
  int low = 1, high = 1, def = 1, step = 7;
  EXPECT_FALSE(
      TZVIPCameraAPI::GetColorControlPropertyRange(&camera, zvccpBrightness, low, high, def, step));
  EXPECT_EQ(std::tuple(low, high, def), std::tuple(0, 0, 0));
  EXPECT_EQ(DLinkModelIndex("dcs-3110"), 1);
  EXPECT_EQ(DLinkModelIndex("DCS-900"), 4);
  EXPECT_EQ(DLinkModelIndex("DCS-9000"), 0);
  EXPECT_EQ(DLinkModelName("x<product>DCS-930L</product>"), "DCS-930L");
  EXPECT_EQ(TZVIPCameraAPI::GetMJpegURL(&camera), "") << "a model of no group";
  camera.DoSetDLinkModelIndex(2);
  EXPECT_EQ(TZVIPCameraAPI::GetMJpegURL(&camera), "http://a%20b:@cam:8080/mjpeg.cgi");
  camera.DoSetUserAccess(uaPresent);
  EXPECT_EQ(TZVIPCameraAPI::GetAccessibleProperties(&camera, zvcpParameters),
            (TZVCamProperties{zvcp_dmID, zvcp_dmVersion, zvcp_dmAlias}));
}

TEST(CameraMoves, PanasonicRepeatsAMoveUntilItStops) {
  TFakeCamera fake;
  TControlledCamera watched(fake, zvsmNoWait);
  TZVCamera& camera = watched.Camera;
  camera.DoSetIPCameraTypes({zvctPanasonic});
  const auto moves = [&] {
    return std::ranges::count_if(fake.Requests(), [](const std::string& request) {
      return request.starts_with("nphControlCamera");
    });
  };
  EXPECT_TRUE(camera.MoveLeft());
  ASSERT_TRUE(PumpUntil([&] { return moves() >= 3; }));
  EXPECT_TRUE(camera.MoveLeftStop());
  ASSERT_TRUE(PumpUntil([&] { return !camera.AreCommandsLocked(); }));
  const auto sent = moves();
  PumpFor(400);  // four periods of the 100 ms repeat: a timer left running would send again
  EXPECT_EQ(moves(), sent);
}

// The commands of the second generation that the fake was sent, in order.
std::vector<std::string> Commands(const TFakeCamera& fake) { return SentValues(fake, "cmd"); }

TEST(CameraSecondGeneration, AccountsPictureAndStreams) {
  TFakeCamera fake;
  TControlledCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  camera.DoSetProtocolVersion(zvpvVer1_2);

  ASSERT_TRUE(camera.RefreshUsers());
  EXPECT_EQ(camera.Users().UserNames(), (TStrings{"admin", "guest"})) << "its count is not trusted";
  EXPECT_EQ(camera.Users()[1].Password(), "g");
  EXPECT_EQ(camera.Users()[1].Access(), uaVisitor);

  size_t first = fake.Requests().size();
  camera.AddUser("bob", "p&w", uaOperator);
  auto query = fake.Query(first);
  EXPECT_EQ(query["cmd"], "addAccount");
  EXPECT_EQ(query["usrName"], "bob");
  EXPECT_EQ(query["usrPwd"], "p&w");
  EXPECT_EQ(query["privilege"], "1");
  camera.ModifyUser(2, "robert", "p&w", uaOperator);
  query = fake.Query(first + 1);
  EXPECT_EQ(query["cmd"], "changeUserNameAndPwdTogether");
  EXPECT_EQ(query["usrName"], "bob");
  EXPECT_EQ(query["newUsrName"], "robert");
  const size_t sent = fake.Requests().size();
  camera.Users()[1].SetAccess(uaAdmin);  // guest's password is known: delete and add
  EXPECT_EQ(fake.Requests().size(), sent + 2);
  camera.Users()[1].SetPassword("");
  const size_t afterPassword = fake.Requests().size();
  camera.Users()[1].SetAccess(uaOperator);  // no password: the camera cannot take it
  EXPECT_EQ(fake.Requests().size(), afterPassword);
  for (const std::string& request : fake.Requests()) {
    EXPECT_EQ(request.find("=User"), std::string::npos) << request;
  }

  camera.SetContrast(40);
  first = fake.Requests().size() - 5;
  EXPECT_NE(fake.Requests()[first].find("setContrast&constrast=40"), std::string::npos);
  EXPECT_EQ(camera.GetContrast(), 40);

  // No-wait: both halves of a flip go, mirroring first.
  camera.SetCommandMode(zvsmNoWait);
  fake.Set("cmd:mirrorVideo", 0, 200);
  EXPECT_TRUE(camera.SetFlipHorizontallyFlipVertically(true, false));
  ASSERT_TRUE(PumpUntil([&] { return watched.Moved.size() == 2; }));
  std::vector<std::string> commands = Commands(fake);
  const auto mirror = std::ranges::find(commands, "mirrorVideo");
  ASSERT_NE(mirror, commands.end());
  EXPECT_EQ(*(mirror + 1), "flipVideo");
  EXPECT_EQ(camera.Flip(), 2);
  camera.SetCommandMode(zvsmWait);

  EXPECT_NE(TZVIPCameraAPI::GetMJpegURL(&camera).find("cmd=snapPicture2&usr=admin"),
            std::string::npos);
  EXPECT_EQ(
      TZVIPCameraAPI::GetStopURL(&camera, zvdHome).find("cmd=ptzStopRun") != std::string::npos,
      true);
  EXPECT_TRUE(camera.MoveLeft());
  EXPECT_EQ(Commands(fake).back(), "ptzMoveRight") << "the picture is mirrored";

  // An H.264 stream is set up on its own channel (and the picture read back); the second channel
  // is switched to H.264 too.
  struct TStream {
    uint16_t Channel;
    const char* TypeCommand;
    long Formats;
    const char* Path;
  };
  for (const TStream& stream : {TStream{1, "getMainVideoStreamType", 0, "/videoMain"},
                                TStream{2, "getSubVideoStreamType", 1, "/videoSub"}}) {
    camera.SetCameraChannel(stream.Channel);
    const size_t from = Commands(fake).size();
    const std::string url = TZVIPCameraAPI::GetH264URL(&camera);
    const std::vector<std::string> all = Commands(fake);
    ASSERT_GE(all.size(), from + 2);
    EXPECT_EQ(all[from], stream.TypeCommand);
    EXPECT_EQ(all[from + 1], "setVideoStreamParam");
    EXPECT_EQ(
        std::count(all.begin() + static_cast<ptrdiff_t>(from), all.end(), "setSubStreamFormat"),
        stream.Formats);
    EXPECT_TRUE(url.ends_with(stream.Path)) << url;
  }

  const size_t before = fake.Requests().size();
  {
    TControlledCamera another(fake);
    another.Camera.DoSetProtocolVersion(zvpvVer1_2);
  }
  EXPECT_EQ(fake.Requests().size(), before) << "destroying a camera sends nothing";
}

}  // namespace
}  // namespace vidpack::test
