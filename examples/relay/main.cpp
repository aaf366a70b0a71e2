// A relay media server: serves one TCP port (and the next one for datagrams) until it is
// interrupted. Usage: relay [port]
#include <vidpack/vidpack.h>

#include <QCoreApplication>
#include <csignal>
#include <iostream>

namespace {

std::atomic<bool> gStop = false;

void OnSignal(int) { gStop = true; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  vidpack::TPackage package;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  const int port = argc > 1 ? std::atoi(argv[1]) : 8080;
  vidpack::TZVMediaServer server;
  server.SetHTTPPort(static_cast<uint16_t>(port));
  server.SetUDPPort(static_cast<uint16_t>(port + 1));
  server.OnStart = [](vidpack::TZVMediaServer*, vidpack::TZVProtocol protocol) {
    std::cout << (protocol == vidpack::zvpUDP ? "UDP" : "TCP") << " service started" << std::endl;
  };
  server.OnError = [&](vidpack::TZVMediaServer*, vidpack::TZVProtocol protocol) {
    std::cerr << (protocol == vidpack::zvpUDP ? "UDP" : "TCP") << " port is taken" << std::endl;
    app.exit(1);
  };
  server.OnUserConnect = [](vidpack::TZVMediaServer*, const std::string& guid,
                            vidpack::TZVMediaType type) {
    std::cout << guid << " polls " << vidpack::ConvertMediaTypeToStr(type) << std::endl;
  };
  server.SetHTTPActive(true);
  server.SetUDPActive(true);

  vidpack::TTimer watch;
  watch.SetInterval(200);
  watch.OnTimer = [&](vidpack::TObject*) {
    if (gStop) app.quit();
  };
  watch.SetEnabled(true);
  const int result = app.exec();
  std::cout << "stopped" << std::endl;
  return result;
}
