// Basic and Digest logins, at a server and at a proxy.
#include <vidpack/netclient/internal/InetInternal.h>
#include <vidpack/platform/Guid.h>
#include <vidpack/platform/Text.h>
#include <vidpack/platform/internal/Hash.h>

#include <cstdio>

namespace vidpack {

using namespace inet;

namespace {

constexpr std::string_view kServerField = "WWW-Authenticate";
constexpr std::string_view kProxyField = "Proxy-Authenticate";

struct TChallenge {
  TZVMTypeAuth Scheme = zvmttaUnknow;
  std::string Text;  // from the scheme's name to the last parameter

  std::string Param(std::string_view name) const { return GetHeaderParam(Text, name); }

  // Digest before Basic, and among several Digests one that asks for MD5.
  int Rank() const {
    if (Scheme != zvmtaDigest) return Scheme;
    const std::string algorithm = Param("algorithm");
    return Scheme + (algorithm.empty() || StartsText(algorithm, "MD5"));
  }
};

// One field may hold several; an item whose first word is no parameter name starts the next.
void AddChallenges(std::string_view field, std::vector<TChallenge>& challenges) {
  for (const std::string_view item : ListItems(field)) {
    const auto [word, rest] = Cut(item, ' ');
    if (!word.empty() && word.find('=') == npos && !Trim(rest).starts_with('=')) {
      const TZVMTypeAuth other = SameText(word, "Basic") ? zvmtaBasic : zvmttaUnknow;
      challenges.push_back({SameText(word, "Digest") ? zvmtaDigest : other, std::string(item)});
    } else if (!challenges.empty()) {
      challenges.back().Text.append(", ").append(item);
    }
  }
}

// Finds the best challenge, and notes it in `login`.
std::optional<TChallenge> Learn(std::string_view header, std::string_view fieldName,
                                TZVMHeaderInfo& login) {
  std::vector<TChallenge> challenges;
  for (const auto field : FieldValues(header, fieldName)) AddChallenges(field, challenges);
  TChallenge best;
  for (const TChallenge& challenge : challenges) {
    if (challenge.Rank() > best.Rank()) best = challenge;
  }
  if (best.Scheme == zvmttaUnknow) return std::nullopt;
  login.TypeAuth = best.Scheme;
  login.realm = best.Param("realm");
  return best;
}

std::string ChooseQop(std::string_view offered) {
  std::string chosen;
  for (const std::string_view option : ListItems(offered)) {
    if (option == "auth" || (option == "auth-int" && chosen.empty())) chosen = option;
  }
  return chosen;
}

void LearnDigest(const TChallenge& challenge, TZVMHeaderInfo& login) {
  login.algorithm = challenge.Param("algorithm");
  login.qop = ChooseQop(challenge.Param("qop"));
  login.nonce = challenge.Param("nonce");
}

std::string FormatNonceCount(int count) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(count));
  return text;
}

template <class... TRest>
std::string HashOf(std::string_view first, const TRest&... rest) {
  return GetMD5Hex(Concat(first, Concat(':', rest)...));
}

std::string DigestResponse(const TZVMHeaderInfo& login, std::string_view method,
                           std::string_view uri) {
  std::string secret = HashOf(login.UserName, login.realm, login.Password);
  if (SameText(login.algorithm, "MD5-sess")) secret = HashOf(secret, login.nonce, login.cnonce);
  const std::string request =
      login.qop == "auth-int" ? HashOf(method, uri, GetMD5Hex("")) : HashOf(method, uri);
  if (login.qop.empty()) return HashOf(secret, login.nonce, request);
  return HashOf(secret, login.nonce, FormatNonceCount(login.nc), login.cnonce, login.qop, request);
}

std::string DigestStart(const TZVMHeaderInfo& login, std::string_view uri) {
  return Concat("Digest username=", Quote(login.UserName), ", realm=", Quote(login.realm),
                ", nonce=", Quote(login.nonce), ", uri=", Quote(uri));
}

// Only a plain word may go without quotes.
std::string AlgorithmParam(const TZVMHeaderInfo& login) {
  const std::string name = login.algorithm.empty() ? "MD5" : login.algorithm;
  return ", algorithm=" + (PercentEncode(name) == name ? name : Quote(name));
}

std::string OpaqueParam(const TChallenge& challenge) {
  const std::string opaque = challenge.Param("opaque");
  return opaque.empty() ? "" : ", opaque=" + Quote(opaque);
}

std::string ServerDigest(TInet& inet, const TChallenge& challenge) {
  TZVMHeaderInfo& login = inet.AuthInfo;
  LearnDigest(challenge, login);
  login.cnonce = HashOf(GUIDToString(CreateGUID()), inet.Session);
  login.nc = login.nc % INT32_MAX + 1;
  return Concat(DigestStart(login, inet.FileName), AlgorithmParam(login),
                ", response=", Quote(DigestResponse(login, inet.Query, inet.FileName)),
                OpaqueParam(challenge), login.qop.empty() ? "" : ", qop=" + login.qop,
                ", nc=", FormatNonceCount(login.nc), ", cnonce=", Quote(login.cnonce));
}

std::string ProxyDigest(TInet& inet, const TChallenge& challenge) {
  TZVMHeaderInfo& login = inet.ProxyInfo;
  LearnDigest(challenge, login);
  login.cnonce = inet.Session;
  login.nc = 1;
  const std::string uri = TunnelTarget(inet);
  return Concat(DigestStart(login, uri), login.algorithm.empty() ? "" : AlgorithmParam(login),
                ", cnonce=", Quote(login.cnonce), ", nc=", FormatNonceCount(login.nc),
                ", response=", Quote(DigestResponse(login, "CONNECT", uri)), OpaqueParam(challenge),
                login.qop.empty() ? "" : ", qop=" + Quote(login.qop));
}

std::string Basic(const TZVMHeaderInfo& login) {
  return "Basic " + EncodeBase64(Concat(login.UserName, ':', login.Password));
}

}  // namespace

std::string inet::GetMD5Hex(std::string_view text) {
  return ToHex(AsText(TMD5Hash().Add(AsBytes(text)).Result()));
}

void inet::LearnProxyChallenge(TInet& inet, const std::string& header) {
  if (Learn(header, kProxyField, inet.ProxyInfo)) inet.ProxyChallenge = header;
}

std::string inet::ServerAuthorization(TInet& inet) {
  const auto challenge = Learn(inet.Header, kServerField, inet.AuthInfo);
  if (!challenge) return {};
  return "Authorization: " +
         (challenge->Scheme == zvmtaDigest ? ServerDigest(inet, *challenge) : Basic(inet.AuthInfo));
}

std::string inet::ProxyAuthorization(TInet& inet) {
  const auto challenge = Learn(inet.ProxyChallenge, kProxyField, inet.ProxyInfo);
  if (!challenge) return {};
  return "Proxy-Authorization: " +
         (challenge->Scheme == zvmtaDigest ? ProxyDigest(inet, *challenge) : Basic(inet.ProxyInfo));
}

void ParseAuthenticate(PInet inet, std::string& realm) {
  auto challenge = Learn(inet->Header, kServerField, inet->AuthInfo);
  if (!challenge) challenge = Learn(inet->Header, kProxyField, inet->ProxyInfo);
  realm = challenge ? challenge->Param("realm") : "";
}

std::string CreateAuthorization(PInet inet) {
  std::string line = ServerAuthorization(*inet);
  if (!line.empty() || !Learn(inet->Header, kProxyField, inet->ProxyInfo)) return line;
  inet->ProxyChallenge = inet->Header;
  return ProxyAuthorization(*inet);
}

}  // namespace vidpack
