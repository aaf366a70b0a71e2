// A camera's commands and its search beside the bare requests that they make, all against one
// lighttpd on loopback that answers at once.
#include <vidpack/camera/MZVCamera.h>

#include "bench/Bench.h"
#include "tests/support/WebServer.h"

namespace vidpack::bench {
namespace {

// What a first-generation camera answers, as files.
void ServeCamera(const test::TWebServer& server) {
  server.Put("decoder_control.cgi", "ok.\n");
  server.Put("get_status.cgi", "var sys_ver='11.37.2.49';\n");
  server.Put("get_camera_params.cgi", "var brightness=96;\nvar contrast=4;\n");
  server.Put("camera_control.cgi", "ok.\n");
  server.Put("get_params.cgi", "var user1_name='admin';\nvar user1_pri=2;\nvar alias='door';\n");
  server.Put("get_misc.cgi", "var led_mode=1;\n");
}

void Aim(TZVCamera& camera, const test::TWebServer& server) {
  camera.SetCameraHost("127.0.0.1");
  camera.SetCameraPort(static_cast<uint16_t>(server.Port()));
  camera.SetUserName("admin");
  camera.DoSetIPCameraTypes({zvctFoscam});
  camera.DoSetUserAccess(uaAdmin);
}

VIDPACK_COMPARISON(CameraWaitedCommand) {
  const test::TWebServer server;
  ServeCamera(server);
  TZVCamera camera;
  Aim(camera, server);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) +
                          "/decoder_control.cgi?command=4&user=admin&pwd=";
  const double bare = SecondsPerCall(200, [&] { Assert(camera.ExecuteURL(url)); });
  const double waited = SecondsPerCall(200, [&] { Assert(camera.MultiExecute(url, zvcmdNone)); });
  Report(state, {"A waited camera command, against its bare request and 10 ms", "us", waited * 1e6,
                 (bare + 0.010) * 1e6, AtMost, 1});
}

VIDPACK_COMPARISON(CameraSearchAnsweredAtOnce) {
  const test::TWebServer server;
  ServeCamera(server);
  TZVCamera camera;
  Aim(camera, server);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
  // The search makes a connect check, four probe requests and eleven reads of the groups.
  constexpr int kRequests = 16;
  const double bare = SecondsPerCall(100, [&] { camera.ExecuteStr(base + "get_params.cgi"); });
  const double search = SecondsPerCall(10, [&] {
    camera.SetCameraHost("127.0.0.1");
    camera.SetCameraPort(static_cast<uint16_t>(server.Port()));
    Assert(camera.SearchCamera({zvctFoscam}));
  });
  Report(state, {"A search of a camera that answers at once, against its requests", "ms",
                 search * 1e3, kRequests * bare * 1e3, AtMost, 3});
}

}  // namespace
}  // namespace vidpack::bench
