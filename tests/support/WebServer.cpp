/*
 * Runs lighttpd and tinyproxy from configuration files written at run time. Both constructors go
 * the same way: write the settings into a temporary folder, start the program in the foreground,
 * so that TProcess holds the server itself, and wait for its port. TunnelCount later reads the log
 * that the proxy's settings name.
 */
#include "tests/support/WebServer.h"

#include <sstream>

namespace vidpack::test {

// FFolder must stay declared after FOwnFolder, whose path it may take here.
TWebServer::TWebServer(const TOptions& options)
    : FFolder(options.Folder.empty() ? FOwnFolder.Path() : options.Folder) {
  std::ostringstream settings;
  settings
      << "server.modules = (\"mod_auth\", \"mod_authn_file\", \"mod_proxy\")\n"
      << "server.bind = \"127.0.0.1\"\n"
      << "server.port = " << FPort << "\n"
      << "server.document-root = \"" << FFolder << "\"\n"
      << "server.errorlog = \"" << FSettings.File("errors") << "\"\n"
      << "server.stat-cache-engine = \"disable\"\n"
      << "server.max-keep-alive-requests = 60000\n"
      << "server.stream-response-body = 2\n"
      << "mimetype.assign = (\".jpg\" => \"image/jpeg\", \"\" => \"application/octet-stream\")\n";
  // The users file keeps the password in plain text, which serves Basic and Digest alike.
  if (options.Login != NoLogin) {
    WriteFile(FSettings.File("users"), options.User + ":" + options.Password + "\n");
    settings << "auth.backend = \"plain\"\n"
             << "auth.backend.plain.userfile = \"" << FSettings.File("users") << "\"\n"
             << "auth.require = (\"/\" => (\"require\" => \"valid-user\", \"realm\" => \""
             << options.Realm << "\", \"method\" => \""
             << (options.Login == Basic ? "basic" : "digest") << "\"))\n";
  }
  // The empty key matches every path, so requests are then forwarded, not served from the folder.
  if (options.ForwardToPort != 0) {
    settings << "proxy.server = (\"\" => ((\"host\" => \"127.0.0.1\", \"port\" => "
             << options.ForwardToPort << ")))\n";
  }
  const std::string file = FSettings.File("lighttpd.conf");
  WriteFile(file, settings.str() + options.MoreConfiguration + "\n");
  // The file has to be complete before lighttpd starts, hence the late emplace. As the last
  // member, the process is also destroyed first, while its folders still exist.
  FProcess.emplace(std::vector<std::string>{"/usr/sbin/lighttpd", "-D", "-f", file});
  WaitForPort(FPort);
}

std::string TWebServer::URL(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + std::string(path);
}

void TWebServer::Put(std::string_view name, std::string_view content) const {
  WriteFile(FFolder + "/" + std::string(name), content);
}

TProxyServer::TProxyServer(const std::string& user, const std::string& password) {
  std::ostringstream settings;
  settings << "Listen 127.0.0.1\nPort " << FPort << "\nTimeout 60\nMaxClients 100\n"
           << "LogLevel Connect\nLogFile \"" << FSettings.File("log") << "\"\n";
  if (!user.empty()) settings << "BasicAuth " << user << " " << password << "\n";
  const std::string file = FSettings.File("tinyproxy.conf");
  WriteFile(file, settings.str());
  FProcess.emplace(std::vector<std::string>{"tinyproxy", "-d", "-c", file});
  WaitForPort(FPort);
}

std::string TProxyServer::Address() const { return "127.0.0.1:" + std::to_string(FPort); }

int TProxyServer::TunnelCount() const {
  int count = 0;
  std::istringstream log(ReadFile(FSettings.File("log")));
  for (std::string line; std::getline(log, line);) {
    // A matching line adds 1, another 0. The log is read from its beginning on each call, so the
    // count is a running total.
    count += line.find("Established connection to host") != std::string::npos;
  }
  return count;
}

}  // namespace vidpack::test
