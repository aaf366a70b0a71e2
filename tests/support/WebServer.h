// A real web server (lighttpd) and a real proxy (tinyproxy) on loopback.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/Files.h"
#include "tests/support/Network.h"
#include "tests/support/Process.h"

namespace vidpack::test {

class TWebServer {
 public:
  enum TLogin { NoLogin, Basic, Digest };

  struct TOptions {
    TLogin Login = NoLogin;  // for every path
    std::string User = "admin";
    std::string Password = "secret";
    std::string Realm = "camera";
    std::string Folder = "";  // empty for one of its own, which Put fills
    int ForwardToPort = 0;    // when set, what passes the login goes there, and is streamed back
    std::string MoreConfiguration = "";
  };

  TWebServer() : TWebServer(TOptions{}) {}
  explicit TWebServer(const TOptions& options);

  int Port() const { return FPort; }
  std::string URL(std::string_view path = "/") const;
  // Serves `content` as "/name".
  void Put(std::string_view name, std::string_view content) const;

 private:
  TTempDir FSettings;
  TTempDir FOwnFolder;
  std::string FFolder;
  int FPort = FreePort();
  std::optional<TProcess> FProcess;
};

// Tunnels to any port; with a user name, only after a Basic login.
class TProxyServer {
 public:
  explicit TProxyServer(const std::string& user = "", const std::string& password = "");

  int Port() const { return FPort; }
  // "127.0.0.1:port"
  std::string Address() const;
  // The tunnels that it has opened so far.
  int TunnelCount() const;

 private:
  TTempDir FSettings;
  int FPort = FreePort();
  std::optional<TProcess> FProcess;
};

}  // namespace vidpack::test
