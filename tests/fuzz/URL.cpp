// Addresses and the values in them, as users, cameras and replies give them: the client's URL
// helpers, and a camera that is given the address.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/netclient/MZVInet.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty input is not turned away: the address and the key are then both empty and still go
  // through each call.
  const std::string_view input = fuzz::Text(data, size);
  const size_t line = input.find('\n');
  const std::string_view url = input.substr(0, line);
  // Without a line break the whole input is the address. That case needs its own test, because
  // npos + 1 wraps to 0 and would make the key the whole input too.
  const std::string_view key = line == input.npos ? "" : input.substr(line + 1);

  std::string scheme, host, path, user, password, port;
  ParseURL(url, scheme, host, path, user, password, port);
  uint16_t number = 0;
  ParseURL2(url, host, path, number, 0);
  ParseURL2(url, host, path, number, 554);
  ExtractUserFromURL(url, user, password);
  (void)AddUserToURL(DeleteUserFromURL(url), "user:secret@");
  (void)URLDecode(url);
  (void)URLDecode(URLEncode(url));
  (void)DecodeBase64(url);
  (void)URL_GetValue(url, key);
  (void)URL_GetValueInt(url, key, 0);
  // Text that is no boolean may raise EConvertError here, which counts as an answer. An exception
  // of another type leaves the target, and libFuzzer reports it as a crash.
  try {
    (void)URL_GetValueBool(url, key);
  } catch (const EConvertError&) {
  }
  (void)XML_GetValue(url, key);
  (void)XML_GetValueInt(url, key, 0);
  (void)URLC_GetValue(url, key);
  (void)GetHeaderParam(url, key);
  (void)GetHeaderValue(url, key);
  std::string hostPort(url);
  GetSeparationHostPort(hostPort, number, 80);
  (void)HideSecretsInURL(url);

  TZVCamera camera;
  camera.SetURL(std::string(url));
  camera.SetUserName(std::string(key));
  (void)camera.GetExtractCameraHost();
  (void)camera.GetExtractCameraPort();
  (void)PrepareURL(camera, url);
  return 0;
}
