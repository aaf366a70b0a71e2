// What an IP camera answers when its maker's interface reads it: the "key=value" lists, the XML
// results and the parameter lists, stored in the camera and its parameter model, and then built
// into the requests that would write them back. The first line chooses the maker and what is read
// ("<maker> <action>", two numbers); the rest holds the answer bodies, one for each request,
// split at "\n====\n". Each goes out as a whole HTTP reply, so that the fuzzer spends its time on
// the bodies. An Axis camera's parameter list is also read as the search's preparation reads it.
// libFuzzer flags: -detect_leaks=0 -max_len=16384 -dict=tests/fuzz/MakerReplies.dict
// The leak check after each input would race the server's threads and blame buffers that a thread
// it has not seen yet holds; the sanitizer tests check the same code for leaks at exit. Answers
// run longer than the fuzzer's first choice of length, and the dictionary has numbers at the edges.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/control/MZVCamMakers.h>
#include <vidpack/camera/control/MZVCameraParameters.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

namespace {

struct TMaker {
  TZVCameraType Type;
  TZVProtocolVersion Version;
};
constexpr TMaker kMakers[] = {{zvctFoscam, zvpvVer1},
                              {zvctFoscam, zvpvVer1_2},
                              {zvctPanasonic, zvpvVer1},
                              {zvctDLink, zvpvVer1},
                              {zvctAxis, zvpvVer1}};
// The methods that read an answer; after them come the groups, zvcpAll to zvcpUsers.
constexpr TZVCamMethod kMethods[] = {zvcm_wlScanResults, zvcm_dmLog};
constexpr int kActions = std::size(kMethods) + zvcpUsers;

// The number at the front of `text`, and `text` past it and one separator.
int Number(std::string_view& text) {
  int number = 0;
  size_t at = 0;
  for (; at < text.size() && at < 4 && text[at] >= '0' && text[at] <= '9'; ++at) {
    number = number * 10 + (text[at] - '0');
  }
  text.remove_prefix(std::min(at + 1, text.size()));
  return number;
}

// Each body as a whole reply, and then empty ones for the requests that remain: a camera that
// hangs up would have the client wait and try again.
std::vector<std::string> AsReplies(std::string_view bodies) {
  constexpr int kEmptyReplies = 64;
  std::vector<std::string> replies = fuzz::Replies(bodies);
  replies.resize(replies.size() + kEmptyReplies);
  for (std::string& reply : replies) {
    reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
            std::to_string(reply.size()) + "\r\n\r\n" + reply;
  }
  return replies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = fuzz::Text(data, size);
  const TMaker& maker = kMakers[static_cast<size_t>(Number(input)) % std::size(kMakers)];
  const int action = Number(input) % kActions;

  // A D-Link camera's model, as its search probe reads it.
  (void)DLinkModelIndex(DLinkModelName(input));

  const TInetHandle unused = fuzz::ReplyServer().Serve(AsReplies(input));
  TZVCamera camera;
  camera.SetDeviceType(zvdtIPCamera);
  camera.SetCameraHost("127.0.0.1");
  camera.SetCameraPort(fuzz::ReplyServer().Port());
  camera.SetUserName("admin");
  camera.SetSearchHTTPTimeOut(zvtShort);
  camera.DoSetIPCameraTypes({maker.Type});
  camera.DoSetProtocolVersion(maker.Version);
  camera.DoSetUserAccess(uaAdmin);
  TZVCameraParameters& model = camera.Parameters();
  try {
    if (action < static_cast<int>(std::size(kMethods))) {
      std::string result;
      model.CallMethodRes(kMethods[action], result);
    } else {
      const auto group = static_cast<TZVCamPropertyGroup>(action - std::size(kMethods) + zvcpAll);
      model.DoGetProperties(group);
    }
    // An Axis camera's parameter list, as the search's preparation reads it.
    if (maker.Type == zvctAxis) {
      const std::string list(input);
      AxisParseCameraParameters(camera, list);
      AxisParseNetwork(camera, list);
      AxisParseMailService(camera, list);
      AxisParseFtpService(camera, list);
      AxisParsePTZSettings(camera, list);
      (void)ReplyBool(list, "Network.UPnP.Enabled");
      AxisParseDateTime(camera, list);
    }
    // What was read, as the camera's clock and as the requests that would write it back.
    (void)model.DateTimeParameter().Now();
    (void)model.DateTimeParameter().GetTimeZoneStr();
    for (int group = zvcpDateTimeParameter; group <= zvcpPTZSettingsLed; ++group) {
      for (int index = 0; index < 3; ++index) {
        (void)TZVIPCameraAPI::SetToCameraURL(&camera, static_cast<TZVCamPropertyGroup>(group),
                                             index);
      }
    }
  } catch (const EConvertError&) {
    // A reader's word that a value is none of its kind.
  }
  return 0;
}
