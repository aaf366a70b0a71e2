#include "tests/camera/FakeCamera.h"

#include "tests/support/Files.h"
#include "tests/support/Network.h"

namespace vidpack::test {

TFakeCamera::TFakeCamera()
    : FPort(FreePort()),
      FProcess({kPython, "-B", SourceFile("tests/camera/fake_camera.py"), std::to_string(FPort)}) {
  FProcess.ReadLine();
  WaitForPort(FPort);
}

std::string TFakeCamera::Get(const std::string& path) const {
  TConnection connection = TConnection::To(FPort);
  connection.Send("GET " + path + " HTTP/1.1\r\nHost: camera\r\nConnection: close\r\n\r\n");
  const std::string head = connection.ReadHead();
  const size_t at = head.find("Content-Length: ");
  const size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
  return connection.Read(length);
}

TStrings TFakeCamera::Requests() const {
  const std::string log = Get("/__log");
  TStrings lines;
  for (const std::string_view line : Split(log, '\n')) {
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

std::map<std::string, std::string> TFakeCamera::Query(size_t index) const {
  const TStrings requests = Requests();
  if (index >= requests.size()) return {};
  const std::string& request = requests[index];
  const size_t mark = request.find('?');
  const std::string decoded = RunPythonFile(
      "tests/camera/parse_query.py", {mark == std::string::npos ? "" : request.substr(mark + 1)});
  std::map<std::string, std::string> query;
  for (const std::string_view line : Split(decoded, '\n')) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string value;
    for (size_t i = tab + 1; i + 1 < line.size(); i += 2) {
      value += static_cast<char>(std::stoi(std::string(line.substr(i, 2)), nullptr, 16));
    }
    query[std::string(line.substr(0, tab))] = value;
  }
  return query;
}

void TFakeCamera::Set(const std::string& script, int status, int delayMs,
                      std::optional<std::string> body, int dripMs) const {
  std::string path = "/__set?script=" + script + "&status=" + std::to_string(status) +
                     "&delay_ms=" + std::to_string(delayMs) + "&drip_ms=" + std::to_string(dripMs);
  if (body) path += "&body=" + PercentEncode(*body);
  Get(path);
}

void TFakeCamera::SetBodyFile(const std::string& script, const std::string& path) const {
  Get("/__set?script=" + script + "&status=0&body_file=" + PercentEncode(path));
}

void TFakeCamera::Aim(TZVCamera& camera) const {
  camera.SetDeviceType(zvdtIPCamera);
  camera.SetCameraHost("127.0.0.1");
  camera.SetCameraPort(static_cast<uint16_t>(FPort));
  camera.SetUserName("admin");
  camera.SetUserPassword("");
  camera.DoSetIPCameraTypes({zvctFoscam});
  camera.DoSetProtocolVersion(zvpvVer1);
  camera.DoSetUserAccess(uaAdmin);
}

}  // namespace vidpack::test
