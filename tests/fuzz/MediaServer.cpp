// What clients send to a media server: pushed packets and commands over TCP, with or without an
// HTTP head, polls, and datagrams. An input whose first byte is odd goes as one datagram.
// libFuzzer flags: -detect_leaks=0
// The leak check after each input would race the server's threads and blame buffers that a thread
// it has not seen yet holds; the sanitizer tests check the same code for leaks at exit.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vidpack/streaming/MZVMediaServer.h>

#include "tests/fuzz/support/Fuzz.h"

using namespace vidpack;

namespace {

TZVMediaServer* Server = nullptr;
int TCPPort = 0;
int UDPPort = 0;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void SendDatagram(TByteView bytes) {
  const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in address = Loopback(UDPPort);
  sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
         sizeof address);
  close(socket);
}

// Sends it all, then reads the answers until the server closes or falls silent for a moment.
void SendOverTCP(TByteView bytes) {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(TCPPort);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t count = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (count <= 0) break;
      sent += static_cast<size_t>(count);
    }
    shutdown(socket, SHUT_WR);
    pollfd watch = {socket, POLLIN, 0};
    uint8_t answer[65536];
    for (int round = 0; round < 20 && poll(&watch, 1, 20) > 0; ++round) {
      if (recv(socket, answer, sizeof answer, 0) <= 0) break;
    }
  }
  close(socket);
}

void StartServer() {
  TCPPort = test::FreePort();
  UDPPort = test::FreePort();
  Server = new TZVMediaServer;
  Server->SetHTTPPort(static_cast<uint16_t>(TCPPort));
  Server->SetUDPPort(static_cast<uint16_t>(UDPPort));
  Server->SetCmdOptions({zvcpUseSystemCmd, zvcpCmdAllUsers});
  Server->SetMaxGroupCount(64);
  Server->SetHTTPActive(true);
  Server->SetUDPActive(true);
  test::WaitForPort(TCPPort);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!Server) StartServer();
  const TByteView bytes(data + 1, size - 1);
  if (data[0] % 2) {
    SendDatagram(bytes);
  } else {
    SendOverTCP(bytes);
  }
  fuzz::Pump();
  return 0;
}
