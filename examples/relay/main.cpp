// A relay media server: serves a TCP port, and the next one for datagrams, on every interface
// until it is interrupted. Senders push to it and receivers poll it (docs/media-server.md).
#include <vidpack/vidpack.h>

#include <QCoreApplication>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <string_view>

#include <malloc.h>

namespace {

constexpr char kUsage[] =
    "Usage: relay [PORT]\n"
    "Relays video, sound, data and files between the senders that push to it and the\n"
    "receivers that poll it. It serves TCP on PORT (8080 when none is given) and UDP on\n"
    "PORT + 1, on every interface, until it gets SIGINT or SIGTERM.\n"
    "It authenticates nobody: put it where only trusted clients reach it.\n"
    "\n"
    "  -h, --help  show this and exit\n";

std::atomic<bool> gStop = false;

void OnSignal(int) { gStop = true; }

// The TCP port, or 0 when the text is none that leaves room for the UDP one after it.
uint16_t ParsePort(std::string_view text) {
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port == 0 || port > 65534)
    return 0;
  return static_cast<uint16_t>(port);
}

}  // namespace

int main(int argc, char** argv) {
  uint16_t port = 8080;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i > 1) {
      std::fprintf(stderr, "relay: %s: one port only\n%s", argv[i], kUsage);
      return 2;
    }
    if (argument.starts_with('-') || (port = ParsePort(argument)) == 0) {
      std::fprintf(stderr, "relay: %s: not a port from 1 to 65534\n%s", argv[i], kUsage);
      return 2;
    }
  }

  // A host that runs for long fixes glibc's mmap threshold before the library starts, so that
  // the codecs' large blocks go back to the system when they are freed (docs/architecture.md).
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  QCoreApplication app(argc, argv);
  vidpack::TPackage package;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  vidpack::TZVMediaServer server;
  server.SetHTTPPort(port);
  server.SetUDPPort(static_cast<uint16_t>(port + 1));
  server.OnStart = [&](vidpack::TZVMediaServer*, vidpack::TZVProtocol protocol) {
    const bool udp = protocol == vidpack::zvpUDP;
    std::printf("relay: serving %s on 0.0.0.0:%u (every interface)\n", udp ? "UDP" : "TCP",
                udp ? server.UDPPort() : server.HTTPPort());
    std::fflush(stdout);
  };
  bool taken = false;
  server.OnError = [&](vidpack::TZVMediaServer*, vidpack::TZVProtocol protocol) {
    const bool udp = protocol == vidpack::zvpUDP;
    std::fprintf(stderr, "relay: %s port %u is taken\n", udp ? "UDP" : "TCP",
                 udp ? server.UDPPort() : server.HTTPPort());
    taken = true;
    app.exit(1);
  };
  server.OnUserConnect = [](vidpack::TZVMediaServer*, const std::string& guid,
                            vidpack::TZVMediaType type) {
    std::printf("relay: %s polls %s\n", guid.c_str(), vidpack::ConvertMediaTypeToStr(type).c_str());
    std::fflush(stdout);
  };
  server.SetHTTPActive(true);
  server.SetUDPActive(true);
  if (taken) return 1;

  vidpack::TTimer watch;
  watch.SetInterval(200);
  watch.OnTimer = [&](vidpack::TObject*) {
    if (gStop) app.quit();
  };
  watch.SetEnabled(true);
  const int result = app.exec();
  std::puts("relay: stopped");
  return result;
}
