// The handle of the HTTP and RTSP client and the records it shares with callers. MZVInet.h has the
// calls.
#pragma once

#include <vidpack/platform/Export.h>

#include <cstdint>
#include <string>

namespace vidpack {

// The connections that one origin may have in use at once; read when it is first contacted.
VIDPACK_EXPORT inline int glZVInetMaxConnect = 8;
// The most logins that a reader tries for one stream.
VIDPACK_EXPORT inline int glLoginAttemptCount = 5;

enum TZVConnectProtocol : uint8_t { zvcpHTTP, zvcpRTSP };
enum TZVRTSPTypeMedia : uint8_t { zvrtspVideo, zvrtspAudio };
enum TZVTimeOut : uint8_t { zvtShort, zvtMedium, zvtLong, zvtHuge };
enum TZVMTypeAuth : uint8_t { zvmttaUnknow, zvmtaBasic, zvmtaDigest };

// The login at a server or at a proxy.
struct VIDPACK_EXPORT TZVMHeaderInfo {
  std::string UserName;
  std::string Password;
  std::string realm;
  std::string algorithm;
  std::string qop;
  std::string nonce;
  std::string cnonce;
  int nc = 0;
  TZVMTypeAuth TypeAuth = zvmttaUnknow;
  int TryCount = 0;  // refusals in a row; set it to 0 with new credentials
};

// One media section of an RTSP stream. Set ClientPort before SETUP; Index and IsPlay are yours.
struct VIDPACK_EXPORT TZVMChannelRTSP {
  std::string TypeMedia;  // "video", "audio"
  std::string Control;
  std::string Transport;
  int ClientPort = 0;
  int ServerPort = 0;
  int Index = -1;
  bool IsPlay = false;
};

// Session, connection and request in one, reached only through the calls of MZVInet.h. One thread
// uses it at a time; only its abort may be set from another.
struct TInet;
using PInet = TInet*;

}  // namespace vidpack
