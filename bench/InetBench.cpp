// The HTTP client beside curl, both against one lighttpd on loopback. curl's times are its own
// figures for the transfers, so the start of its process does not count.
#include <vidpack/netclient/MZVInet.h>
#include <vidpack/platform/Text.h>

#include <algorithm>

#include "bench/Bench.h"
#include "tests/support/Clips.h"
#include "tests/support/WebServer.h"

namespace vidpack::bench {
namespace {

// The median of `count` transfers on one connection.
double CurlSeconds(const test::TWebServer& server, int count) {
  const std::string times =
      test::RunCommand({"curl", "-sf", "-o", "/dev/null", "-w", "%{time_total}\n",
                        server.URL("/file?[1-" + std::to_string(count) + "]")});
  std::vector<double> seconds;
  for (const auto line : Split(Trim(times), '\n')) seconds.push_back(test::PointNumber(line));
  std::ranges::sort(seconds);
  return seconds[seconds.size() / 2];
}

// With a new handle each time, as a camera command has.
void Fetch(const test::TWebServer& server, std::span<uint8_t> block) {
  const TInetHandle inet(InternetOpen());
  int status = 0;
  Assert(InternetConnect(inet, "127.0.0.1", server.Port()) &&
         HttpSendRequest(HttpOpenRequest(inet, "GET", "/file")) && HttpQueryInfo(inet, status) &&
         status == 200);
  for (size_t count = 0; !IsBodyComplete(inet);) {
    Assert(InternetReadFile(inet, block, count) && count > 0);
  }
}

VIDPACK_COMPARISON(HTTPDownload) {
  constexpr size_t kMegabytes = 100;
  const test::TWebServer server;
  server.Put("file", std::string(kMegabytes * 1'000'000, 'x'));
  TBytes block(1 << 20);
  const double ours = SecondsPerCall(3, [&] { Fetch(server, block); });
  Report(state, {"HTTP download of 100 MB, against curl", "MB/s", kMegabytes / ours,
                 kMegabytes / CurlSeconds(server, 15), AtLeast, 0.7});
}

VIDPACK_COMPARISON(HTTPSmallRequest) {
  const test::TWebServer server;
  server.Put("file", "ok");
  TBytes block(4096);
  const double ours = SecondsPerCall(500, [&] { Fetch(server, block); });
  Report(state, {"Small HTTP request on a pooled connection, against curl", "us", ours * 1e6,
                 CurlSeconds(server, 2500) * 1e6, AtMost, 2});
}

}  // namespace
}  // namespace vidpack::bench
