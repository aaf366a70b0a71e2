// Whether a URL answers. A camera search runs many of these at once.
#include <vidpack/netclient/internal/InetInternal.h>
#include <vidpack/platform/Application.h>

namespace vidpack {

using namespace inet;

namespace {

struct TProbe {
  TProbe(std::string_view agent, std::string_view url, TZVTimeOut timeOut, uint16_t defaultPort,
         const TInterrupt* interrupt)
      : Inet(InternetOpen(agent, {}, interrupt)) {
    SetInetTimeOut(Inet, timeOut);
    ParseURL2(url, Host, Path, Port, defaultPort);
  }

  bool MayGoOn() const {
    return !Host.empty() && !Application().Terminated() && !Inet->IsAborted();
  }

  bool Send(std::string_view verb, std::string_view user, std::string_view password) const {
    return MayGoOn() && InternetConnect(Inet, Host, Port, user, password) && MayGoOn() &&
           HttpSendRequest(HttpOpenRequest(Inet, verb, Path)) && MayGoOn();
  }

  TInetHandle Inet;
  std::string Host;
  std::string Path;
  uint16_t Port = 0;
};

}  // namespace

bool CheckHTTP_URL(std::string_view agent, std::string_view url, std::string_view user,
                   std::string_view password, TZVTimeOut timeOut, uint16_t port,
                   const TInterrupt* interrupt) {
  const TProbe probe(agent, url, timeOut, port, interrupt);
  if (!probe.Send("GET", user, password)) return false;
  int status = 0;
  const bool answered =
      HttpQueryInfo(probe.Inet, status) || (status != 0 && status != kStatusTimedOut);
  if (!answered || !probe.MayGoOn()) return false;
  if (status != kStatusUnauthorized && status != kStatusProxyLogin) return true;

  const bool isProxy = status == kStatusProxyLogin;
  InternetSetOption(probe.Inet, isProxy ? kOptionProxyUserName : kOptionUserName, user);
  InternetSetOption(probe.Inet, isProxy ? kOptionProxyPassword : kOptionPassword, password);
  return HttpSendRequest(probe.Inet);
}

bool CheckRTSP_URL(std::string_view agent, std::string_view url, std::string_view user,
                   std::string_view password, TZVTimeOut timeOut, uint16_t port,
                   const TInterrupt* interrupt) {
  const TProbe probe(agent, url, timeOut, port != 0 ? port : kDefaultRTSPPort, interrupt);
  const auto ask = [&](std::string_view method) {
    return probe.MayGoOn() && SendRTSPCmd(probe.Inet, method);
  };
  return probe.MayGoOn() &&
         RtspInternetConnect(probe.Inet, probe.Host, probe.Port, probe.Path, user, password) &&
         ask("OPTIONS") && ask("DESCRIBE") && probe.MayGoOn();
}

bool CheckConnect(std::string_view agent, std::string_view url, std::string_view user,
                  std::string_view password, TZVTimeOut timeOut, uint16_t port,
                  const TInterrupt* interrupt) {
  const TProbe probe(agent, url, timeOut, port, interrupt);
  if (!probe.Send("HEAD", user, password)) return false;
  int status = 0;
  HttpQueryInfo(probe.Inet, status);  // only so that the connection can serve again
  return probe.MayGoOn();
}

}  // namespace vidpack
