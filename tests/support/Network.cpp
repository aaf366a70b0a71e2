/*
 * Gives tests ports of their own and both ends of a TCP connection. A connection keeps the bytes
 * it received beyond what was asked for, so that reads by delimiter and by count can be mixed. The
 * scripted server accepts on one thread and runs its script on another for each client; its
 * shutdown depends on the order in which these threads are woken and joined.
 */
#include "tests/support/Network.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "tests/support/Wait.h"

namespace vidpack::test {
namespace {

sockaddr_in Loopback(int port) {
  return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
}

template <class TAddress>
bool Bind(int descriptor, const TAddress& address) {
  return bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

void Enable(int descriptor, int level, int option) {
  const int on = 1;
  setsockopt(descriptor, level, option, &on, sizeof on);
}

// The descriptor, or -1.
int Connect(int port) {
  const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    Enable(descriptor, IPPROTO_TCP, TCP_NODELAY);
    return descriptor;
  }
  close(descriptor);
  return -1;
}

// Binds without SO_REUSEADDR, so a port with remnants of old connections also counts as used.
bool IsUnused(int port, int type) {
  const int descriptor = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  const bool unused = Bind(descriptor, Loopback(port));
  close(descriptor);
  return unused;
}

// An abstract socket name is a machine-wide claim that ends with this process.
bool Claim(int port) {
  sockaddr_un name = {.sun_family = AF_UNIX};
  // Writing from the second byte leaves the first one zero, which makes the name abstract: no file
  // appears that would have to be removed.
  std::snprintf(name.sun_path + 1, sizeof name.sun_path - 1, "vidpack-test-port-%d", port);
  const int descriptor = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // The descriptor stays open on purpose, as closing it would give up the claim. A second claim of
  // the port fails, even from this process.
  if (Bind(descriptor, name)) return true;
  close(descriptor);
  return false;
}

}  // namespace

int FreePort() {
  std::random_device random;
  // Below the range from which the kernel picks the ports of outgoing connections.
  std::uniform_int_distribution ports(12000, 32000);
  for (;;) {
    const int port = ports(random);
    // Claim comes last, so that a port that fails the bind checks is not claimed for nothing.
    if (IsUnused(port, SOCK_STREAM) && IsUnused(port, SOCK_DGRAM) && Claim(port)) return port;
  }
}

void WaitForPort(int port) {
  const auto accepts = [port] {
    // The probe is a real connection, closed at once: the server sees a client that sends nothing.
    const int descriptor = Connect(port);
    return descriptor >= 0 && close(descriptor) == 0;
  };
  if (!PumpUntil(accepts)) throw std::runtime_error("Nothing listens on " + std::to_string(port));
}

TConnection TConnection::To(int port) {
  int descriptor = -1;
  if (!PumpUntil([&] { return (descriptor = Connect(port)) >= 0; })) {
    throw std::runtime_error("Cannot connect to " + std::to_string(port));
  }
  return TConnection(descriptor);
}

TConnection::~TConnection() { close(FDescriptor); }

bool TConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would kill the
    // test. One call may take only part of the bytes, hence the loop.
    const ssize_t sent =
        TEMP_FAILURE_RETRY(send(FDescriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    if (sent < 0) return false;
    bytes.remove_prefix(sent);
  }
  return true;
}

bool TConnection::ReadMore() {
  char block[65536];
  const ssize_t count = TEMP_FAILURE_RETRY(recv(FDescriptor, block, sizeof block, 0));
  if (count > 0) FUnread.append(block, count);
  return count > 0;
}

std::string TConnection::ReadUntil(std::string_view end) {
  while (FUnread.find(end) == std::string::npos) {
    if (!ReadMore()) return {};
  }
  // What follows `end` stays in FUnread: of "ab\r\n\r\ncd", ReadHead gives the first 6 bytes and
  // leaves "cd" for the next read.
  return Read(FUnread.find(end) + end.size());
}

std::string TConnection::Read(size_t count) {
  while (FUnread.size() < count && ReadMore()) {
  }
  std::string bytes = FUnread.substr(0, count);
  FUnread.erase(0, count);
  return bytes;
}

void TConnection::WaitForClose() {
  while (ReadMore()) FUnread.clear();
}

// Unlike close, this wakes a thread blocked in recv and keeps the descriptor number reserved until
// the destructor.
void TConnection::Shutdown() const { shutdown(FDescriptor, SHUT_RDWR); }

TScriptedServer::TScriptedServer(std::function<void(TConnection&)> script, int port)
    : FScript(std::move(script)),
      FPort(port),
      FListener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  Enable(FListener, SOL_SOCKET, SO_REUSEADDR);
  if (!Bind(FListener, Loopback(port)) || listen(FListener, SOMAXCONN) != 0) {
    throw std::runtime_error("Cannot listen on " + std::to_string(port));
  }
  FAcceptor = std::thread([this] { Accept(); });
}

TScriptedServer::~TScriptedServer() {
  // The order matters. Shutdown makes accept4 fail, so that the acceptor returns; after the join
  // nothing adds to FClients, and the loop can go over it without a lock. The client threads are
  // joined when the list is destroyed, which is before FScript goes.
  shutdown(FListener, SHUT_RDWR);
  FAcceptor.join();
  close(FListener);
  for (const TClient& client : FClients) client.Connection.Shutdown();
}

std::string TScriptedServer::URL(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + std::string(path);
}

void TScriptedServer::Accept() {
  for (;;) {
    const int descriptor = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (descriptor < 0 && (errno == EINTR || errno == ECONNABORTED)) continue;
    if (descriptor < 0) return;
    Enable(descriptor, IPPROTO_TCP, TCP_NODELAY);
    ++FConnectionCount;
    // Done is the last thing a client thread sets, so joining it here hardly holds up the
    // acceptor.
    FClients.remove_if([](const TClient& client) { return client.Done.load(); });
    // The thread keeps this reference; a list does not move its elements when others come or go.
    TClient& client = FClients.emplace_back(descriptor);
    client.Thread = std::jthread([this, &client] {
      FScript(client.Connection);
      client.Connection.Shutdown();
      client.Done = true;
    });
  }
}

}  // namespace vidpack::test
