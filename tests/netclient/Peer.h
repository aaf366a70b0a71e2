// A server that answers as a test tells it and keeps what it was asked, and a client for it.
#pragma once

#include <vidpack/netclient/MZVInet.h>
#include <vidpack/platform/Guarded.h>
#include <vidpack/platform/Text.h>

#include "tests/support/Network.h"

namespace vidpack::test {

class TPeer {
 public:
  // Gives the reply to a request's head; an empty one is silence.
  using TAnswer = std::function<std::string(const std::string& head)>;

  explicit TPeer(TAnswer answer);

  int Port() const { return FServer.Port(); }
  std::string URL(std::string_view path) const { return FServer.URL(path); }
  int ConnectionCount() const { return FServer.ConnectionCount(); }
  TStrings Requests() const { return FRequests.Get(); }

 private:
  TGuarded<TStrings> FRequests;
  TScriptedServer FServer;
};

TPeer::TAnswer Always(std::string reply);
// `fields` bring their own line ends.
std::string Reply(int status, const std::string& fields = "", const std::string& body = "");
std::string PathOf(const std::string& head);
bool Has(std::string_view text, std::string_view part);

// A handle that a loaded machine does not time out.
TInetHandle PatientHandle(std::string_view proxy = {}, const TInterrupt* interrupt = nullptr);
// One that is connected to a port of this machine.
TInetHandle ConnectTo(int port, std::string_view user = {}, std::string_view password = {},
                      std::string_view proxy = {});

struct TOutcome {
  bool Ok = false;
  int Status = 0;
  std::string Body = "";

  bool operator==(const TOutcome&) const = default;
};
std::ostream& operator<<(std::ostream& stream, const TOutcome& outcome);

// Up to the header; the request stays open.
TOutcome Ask(PInet inet, std::string_view path);
std::string ReadBody(PInet inet);
// A whole request, closed again.
TOutcome Get(PInet inet, std::string_view path = "/");

}  // namespace vidpack::test
