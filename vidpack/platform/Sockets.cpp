#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vidpack/platform/Sockets.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace vidpack {
namespace {

thread_local int tLastError = 0;

template <class TResult>
int Checked(TResult result) {
  if (result < 0) tLastError = errno;
  return static_cast<int>(result);
}

// A sockaddr_in in the shapes that the system's calls take it.
struct TSystemAddress {
  TSystemAddress() = default;
  explicit TSystemAddress(const TSocketAddress& address)
      : Value{.sin_family = AF_INET, .sin_port = htons(address.Port), .sin_addr = {address.Host}} {}

  sockaddr* Pointer() { return reinterpret_cast<sockaddr*>(&Value); }
  TSocketAddress Ours() const { return {Value.sin_addr.s_addr, ntohs(Value.sin_port)}; }

  sockaddr_in Value{};
  socklen_t Length = sizeof Value;
};

int SystemFlags(int flags) {
  return MSG_NOSIGNAL | (flags & sfPeek ? MSG_PEEK : 0) | (flags & sfDontWait ? MSG_DONTWAIT : 0);
}

size_t Portion(size_t size) { return std::min<size_t>(size, INT_MAX); }

int ReadyBits(const pollfd& entry) {
  const bool failed = entry.revents & (POLLERR | POLLHUP | POLLNVAL);
  return (failed || entry.revents & POLLIN ? swRead : 0) |
         (!failed && entry.revents & POLLOUT ? swWrite : 0) | (failed ? swError : 0);
}

// As poll, but a signal neither ends the wait nor lengthens it.
int Poll(std::span<pollfd> entries, int64_t timeoutMs, const TInterrupt* interrupt) {
  using std::chrono::milliseconds;
  constexpr int kStepMs = 50;  // only when the interrupt has no descriptor
  const int step = interrupt && entries.back().fd < 0 ? kStepMs : INT_MAX;
  const auto start = std::chrono::steady_clock::now();
  for (int64_t left = timeoutMs < 0 ? INT64_MAX : timeoutMs;;) {
    if (interrupt && interrupt->IsSet()) return 0;
    const int count = poll(entries.data(), entries.size(), std::min<int64_t>(left, step));
    if (count > 0 || (count < 0 && errno != EINTR)) return count;
    if (timeoutMs < 0) continue;
    const auto waited = std::chrono::steady_clock::now() - start;
    left = timeoutMs - std::chrono::duration_cast<milliseconds>(waited).count();
    if (left <= 0) return 0;
  }
}

uint32_t Resolve(const std::string& hostName, int flags) {
  const addrinfo hints = {.ai_flags = flags, .ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0) return 0;
  const uint32_t host = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return host;
}

std::string HostToString(uint32_t host) {
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &host, text, sizeof text);
  return text;
}

}  // namespace

TZVSocket ZVMSocket(TSocketKind kind) {
  return Checked(socket(AF_INET, (kind == skTCP ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0));
}

int ZVMBind(TZVSocket socket, const TSocketAddress& address) {
  TSystemAddress local(address);
  return Checked(bind(socket, local.Pointer(), local.Length));
}

int ZVMListen(TZVSocket socket, int backlog) { return Checked(listen(socket, backlog)); }

namespace {

// The spare descriptor that lets a listener close a newcomer when the process has none left. Every
// accept takes the lock too: one that ran while a shed had let the spare go would take its slot,
// and the spare could not be opened again.
std::mutex SpareMutex;
int Spare = -1;

}  // namespace

// The library's listeners do not block, so the lock is held for no wait; a socket that blocks is
// accepted from without it.
TZVSocket ZVMAccept(TZVSocket socket, TSocketAddress* peer) {
  TSystemAddress from;
  std::unique_lock lock(SpareMutex, std::defer_lock);
  if ((fcntl(socket, F_GETFL) & O_NONBLOCK) != 0) lock.lock();
  const int accepted =
      Checked(TEMP_FAILURE_RETRY(accept4(socket, from.Pointer(), &from.Length, SOCK_CLOEXEC)));
  if (peer) *peer = from.Ours();
  return accepted;
}

bool IsOutOfDescriptors() { return tLastError == EMFILE || tLastError == ENFILE; }

void ZVMKeepSpareDescriptor() {
  const std::lock_guard lock(SpareMutex);
  if (Spare < 0) Spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void ZVMReleaseSpareDescriptor() {
  const std::lock_guard lock(SpareMutex);
  if (Spare >= 0) close(std::exchange(Spare, -1));
}

bool ZVMShedConnection(TZVSocket listener) {
  const std::lock_guard lock(SpareMutex);
  if (Spare < 0) return false;
  close(std::exchange(Spare, -1));
  const int accepted = TEMP_FAILURE_RETRY(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  if (accepted >= 0) close(accepted);
  Spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  return accepted >= 0;
}

int64_t DescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT32_MAX;
  return static_cast<int64_t>(limit.rlim_cur);
}

int ZVMConnect(TZVSocket socket, const TSocketAddress& address) {
  // Host 0 is a name that did not resolve; Linux would take it for this machine.
  if (address.Host == 0) {
    tLastError = EADDRNOTAVAIL;
    return -1;
  }
  TSystemAddress peer(address);
  return Checked(TEMP_FAILURE_RETRY(connect(socket, peer.Pointer(), peer.Length)));
}

int ZVMSetSockOpt(TZVSocket socket, TSocketOption option, int value) {
  constexpr int kNames[] = {SO_REUSEADDR, SO_KEEPALIVE, SO_BROADCAST, TCP_NODELAY,
                            SO_RCVBUF,    SO_SNDBUF,    SO_RCVTIMEO,  SO_SNDTIMEO};
  const int level = option == soNoDelay ? int{IPPROTO_TCP} : SOL_SOCKET;
  if (option == soReceiveTimeOut || option == soSendTimeOut) {
    const timeval time = {value / 1000, value % 1000 * 1000L};
    return Checked(setsockopt(socket, level, kNames[option], &time, sizeof time));
  }
  return Checked(setsockopt(socket, level, kNames[option], &value, sizeof value));
}

int ZVMRecv(TZVSocket socket, std::span<uint8_t> buffer, int flags) {
  return Checked(
      TEMP_FAILURE_RETRY(recv(socket, buffer.data(), Portion(buffer.size()), SystemFlags(flags))));
}

int ZVMRecvFrom(TZVSocket socket, std::span<uint8_t> buffer, int flags, TSocketAddress& peer) {
  TSystemAddress from;
  const int count =
      Checked(TEMP_FAILURE_RETRY(recvfrom(socket, buffer.data(), Portion(buffer.size()),
                                          SystemFlags(flags), from.Pointer(), &from.Length)));
  peer = from.Ours();
  return count;
}

int ZVMSend(TZVSocket socket, TByteView bytes, int flags) {
  return Checked(
      TEMP_FAILURE_RETRY(send(socket, bytes.data(), Portion(bytes.size()), SystemFlags(flags))));
}

int ZVMSendTo(TZVSocket socket, TByteView bytes, int flags, const TSocketAddress& peer) {
  TSystemAddress to(peer);
  return Checked(TEMP_FAILURE_RETRY(sendto(socket, bytes.data(), Portion(bytes.size()),
                                           SystemFlags(flags), to.Pointer(), to.Length)));
}

int64_t ZVMSendGather(TZVSocket socket, std::span<const TByteView> pieces) {
  constexpr size_t kMostPieces = 1024;  // IOV_MAX
  iovec vectors[kMostPieces];
  msghdr message{};
  message.msg_iov = vectors;
  for (const TByteView piece : pieces.first(std::min(pieces.size(), kMostPieces))) {
    vectors[message.msg_iovlen++] = {const_cast<uint8_t*>(piece.data()), piece.size()};
  }
  const ssize_t sent = TEMP_FAILURE_RETRY(sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT));
  if (sent < 0) tLastError = errno;
  return sent;
}

int ZVMSocketError() {
  switch (tLastError) {
    case EAGAIN:
    case EINPROGRESS:
    case EALREADY:
      return kSocketWouldBlock;
    case EBADF:
    case ENOTSOCK:
      return kSocketNotASocket;
    case EISCONN:
      return kSocketIsConnected;
    case ETIMEDOUT:
      return kSocketTimedOut;
    default:
      return tLastError;
  }
}

std::string ZVMSocketErrorText() {
  char buffer[256];
  return strerror_r(tLastError, buffer, sizeof buffer);  // GNU's: the text, in buffer or not
}

uint32_t ZVMGetSendBufferSize(TZVSocket socket, uint32_t fallback) {
  constexpr uint32_t kLargestDatagram = 65507;
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM) {
    return kLargestDatagram;
  }
  return fallback != 0 ? fallback : 8192;
}

int ZVMRestoreSocket(TZVSocket socket, int mode) {
  const int flags = Checked(fcntl(socket, F_GETFL));
  if (flags < 0) return -1;
  return Checked(fcntl(socket, F_SETFL, mode != 0 ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
}

void ZVMShutdownSocket(TZVSocket socket) {
  if (socket != kNoSocket) shutdown(socket, SHUT_RDWR);
}

void ZVMCloseSocket(TZVSocket& socket) {
  if (socket != kNoSocket) close(std::exchange(socket, kNoSocket));
}

TSocketAddress LocalAddress(TZVSocket socket) {
  TSystemAddress local;
  Checked(getsockname(socket, local.Pointer(), &local.Length));
  return local.Ours();
}

int ZVMSelect(std::span<TSocketWatch> watches, int64_t timeoutMs, const TInterrupt* interrupt) {
  thread_local std::vector<pollfd> entries;
  entries.clear();
  for (TSocketWatch& watch : watches) {
    watch.Ready = 0;
    if (watch.Socket < 0) {  // poll would pass it over and wait for nothing
      tLastError = EBADF;
      return -1;
    }
    const int events =
        (watch.Wanted & swRead ? POLLIN : 0) | (watch.Wanted & swWrite ? POLLOUT : 0);
    entries.push_back({watch.Socket, static_cast<short>(events), 0});
  }
  if (interrupt) entries.push_back({interrupt->Descriptor(), POLLIN, 0});

  const int count = Checked(Poll(entries, timeoutMs, interrupt));
  if (count <= 0) return count;
  if (interrupt && interrupt->IsSet()) return 0;
  int ready = 0;
  for (size_t i = 0; i < watches.size(); ++i) {
    watches[i].Ready = ReadyBits(entries[i]) & watches[i].Wanted;
    ready += watches[i].Ready != 0;
  }
  return ready;
}

bool ZVMFD_ISSET(TZVSocket socket, std::span<const TSocketWatch> watches, TSocketWait what) {
  return std::ranges::any_of(watches, [&](const TSocketWatch& watch) {
    return watch.Socket == socket && watch.Ready & what;
  });
}

bool WaitForSocket(TZVSocket socket, TSocketWait what, int64_t timeoutMs,
                   const TInterrupt* interrupt) {
  TSocketWatch watch = {socket, what | swError};
  return ZVMSelect({&watch, 1}, timeoutMs, interrupt) != 0;
}

uint32_t LookupName(const std::string& hostName, const TInterrupt* interrupt,
                    const TInterrupt* another) {
  if (hostName.empty() || hostName.find('\0') != std::string::npos) return 0;
  if (const uint32_t host = Resolve(hostName, AI_NUMERICHOST)) return host;
  if (!interrupt) return Resolve(hostName, 0);

  // The resolver cannot be interrupted, so it gets a thread that can be left behind.
  struct TLookup {
    std::atomic<uint32_t> Host = 0;
    TInterrupt Done;
  };
  const auto lookup = std::make_shared<TLookup>();
  std::thread resolver([lookup, hostName] {
    lookup->Host = Resolve(hostName, 0);
    lookup->Done.Set();
  });
  TSocketWatch ends[] = {{lookup->Done.Descriptor(), swRead},
                         {another ? another->Descriptor() : kNoSocket, swRead}};
  ZVMSelect({ends, another ? 2u : 1u}, kInfinite, interrupt);
  if (interrupt->IsSet() || (another && another->IsSet())) {
    resolver.detach();
    return 0;
  }
  resolver.join();
  return lookup->Host;
}

std::string GetLocalHostAddress() {
  char name[128] = "";
  if (gethostname(name, sizeof name - 1) != 0) return {};
  const uint32_t host = LookupName(name);
  return host != 0 ? HostToString(host) : std::string();
}

}  // namespace vidpack
