#include "tests/netclient/Peer.h"

#include <gtest/gtest.h>

#include "tests/support/Wait.h"

namespace vidpack::test {

TPeer::TPeer(TAnswer answer)
    : FServer([this, answer](TConnection& connection) {
        for (std::string head; !(head = connection.ReadHead()).empty();) {
          FRequests.With([&](TStrings& requests) { requests.push_back(head); });
          connection.Send(answer(head));
        }
      }) {}

TPeer::TAnswer Always(std::string reply) {
  return [reply](const std::string&) { return reply; };
}

std::string Reply(int status, const std::string& fields, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " Text\r\n" + fields +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string PathOf(const std::string& head) { return std::string(Split(head, ' ').at(1)); }

bool Has(std::string_view text, std::string_view part) { return text.find(part) != text.npos; }

TInetHandle PatientHandle(std::string_view proxy, const TInterrupt* interrupt) {
  TInetHandle inet(InternetOpen("", proxy, interrupt));
  SetInetWaits(inet,
               {.ConnectTimeOut = kPatienceMs, .WaitSend = kPatienceMs, .WaitRecv = kPatienceMs});
  return inet;
}

TInetHandle ConnectTo(int port, std::string_view user, std::string_view password,
                      std::string_view proxy) {
  TInetHandle inet = PatientHandle(proxy);
  EXPECT_TRUE(InternetConnect(inet, "127.0.0.1", port, user, password));
  return inet;
}

std::ostream& operator<<(std::ostream& stream, const TOutcome& outcome) {
  return stream << outcome.Ok << " " << outcome.Status << " '" << outcome.Body << "'";
}

TOutcome Ask(PInet inet, std::string_view path) {
  TOutcome outcome;
  outcome.Ok =
      HttpSendRequest(HttpOpenRequest(inet, "GET", path)) && HttpQueryInfo(inet, outcome.Status);
  return outcome;
}

std::string ReadBody(PInet inet) {
  std::string body;
  uint8_t block[4096];
  for (size_t count; !IsBodyComplete(inet) && InternetReadFile(inet, block, count) && count;) {
    body += AsText({block, count});
  }
  return body;
}

TOutcome Get(PInet inet, std::string_view path) {
  TOutcome outcome = Ask(inet, path);
  if (outcome.Ok) outcome.Body = ReadBody(inet);
  InternetCloseHandle(inet);
  return outcome;
}

}  // namespace vidpack::test
