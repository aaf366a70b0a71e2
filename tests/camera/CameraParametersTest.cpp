/*
 * Drives a camera's settings model against a fake camera that answers scripted replies and keeps a
 * list of the requests it was sent. The usual path is to read a group, change one value through a
 * setter, then look at the request that went out, the read-back that follows it and the status
 * reported through OnSetProperty. Requests are found by position, so a test takes the request
 * count just before a change and indexes from there. Cameras speak the first generation's scripts
 * with "var name=value" replies until DoSetProtocolVersion switches them to the second, with
 * "cmd=" queries and XML replies. The later tests feed extreme numbers, false counts and very long
 * answers, and check that what is stored stays bounded.
 */
#include <gtest/gtest.h>
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCamMakers.h>

#include <ctime>
#include <functional>
#include <limits>
#include <map>

#include "tests/camera/FakeCamera.h"
#include "tests/support/Files.h"
#include "tests/support/HostileCamera.h"

namespace vidpack::test {
namespace {

// Ties a camera aimed at the fake to a log of the statuses it reports. The handler captures this,
// so an object of this type has to stay where it was built: a copy or a move would leave the
// handler writing to the old one.
struct TModelCamera {
  explicit TModelCamera(const TFakeCamera& fake) {
    fake.Aim(Camera);
    Camera.OnSetProperty = [this](TObject*, int status) { Statuses.push_back(status); };
  }
  // Declared before Camera, and so destroyed after it: a status reported while the camera is being
  // torn down still finds the vector alive.
  std::vector<int> Statuses;
  TZVCamera Camera;
};

// Reads the root and then its groups, and tells whether all of them succeeded. GetProperties()
// stands on the left of && so that one failed group does not keep the later ones from being read.
bool ReadAll(TZVCameraParameters& model) {
  bool all = model.GetProperties();
  for (TZVParamGroup* group : model.Groups()) all = group->GetProperties() && all;
  return all;
}

// Reads the first generation's groups, then changes four of them in turn. Each change costs two
// requests, the write and its read-back, so the writes sit at before, before + 2, before + 4 and
// before + 6. A change added in between shifts the later positions.
TEST(CameraParameters, FirstGenerationGroupsRoundTrip) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  TZVCameraParameters& model = watched.Camera.Parameters();
  ASSERT_TRUE(ReadAll(model));
  EXPECT_TRUE(watched.Statuses.empty()) << "reading sends nothing back";

  EXPECT_EQ(model.Alias(), "door");
  EXPECT_EQ(model.Network().HttpPort(), "81") << "not ftp_port";
  EXPECT_EQ(model.FtpService().Port(), "21");
  EXPECT_EQ(model.FtpService().Password(), "a;b");
  EXPECT_TRUE(model.FtpService().UploadImageEnabled());
  EXPECT_EQ(model.DateTimeParameter().NTPServer(), "time.nist.gov");
  EXPECT_EQ(model.DateTimeParameter().GetTimeZoneStr(), "GMT 1");
  EXPECT_NEAR(static_cast<double>(model.DateTimeParameter().Now()), 1700000000.0, 30.0);
  EXPECT_EQ(model.AlarmService().MotionDetectSensitivity(), 10);
  // An hour holds four bits, so 15 means that the whole hour is on. Here day 2 is on from hour 8
  // to hour 15 and off from hour 16.
  EXPECT_EQ(model.AlarmService().GetScheduler(8, 2), 15);
  EXPECT_EQ(model.AlarmService().GetScheduler(15, 2), 15);
  EXPECT_EQ(model.AlarmService().GetScheduler(16, 2), 0);
  EXPECT_EQ(model.AlarmService().GetArea(0, 0), -1);
  EXPECT_EQ(model.Decoder().Bitrate(), 9600);
  EXPECT_EQ(model.PTZSettings().PatrolRate(), 80);
  EXPECT_EQ(model.MailService().ReceiverTexts(), TStrings{"a@example"});

  // One change: one request that carries the rest as it was, then the group is read back.
  const size_t before = fake.Requests().size();
  model.FtpService().SetUploadInterval(7);
  TStrings requests = fake.Requests();
  ASSERT_EQ(requests.size(), before + 2);
  EXPECT_TRUE(requests[before].starts_with("set_ftp.cgi?"));
  auto query = fake.Query(before);
  // The camera's own login travels as cam_user, apart from user and pwd, which here are the
  // account for the FTP server. The password holds a semicolon, the character that also ends a
  // value in this generation's replies.
  EXPECT_EQ(query["cam_user"], "admin");
  EXPECT_EQ(query["user"], "up");
  EXPECT_EQ(query["pwd"], "a;b");
  EXPECT_EQ(query["upload_interval"], "7");
  EXPECT_EQ(watched.Statuses, std::vector<int>{0});
  EXPECT_EQ(model.FtpService().UploadInterval(), 7);

  // The schedule and the sensitivity go back as they came.
  model.AlarmService().SetScheduler(0, 1, 1);
  // Eight hours of four bits fill one 32-bit number. Hours 8 to 15 of day 2 are schedule_mon_1,
  // all ones, or 4294967295, and hour 0 of day 1 is the lowest four bits of schedule_sun_0, where
  // the value 1 just set arrives unchanged.
  query = fake.Query(before + 2);
  EXPECT_EQ(query["schedule_mon_1"], "4294967295");
  EXPECT_EQ(query["schedule_sun_0"], "1");
  // The scales differ: the model read this sensitivity as 10, and it goes back to the camera as 0.
  EXPECT_EQ(query["motion_sensitivity"], "0");

  model.Decoder().SetBitrate(2400);
  // The bitrate crosses the wire as a code, not as the number itself: 2400 is sent as 11, and the
  // read-back turns the code into 2400 again.
  EXPECT_EQ(fake.Query(before + 4)["baud"], "11");
  EXPECT_EQ(model.Decoder().Bitrate(), 2400);

  model.Network().SetIPAddr("");
  // An empty address asks for a dynamic one. The query then starts with mask, without an address
  // before it, and the read-back reports DynamicIP().
  EXPECT_TRUE(fake.Requests()[before + 6].starts_with("set_network.cgi?mask="));
  EXPECT_TRUE(model.Network().DynamicIP());
  EXPECT_EQ(watched.Statuses, (std::vector<int>{0, 0, 0, 0}));
}

// Key slots are positional. The first slot is empty and the second holds the key, so dropping the
// empty one would move the key into another slot on the next write.
TEST(CameraParameters, WirelessKeysKeepTheirSlotsAndScansAreBounded) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  TZVWirelessLan& wireless = watched.Camera.Parameters().WirelessLan();
  ASSERT_TRUE(wireless.GetProperties());
  std::optional<TZVWirelessNetworkItem> network = wireless.CurrentConnection();
  ASSERT_TRUE(network);
  EXPECT_EQ(network->SSID(), "home");
  EXPECT_EQ(network->WEP().DefaultTXKey(), 1);
  ASSERT_EQ(network->WEP().Keys().Count(), 2);
  EXPECT_EQ(network->WEP().Keys()[0].Key(), "");
  EXPECT_EQ(network->WEP().Keys()[1].Key(), "abcde");

  const size_t before = fake.Requests().size();
  network->SetSSID("home 2");
  auto query = fake.Query(before);
  EXPECT_EQ(query["ssid"], "home 2");
  EXPECT_EQ(query["key1"], "");
  EXPECT_EQ(query["key2"], "abcde");
  // The model counts keys from 1 and this camera from 0, so the default key 1 is sent as 0.
  EXPECT_EQ(query["defkey"], "0");
  EXPECT_EQ(watched.Statuses, std::vector<int>{0});
  EXPECT_EQ(wireless.CurrentConnection()->WEP().Keys()[1].Key(), "abcde") << "read back in place";

  ASSERT_TRUE(wireless.GetScanResults());  // the camera claims two billion networks
  EXPECT_EQ(wireless.NetworkNames(), (TStrings{"home", "cafe"}));
  fake.Set("get_wifi_scan_result", 401);
  EXPECT_FALSE(wireless.GetScanResults());
  EXPECT_EQ(wireless.NetworkNames(), (TStrings{"home", "cafe"})) << "a refusal wipes nothing";
}

// Every object below the wireless and mail groups sends its whole group once for each change,
// as the camera has it after the change, and a change to an equal value sends nothing.
TEST(CameraParameters, TheObjectsBelowAGroupSendItOnceForEachChange) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  TZVCameraParameters& model = watched.Camera.Parameters();
  // Runs one change, checks that it made exactly two requests and returns the query of the first,
  // the write. The count is an EXPECT and the test goes on after a failure, so when nothing was
  // sent an empty map is returned instead of asking the fake for a request that does not exist.
  const auto sent = [&](const std::function<void()>& change) {
    const size_t before = fake.Requests().size();
    change();
    EXPECT_EQ(fake.Requests().size(), before + 2) << "the group, then its read-back";
    return fake.Requests().size() > before ? fake.Query(before)
                                           : std::map<std::string, std::string>{};
  };
  TZVWirelessLan& wireless = model.WirelessLan();
  ASSERT_TRUE(wireless.GetProperties());
  // An item works as a handle on a network in the model: changes made through this local variable
  // are sent to the camera, and it stays usable after the read-backs that follow them.
  TZVWirelessNetworkItem home = wireless.Networks()[0];
  EXPECT_EQ(sent([&] { home.WEP().Keys()[1].SetKey("fghij"); })["key2"], "fghij");
  // Sent counting from 0, so key 2 of the model is defkey 1.
  EXPECT_EQ(sent([&] { home.WEP().SetDefaultTXKey(2); })["defkey"], "1");
  EXPECT_EQ(sent([&] { home.SetWiFiNetworkType(zvntAdhoc); })["mode"], "1");
  const size_t before = fake.Requests().size();
  home.WEP().Keys()[1].SetKey("fghij");
  EXPECT_EQ(fake.Requests().size(), before);
  EXPECT_EQ(watched.Statuses.back(), 0);

  // This camera keeps one network, and the read-back says so; a model without a camera keeps
  // what it is given.
  TZVCamera other;
  TZVWirelessNetworkCollection& networks = other.Parameters().WirelessLan().Networks();
  networks.Add();
  TZVWirelessNetworkItem added = networks.Add();
  EXPECT_EQ(added.SSID(), "SSID1");
  EXPECT_EQ(added.Quality(), -1) << "until a scan";
  // Takes the keys and the default key from a network that belongs to another camera's model. The
  // keys include the "fghij" set above, and the default is the 2 set there.
  added.SetWEP(home.WEP());
  EXPECT_EQ(added.WEP().Keys()[1].Key(), "fghij");
  EXPECT_EQ(added.WEP().DefaultTXKey(), 2);
  TStrings names;
  networks.AssignTo(names);
  EXPECT_EQ(names, (TStrings{"SSID0", "SSID1"}));
  // Removes the network that the handle refers to. Using the handle afterwards throws instead of
  // reading some other entry.
  networks.Delete(1);
  EXPECT_THROW(added.SSID(), EListError) << "the network is gone";

  TZVMailService& mail = model.MailService();
  ASSERT_TRUE(mail.GetProperties());
  other.Parameters().MailService().Authentication().Init(true, "me", "p&w", zvtlsNone);
  // The whole authentication is given as one value, so user and password arrive in a single write.
  // The ampersand has to be escaped in the URL, or the password would end at "p" in the parsed
  // query.
  const auto query =
      sent([&] { mail.SetAuthentication(other.Parameters().MailService().Authentication()); });
  EXPECT_EQ(query.at("user"), "me");
  EXPECT_EQ(query.at("pwd"), "p&w");
  TStrings receivers;
  mail.Receivers().AssignTo(receivers);
  EXPECT_EQ(receivers, TStrings{"a@example"});
  EXPECT_EQ(mail.Receivers()[0].Receiver(), "a@example");
}

// Sets apart the ways in which a write ends without reaching the camera. An equal value reports
// status 0, a locked camera takes the value into the model and reports nothing, and a camera of
// the zvdtWebCamera type reports status 1.
TEST(CameraParameters, EqualLockedAndForeignWrites) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  TZVCameraParameters& model = watched.Camera.Parameters();
  ASSERT_TRUE(model.FtpService().GetProperties());
  const size_t before = fake.Requests().size();

  model.FtpService().SetServer("ftp.example");
  EXPECT_EQ(watched.Statuses, std::vector<int>{0}) << "equal: done, nothing sent";
  watched.Camera.LockCommands();
  model.FtpService().SetServer("elsewhere");
  watched.Camera.UnlockCommands();
  EXPECT_EQ(model.FtpService().Server(), "elsewhere");
  EXPECT_EQ(watched.Statuses.size(), 1u) << "locked: silence";
  EXPECT_EQ(fake.Requests().size(), before);

  // An error page, an empty reply or nobody: the model stays.
  fake.Set("get_params", 401);
  // The camera's stored server is "ftp.example", so a read that had gone through would have
  // replaced "elsewhere". That the value stays shows that both failed reads left the model alone.
  EXPECT_FALSE(model.FtpService().GetProperties());
  fake.Set("get_params", 0, 0, "");
  EXPECT_FALSE(model.FtpService().GetProperties());
  EXPECT_EQ(model.FtpService().Server(), "elsewhere");
  EXPECT_EQ(model.FtpService().Password(), "a;b");

  watched.Camera.SetDeviceType(zvdtWebCamera);
  model.FtpService().SetServer("third");
  EXPECT_EQ(watched.Statuses, (std::vector<int>{0, 1}));
}

// What a camera offers takes in every group of its model, besides its picture, users and moves.
TEST(CameraParameters, TheCameraOffersWhatItsModelOffers) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  const TZVCamera& camera = watched.Camera;
  TZVCameraParameters& model = watched.Camera.Parameters();
  EXPECT_TRUE(camera.GetAvailableCamProperties().Contains(zvcp_netIPAddr));
  EXPECT_TRUE(camera.GetAccessibleCamProperties().Contains(zvcp_netIPAddr));
  // A union equal to its left side means that the right side adds nothing, so this tests that the
  // camera's set contains the model's set.
  EXPECT_EQ(camera.GetAvailableCamProperties() | model.GetAvailableCamProperties(),
            camera.GetAvailableCamProperties());
  EXPECT_EQ(camera.GetAccessibleCamMethods() | model.GetAccessibleCamMethods(),
            camera.GetAccessibleCamMethods());
  EXPECT_TRUE(camera.GetAccessibleCamMethods().Contains(zvcm_Move));
}

// A write of the whole model reads the whole model back before the write is reported.
TEST(CameraParameters, WholeModelWriteReadsEveryGroupBack) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  std::vector<int> prepared;
  watched.Camera.OnPrepared = [&](TObject*, int status) { prepared.push_back(status); };
  const size_t before = fake.Requests().size();

  // zvcpAll ties the given URL to the model as a whole, so the read-back covers the groups rather
  // than only the alias that the URL changes.
  watched.Camera.SetProperty(
      zvcpAll, "http://127.0.0.1:" + std::to_string(fake.Port()) + "/set_alias.cgi?alias=porch");
  const TStrings requests = fake.Requests();
  // More than one request must follow the write. A single read-back, as after a change of one
  // group, would give exactly before + 2 and fail.
  ASSERT_GT(requests.size(), before + 2);
  EXPECT_TRUE(requests[before].starts_with("set_alias.cgi?"));
  // The search starts one past the write, so a get_params read made earlier cannot satisfy it.
  EXPECT_NE(std::find_if(requests.begin() + static_cast<long>(before) + 1, requests.end(),
                         [](const std::string& r) { return r.starts_with("get_params.cgi"); }),
            requests.end());
  EXPECT_EQ(prepared, std::vector<int>{0});
  EXPECT_EQ(watched.Statuses, std::vector<int>{0});
  EXPECT_EQ(watched.Camera.Parameters().Alias(), "porch");
}

// Adds, edits and deletes a receiver, at two requests per step. The receivers are numbered from 1
// in the query and from 0 in the model, so Receivers()[0] is receiver1 and Delete(1) takes away
// b@example, which was receiver2.
TEST(CameraParameters, ReceiversAreSentOnceForEachChange) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  TZVMailService& mail = watched.Camera.Parameters().MailService();
  ASSERT_TRUE(mail.GetProperties());
  const size_t before = fake.Requests().size();

  mail.Receivers().AddReceiver("b@example");
  mail.Receivers()[0].SetReceiver("c@example");
  mail.Receivers().Delete(1);
  const TStrings requests = fake.Requests();
  ASSERT_EQ(requests.size(), before + 6);
  EXPECT_EQ(fake.Query(before)["receiver2"], "b@example");
  EXPECT_EQ(fake.Query(before + 2)["receiver1"], "c@example");
  auto last = fake.Query(before + 4);
  EXPECT_EQ(last["receiver1"], "c@example");
  EXPECT_EQ(last["receiver2"], "");
  for (const std::string& request : requests) {
    EXPECT_EQ(request.find("Receiver"), std::string::npos) << request;
  }
  EXPECT_EQ(mail.ReceiverTexts(), TStrings{"c@example"});
}

// In the second generation the alarm group is spread over three commands, so one setter call sends
// three writes and reports three statuses, one for each.
TEST(CameraParameters, SecondGenerationAlarmIsThreeRequests) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  watched.Camera.DoSetProtocolVersion(zvpvVer1_2);
  TZVAlarmService& alarm = watched.Camera.Parameters().AlarmService();
  ASSERT_TRUE(alarm.GetProperties());
  EXPECT_EQ(alarm.GetScheduler(23, 1), 4) << "bit 47: the second half of hour 23";
  EXPECT_EQ(alarm.GetScheduler(22, 1), 0);
  EXPECT_EQ(alarm.RecordSec(), 30);
  EXPECT_EQ(alarm.MotionDetectSensitivity(), 5);
  EXPECT_EQ(alarm.AlarmTriggerInterval(), 5);

  const size_t before = fake.Requests().size();
  // The camera still holds 30 seconds. If the URL with the recording time were built after the
  // first write's read-back, the 60 could be overwritten by the old value before it was sent.
  alarm.SetRecordSecs(60);
  EXPECT_EQ(watched.Statuses, (std::vector<int>{0, 0, 0}));
  std::vector<std::string> sets;
  const TStrings requests = fake.Requests();
  for (size_t i = before; i < requests.size(); ++i) {
    const auto query = fake.Query(i);
    // The read-backs are mixed in with the writes, so only commands that begin with "set" are
    // kept, in the order they were sent.
    if (query.at("cmd").starts_with("set")) sets.push_back(query.at("cmd"));
  }
  EXPECT_EQ(sets, (std::vector<std::string>{"setMotionDetectConfig", "setLocalAlarmRecordConfig",
                                            "setSnapConfig"}));
  // This is 2 to the power 47, the bit read above as hour 23. The schedule has two bits per hour
  // here against four in the first generation, so hour 23 owns bits 46 and 47, and the write must
  // bring back the same bit.
  EXPECT_EQ(fake.Query(before)["schedule0"], "140737488355328");
  // The model's interval is 5 above the camera's number: the 5 seconds read above go back as 0.
  EXPECT_EQ(fake.Query(before)["triggerInterval"], "0");
  EXPECT_EQ(alarm.RecordSec(), 60) << "every URL was built before the first read-back";

  TZVWirelessLan& wireless = watched.Camera.Parameters().WirelessLan();
  ASSERT_TRUE(wireless.GetScanResults());
  const TZVWirelessNetworkCollection& networks = wireless.Networks();
  ASSERT_EQ(networks.Count(), 2);
  EXPECT_EQ(networks[0].Mac(), "00:11:22:33:44:55");
  EXPECT_EQ(networks[0].Quality(), 80);
  EXPECT_EQ(networks[0].Encryption(), zvetWPA2_Personal_TKIP);
  EXPECT_EQ(networks[1].Encryption(), zvetWEP);
}

// A copy takes what lies beside a group's table too (clock, networks, receivers, schedule and
// area), sends nothing, and is sent once when it is given to the root.
TEST(CameraParameters, CopiesTakeTheWholeGroupAndAreSentWhenGiven) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  TZVCameraParameters& model = watched.Camera.Parameters();
  ASSERT_TRUE(ReadAll(model));

  TZVCamera other;  // no address: its model sends nothing
  TZVCameraParameters& copy = other.Parameters();
  EXPECT_EQ(copy.WirelessLan().CurrentConnectionIndex(), -1) << "no networks yet";
  // Copies the whole model into a camera that has no address, so the checks below read the copied
  // values and not an answer from the fake.
  other.SetCameraParameters(model);
  EXPECT_EQ(copy.Alias(), "door");
  EXPECT_EQ(copy.MailService().ReceiverTexts(), TStrings{"a@example"});
  EXPECT_EQ(copy.WirelessLan().NetworkNames(), TStrings{"home"});
  EXPECT_EQ(copy.WirelessLan().CurrentConnectionIndex(), 0);
  EXPECT_EQ(copy.AlarmService().GetScheduler(8, 2), 15);
  EXPECT_EQ(copy.AlarmService().GetArea(0, 0), -1);
  EXPECT_NEAR(static_cast<double>(copy.DateTimeParameter().Now()), 1700000000.0, 30.0);
  EXPECT_EQ(copy.FtpService().Password(), "a;b");
  // Groups can be assigned only from their own kind. Network settings given to the FTP group raise
  // an error rather than copying the fields that happen to match.
  EXPECT_THROW(copy.FtpService().Assign(copy.Network()), EConvertError);

  const size_t before = fake.Requests().size();
  // Edits the copy alone. The request count taken above would show it if either of these two
  // changes were sent.
  copy.AlarmService().SetScheduler(9, 2, 0);
  copy.DateTimeParameter().SetNTPServer("pool.example");
  model.SetAlarmService(copy.AlarmService());
  model.SetDateTimeParameter(copy.DateTimeParameter());
  EXPECT_EQ(model.AlarmService().GetScheduler(9, 2), 0);
  const TStrings requests = fake.Requests();
  ASSERT_EQ(requests.size(), before + 4) << "each group once, and read back";
  // Hour 9 is the second of the eight hours in this number, bits 4 to 7, worth 240. Clearing it
  // from 4294967295 leaves 4294967055.
  EXPECT_EQ(fake.Query(before)["schedule_mon_1"], "4294967055");
  EXPECT_EQ(fake.Query(before + 2)["ntp_server"], "pool.example");
  EXPECT_EQ(watched.Statuses, (std::vector<int>{0, 0}));

  // A model without a camera answers for none.
  const TZVCameraParameters alone(nullptr);
  EXPECT_EQ(alone.DeviceType(), zvdtIPCamera);
  EXPECT_EQ(alone.IPCameraTypesStr(), "NoCamera");
  EXPECT_EQ(alone.UserAccessStr(), "None");
  EXPECT_EQ(model.UserAccessStr(), "Admin");
  EXPECT_EQ(model.IPCameraTypesStr(), "Foscam");
}

// A camera may answer with any number, and with a word for a switch. Numbers are stored within the
// range that the model and the requests that write it back can carry (the sanitizer builds check
// the arithmetic on the way).
TEST(CameraParameters, NumbersOfAnySizeAreStoredAndSentBack) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  TZVCameraParameters& model = camera.Parameters();
  constexpr auto kMost = std::numeric_limits<int>::max();

  // Both numbers sit at the edge of their types. Adding 1 to this defkey to count from 1 would
  // overflow an int, and the lowest 64-bit time leaves no room to subtract anything from it.
  fake.Set("get_params", 0, 0,
           "var wifi_enable=1;\nvar wifi_encrypt=1;\nvar wifi_defkey=2147483647;\n"
           "var now=-9223372036854775808;\n");
  ASSERT_TRUE(model.WirelessLan().GetProperties());
  EXPECT_EQ(model.WirelessLan().CurrentConnection()->WEP().DefaultTXKey(), 1)
      << "no such key: the first";
  ASSERT_TRUE(model.DateTimeParameter().GetProperties());
  EXPECT_LT(model.DateTimeParameter().Now(), 0);
  size_t before = fake.Requests().size();
  model.DateTimeParameter().SetNTPServer("pool.example");
  EXPECT_EQ(fake.Query(before)["ntp_server"], "pool.example");

  camera.DoSetProtocolVersion(zvpvVer1_2);
  fake.Set("cmd:getPTZSpeed", 0, 0,
           "<CGI_Result><result>0</result><speed>2147483647</speed></CGI_Result>");
  fake.Set("cmd:getWifiConfig", 0, 0,
           "<CGI_Result><result>0</result><isUseWifi>1</isUseWifi><encryptType>1</encryptType>"
           "<defaultKey>2147483647</defaultKey></CGI_Result>");
  fake.Set("cmd:getMotionDetectConfig", 0, 0,
           "<CGI_Result><result>0</result><isEnable>yes</isEnable>"
           "<triggerInterval>2147483647</triggerInterval></CGI_Result>");
  ASSERT_TRUE(model.PTZSettings().DoGetProperties(zvcpPTZSettings));
  EXPECT_EQ(model.PTZSettings().PatrolUpRate(), 100) << "the fastest speed";
  ASSERT_TRUE(model.WirelessLan().GetProperties());
  EXPECT_EQ(model.WirelessLan().CurrentConnection()->WEP().DefaultTXKey(), 1);
  ASSERT_TRUE(model.AlarmService().GetProperties());
  // The model would hold the camera's number plus 5, which does not fit in an int, so the sum
  // stops at the largest int.
  EXPECT_EQ(model.AlarmService().AlarmTriggerInterval(), kMost);
  EXPECT_TRUE(model.AlarmService().MotionDetectEnabled()) << "a switch may be a word";

  // The last request of a command.
  const auto sent = [&](const std::string& command) {
    for (size_t i = fake.Requests().size(); i-- > 0;) {
      auto query = fake.Query(i);
      if (query["cmd"] == command) return query;
    }
    return std::map<std::string, std::string>();
  };
  model.AlarmService().SetRing(true);
  // The stored interval is the largest int, and taking off the 5 again gives a number that still
  // fits.
  EXPECT_EQ(sent("setMotionDetectConfig")["triggerInterval"], std::to_string(kMost - 5));
  model.PTZSettings().SetPatrolDownRate(kMost);
  // A rate far outside the normal scale still gives a positive speed, about a hundredth of the
  // rate, and does not wrap to a negative one.
  EXPECT_EQ(sent("setPTZSpeed")["speed"], "21474839");
  model.DateTimeParameter().SetNow(std::numeric_limits<int64_t>::min());
  EXPECT_FALSE(sent("setSystemTime")["year"].empty());

  // An Axis time zone of no zone leaves the one known.
  AxisParseDateTime(camera, "root.Time.POSIXTimeZone=EST5EDT\n");
  // POSIX counts hours west of Greenwich as positive: EST5EDT is 5 hours, or 5 times 3600 = 18000
  // seconds. The absurd offset below is rejected as a whole, and 18000 stays.
  EXPECT_EQ(model.DateTimeParameter().TimeZone(), 18000);
  AxisParseDateTime(camera, "root.Time.POSIXTimeZone=CET-999999999\n");
  EXPECT_EQ(model.DateTimeParameter().TimeZone(), 18000);
}

// The second generation gives a key's length beside it: 64 bits when it says 64, else 128. An
// empty slot stays and goes back as 64 bits.
TEST(CameraParameters, SecondGenerationKeysKeepTheirLengthAndSlot) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  watched.Camera.DoSetProtocolVersion(zvpvVer1_2);
  TZVWirelessLan& wireless = watched.Camera.Parameters().WirelessLan();
  // Leaves out key1, gives key2 without a length and key3 with one, so that a single reply covers
  // the empty slot, the default length and the stated length.
  fake.Set("cmd:getWifiConfig", 0, 0,
           "<CGI_Result><result>0</result><isUseWifi>1</isUseWifi><ssid>home</ssid>"
           "<encryptType>1</encryptType><key2>abcde</key2><key3>0123456789abc</key3>"
           "<key3Len>64</key3Len></CGI_Result>");
  ASSERT_TRUE(wireless.GetProperties());
  std::optional<TZVWirelessNetworkItem> network = wireless.CurrentConnection();
  ASSERT_TRUE(network);
  const TZVWEPKeyCollection keys = network->WEP().Keys();
  // The missing key1 still counts as a slot because later keys exist. Without it "abcde" would
  // move from the second slot to the first.
  ASSERT_EQ(keys.Count(), 3);
  EXPECT_EQ(keys[0].Key(), "");
  EXPECT_EQ(keys[1].KeyBits(), zveb128bits) << "no length given";
  EXPECT_EQ(keys[2].KeyBits(), zveb64bits);

  const size_t before = fake.Requests().size();
  network->SetSSID("home 2");
  auto query = fake.Query(before);
  EXPECT_EQ(query["cmd"], "setWifiSetting");
  EXPECT_EQ(query["key1Len"], "64");
  EXPECT_EQ(query["key2"], "abcde");
  EXPECT_EQ(query["key2Len"], "128");
  EXPECT_EQ(query["key3Len"], "64");
}

// The counts that the cameras send are read, and a hostile count costs no more than a camera has.
TEST(CameraParameters, CountsAreReadAndBounded) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  TZVWirelessLan& wireless = camera.Parameters().WirelessLan();
  // The camera says two networks but sends three entries. The count decides, so the leftover third
  // entry must not show up.
  fake.Set("get_wifi_scan_result", 0, 0,
           "var ap_number=2;\nvar ap_ssid[0]='home';\nvar ap_ssid[1]='cafe';\n"
           "var ap_ssid[2]='stale';\n");
  ASSERT_TRUE(wireless.GetScanResults());
  EXPECT_EQ(wireless.NetworkNames(), (TStrings{"home", "cafe"}));

  camera.DoSetProtocolVersion(zvpvVer1_2);
  fake.Set("cmd:getWifiList", 0, 0,
           "<CGI_Result><result>0</result><curCnt>1</curCnt><ap1>home+00:11+80+3</ap1>"
           "<ap2>stale+00:22+40+4</ap2></CGI_Result>");
  ASSERT_TRUE(wireless.GetScanResults());
  EXPECT_EQ(wireless.NetworkNames(), TStrings{"home"});

  // Builds an account list whose stated count and number of entries can differ, which lets the
  // count of slots be told apart from the accounts that are really there.
  const auto userList = [](int count, int names) {
    std::string list =
        "<CGI_Result><result>0</result><usrCnt>" + std::to_string(count) + "</usrCnt>";
    for (int i = 1; i <= names; ++i) {
      list += "<usr" + std::to_string(i) + ">u" + std::to_string(i) + "+0</usr" +
              std::to_string(i) + ">";
    }
    return list + "</CGI_Result>";
  };
  // Counts the password requests since the fake started, so callers compare two readings.
  const auto passwordRequests = [&] {
    const TStrings requests = fake.Requests();
    return std::ranges::count_if(requests, [](const std::string& r) {
      return r.find("cmd=getPassword") != std::string::npos;
    });
  };
  fake.Set("cmd:getUserList", 0, 0, userList(8, 3));
  ASSERT_TRUE(camera.RefreshUsers());
  EXPECT_EQ(camera.MaxUsers(), 8) << "the slots, not the names";
  EXPECT_EQ(camera.Users().Count(), 3);
  const auto before = passwordRequests();
  fake.Set("cmd:getUserList", 0, 0, userList(500, 500));
  ASSERT_TRUE(camera.RefreshUsers());
  EXPECT_EQ(camera.MaxUsers(), 32);
  EXPECT_EQ(camera.Users().Count(), 32);
  // Passwords are asked for one account at a time, so the limit of 32 accounts also limits the
  // requests: 32 less the first account is 31, where 500 accounts would have cost 499.
  EXPECT_EQ(passwordRequests() - before, 31) << "none for the first account";
}

// An answer is indexed once, and the index reads every key as a search of the whole answer does.
TEST(CameraParameters, IndexedAnswersReadAsSearchedOnes) {
  // Packs the awkward forms into one reply: a key that ends in another key, several pairs on one
  // line, an equals sign and a semicolon inside values, a long dotted path, a quote that never
  // closes and a last key with no value.
  const std::string keys =
      "var id='cam';\nvar ftp_port=21;var port=81;\nroot.Network.IPAddress=10.0.0.2\n"
      "x=a=b\nname=\"a;b\";rest=1\nroot.A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P.Q.Deep=1\nPort=82\n"
      "ap_ssid[0]='net';ap_ssid[1]=\"x\nlast=";
  for (const char* key : {"id",        "ID",        "port",   "ftp_port",   "Network.IPAddress",
                          "IPAddress", "IPADDRESS", "x",      "a",          "name",
                          "rest",      "Deep",      "Q.Deep", "ap_ssid[0]", "ap_ssid[1]",
                          "last",      "missing",   "d",      "",           "a b"}) {
    // Compares the two ways of reading with each other and not with fixed values, so a change to
    // the parsing rules has to be made in both.
    EXPECT_EQ(ReplyValue(TReplyKeys(keys), key), ReplyValue(keys, key)) << key;
  }
  // The same idea for tags: opening and closing tags in different case, a repeated tag, one that
  // never closes, a doubled bracket and an empty element.
  const std::string tags =
      "<CGI_Result><result>0</result><Mode>1</mode><mode>2</mode><ap1>'a'</ap1><ap1>b</ap1>"
      "<open>rest<x>1</X><<ap2>c</AP2></ap2><empty></empty>";
  for (const char* tag : {"result", "mode", "Mode", "ap1", "AP1", "ap2", "open", "x", "X", "empty",
                          "missing", "CGI_Result"}) {
    EXPECT_EQ(XML_HasValue(TReplyTags(tags), tag), XML_HasValue(tags, tag)) << tag;
    EXPECT_EQ(XML_GetValue(TReplyTags(tags), tag), XML_GetValue(tags, tag)) << tag;
  }
}

// Answers of megabytes and of thousands of entries cost one pass each, and a camera keeps no more
// networks or accounts than a camera has.
TEST(CameraParameters, LongAnswersAreReadInOnePassAndBounded) {
  TFakeCamera fake;
  TModelCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  TZVWirelessLan& wireless = camera.Parameters().WirelessLan();
  const TTempDir folder;
  // Padding of 14 MiB without any key. Placed in front of the entries, it makes a reader that
  // searches from the start for each key cross all of it every time.
  std::string filler;
  while (filler.size() < 14 << 20) filler += "a line of a camera's log, with no key in it at all\n";
  const auto firstScan = [](int count) {
    std::string reply = "var ap_number=" + std::to_string(count) + ";\n";
    for (int i = 0; i < count; ++i) {
      const std::string n = "[" + std::to_string(i) + "]";
      reply += "var ap_ssid" + n + "='net " + std::to_string(i) + "';\nvar ap_security" + n +
               "=0;\nvar ap_mode" + n + "=0;\n";
    }
    return reply;
  };
  std::string accounts;
  for (int i = 1; i <= 5000; ++i) {
    const std::string n = std::to_string(i);
    accounts += "var user" + n + "_name='u" + n + "';\nvar user" + n + "_pwd='';\nvar user" + n +
                "_pri=0;\n";
  }
  // The padding comes before the entries, and the stated count of 500 agrees with the entries
  // sent, so it is the model's own limit that cuts the list.
  std::string secondScan = "<CGI_Result><result>0</result><curCnt>500</curCnt>" + filler;
  for (int i = 1; i <= 500; ++i) {
    const std::string n = std::to_string(i);
    secondScan += "<ap" + n + ">net " + n + "+00:11+80+3</ap" + n + ">";
  }
  // Serves the body from a file, times one read of it and records the milliseconds under the given
  // name. The read must succeed as well as be quick, since a refused answer would also return
  // fast. The limit is 20 seconds, multiplied by kSanitizerRoom for slower builds.
  const auto timed = [&](const char* what, const std::string& script, const std::string& body,
                         const std::function<bool()>& read) {
    const std::string path = folder.File(script);
    WriteFile(path, body);
    fake.SetBodyFile(script, path);
    bool read_ = false;
    const int64_t ms = MillisecondsOf([&] { read_ = read(); });
    ::testing::Test::RecordProperty(what, static_cast<int>(ms));
    EXPECT_TRUE(read_) << what;
    // Without the index these took from 35 s to over 290 s.
    EXPECT_LT(ms, kSanitizerRoom * 20000) << what;
  };
  const auto scan = [&] { return wireless.GetScanResults(); };
  timed("ScanOf20000Ms", "get_wifi_scan_result", firstScan(20000), scan);
  EXPECT_EQ(wireless.NetworkNames().size(), size_t{kMostScannedNetworks});
  // Entries count from 0 in this generation, so a last name of "net 255" means that the first 256
  // were kept, in order.
  EXPECT_EQ(wireless.NetworkNames().back(), "net 255");
  timed("ScanAfter14MBMs", "get_wifi_scan_result", filler + firstScan(500), scan);
  EXPECT_EQ(wireless.NetworkNames().size(), size_t{kMostScannedNetworks});
  timed("AccountsOf5000Ms", "get_params", filler + accounts, [&] { return camera.RefreshUsers(); });
  EXPECT_EQ(camera.MaxUsers(), kMostCameraAccounts);
  EXPECT_EQ(camera.Users().Count(), kMostCameraAccounts);
  // The only key stands at the very end of about 15 MiB, so an index that stopped early would miss
  // it.
  timed("KeyAfter15MBMs", "get_params", filler + filler.substr(0, 1 << 20) + "var id='late';\n",
        [&] { return camera.Parameters().GetProperties(); });
  EXPECT_EQ(camera.Parameters().ID(), "late");

  camera.DoSetProtocolVersion(zvpvVer1_2);
  timed("SecondScanAfter14MBMs", "cmd:getWifiList", secondScan, scan);
  EXPECT_EQ(wireless.NetworkNames().size(), size_t{kMostScannedNetworks});
  // The second generation numbers its entries from 1, so the first one kept is "net 1".
  EXPECT_EQ(wireless.NetworkNames().front(), "net 1");
}

// This generation keeps wall time: with the computer's clock it is sent this computer's.
TEST(CameraParameters, SecondGenerationIsSentLocalWallTime) {
  const char* const zone = std::getenv("TZ");
  // Copied before setenv runs, which may invalidate the text that getenv returned. After that the
  // pointer serves only to tell whether TZ was set at all.
  const std::string oldZone = zone ? zone : "";
  // New York is hours away from UTC all year, so a UTC hour sent by mistake cannot pass for the
  // local one. tzset makes the C library take up the new zone.
  setenv("TZ", "America/New_York", 1);
  tzset();
  TFakeCamera fake;
  TModelCamera watched(fake);
  TZVCamera& camera = watched.Camera;
  camera.DoSetProtocolVersion(zvpvVer1_2);
  TZVDateTimeParameter& clock = camera.Parameters().DateTimeParameter();
  const size_t before = fake.Requests().size();
  clock.SetSyncWithPC(true);
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  bool found = false;
  for (size_t i = before; i < fake.Requests().size(); ++i) {
    auto query = fake.Query(i);
    if (query["cmd"] != "setSystemTime") continue;
    found = true;
    // Read within the same minute, or at its turn.
    const int hour = std::stoi(query["hour"]);
    // The local time is read after the request was sent, so the hour may have turned in between.
    // The modulo covers midnight: 23 sent and 0 read gives (23 + 1) % 24 = 0.
    EXPECT_TRUE(hour == local.tm_hour || (hour + 1) % 24 == local.tm_hour) << hour;
  }
  EXPECT_TRUE(found);
  // The zone belongs to the whole process, so it is put back for the tests that run later, and
  // removed if it was not set before. A return added above this point would skip that.
  if (zone) {
    setenv("TZ", oldZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace vidpack::test
