// Peers on loopback. They use the system's sockets directly, so that they share no mistake with
// the library.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <thread>

namespace vidpack::test {

// A port that nothing uses and that no test running beside this one is given.
int FreePort();

// Waits until something accepts connections on the port. Throws after the time limit.
void WaitForPort(int port);

// One end of a TCP connection. Reads block until the bytes come or the connection ends.
class TConnection {
 public:
  explicit TConnection(int descriptor) : FDescriptor(descriptor) {}
  static TConnection To(int port);
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  // False when the other end has gone.
  bool Send(std::string_view bytes);
  // Up to and including `end`; empty when the connection ends first.
  std::string ReadUntil(std::string_view end);
  // An HTTP or RTSP head with its blank line.
  std::string ReadHead() { return ReadUntil("\r\n\r\n"); }
  // Fewer than `count` only when the connection ends.
  std::string Read(size_t count);
  // Discards what comes until the connection ends: a peer that stalls.
  void WaitForClose();
  // Any thread.
  void Shutdown() const;

 private:
  bool ReadMore();

  int FDescriptor;
  std::string FUnread;
};

// Runs `script` for every connection, each on a thread of its own. The connection closes when the
// script returns; the destructor ends them all.
class TScriptedServer {
 public:
  explicit TScriptedServer(std::function<void(TConnection&)> script, int port = FreePort());
  ~TScriptedServer();

  int Port() const { return FPort; }
  std::string URL(std::string_view path = "/") const;
  int ConnectionCount() const { return FConnectionCount; }

 private:
  struct TClient {
    explicit TClient(int descriptor) : Connection(descriptor) {}
    TConnection Connection;
    std::atomic<bool> Done = false;
    std::jthread Thread;
  };

  void Accept();

  std::function<void(TConnection&)> FScript;
  int FPort;
  int FListener;
  std::atomic<int> FConnectionCount = 0;
  std::list<TClient> FClients;
  std::thread FAcceptor;
};

}  // namespace vidpack::test
