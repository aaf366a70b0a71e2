// Stream addresses: filling their placeholders, and showing them.
#include <vidpack/camera/MZVCamera.h>
#include <vidpack/foundation/Mzvformatinfo.h>

namespace vidpack {
namespace {

constexpr size_t npos = std::string::npos;

// In any letter case.
void Replace(std::string& text, std::string_view placeholder, std::string_view value) {
  for (size_t at = 0; (at = FindText(text, placeholder, at)) != npos; at += value.size()) {
    text.replace(at, placeholder.size(), value);
  }
}

void ReplaceSize(std::string& url, TZVVideoResolution resolution) {
  if (resolution == zvDefault) {
    for (const char* parameter :
         {"?[WIDTH]x[HEIGHT]", "&Size=[WIDTH]x[HEIGHT]", "&resolution=[WIDTH]x[HEIGHT]",
          "&resolution=[WIDTH]%C3%97[HEIGHT]"}) {
      Replace(url, parameter, "");
    }
    return;
  }
  TSize size = {640, 480};
  if (resolution <= zv1900_1280) GetSizeFromResolution(resolution, size.Width, size.Height);
  Replace(url, "[WIDTH]", std::to_string(size.Width));
  Replace(url, "[HEIGHT]", std::to_string(size.Height));
}

bool NamesSecret(std::string_view key) {
  return FindText(key, "pw") != npos || FindText(key, "pas") != npos || StartsText(key, "auth");
}

}  // namespace

std::string PrepareURL(const TZVCamera& camera, std::string_view urlTemplate) {
  std::string url(urlTemplate);
  const uint16_t port = FindText(url, "rtsp://") != npos ? camera.RTSPPort() : camera.CameraPort();
  Replace(url, "IPADDRESS", camera.CameraHost() + (port != 0 ? ":" + std::to_string(port) : ""));
  ReplaceSize(url, camera.VideoResolution());
  Replace(url, "[CHANNEL]", std::to_string(camera.CameraChannel()));
  Replace(url, "[FPS]", std::to_string(camera.FramePerSecInt()));
  Replace(url, "[USERNAME]", PercentEncode(camera.UserName()));
  Replace(url, "[PASSWORD]", PercentEncode(camera.UserPassword()));
  Replace(url, "[AUTH]",
          PercentEncode(EncodeBase64(camera.UserName() + ":" + camera.UserPassword())));
  return url;
}

// Cameras also take a login as key=value pairs in the path.
std::string HideSecretsInURL(std::string_view url) {
  std::string shown = DeleteUserFromURL(url);
  for (size_t equals = 0; (equals = shown.find('=', equals)) != npos; ++equals) {
    const size_t key = shown.find_last_of("/?&;", equals) + 1;
    if (!NamesSecret(std::string_view(shown).substr(key, equals - key))) continue;
    shown.replace(equals + 1, shown.find('&', equals) - (equals + 1), "***");
  }
  return shown;
}

}  // namespace vidpack
