/*
 * Wraps one epoll instance that holds the caller's sockets, an eventfd for Wake and, once SetTick
 * first gets a period, a timerfd. Each entry carries a 64-bit tag, by which Wait tells the caller
 * what is ready. Wakes and ticks only end the wait: Wait drains them itself and puts no entry into
 * `ready` for them.
 */
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vidpack/platform/Errors.h>
#include <vidpack/platform/EventPoll.h>

#include <algorithm>
#include <cerrno>

namespace vidpack {
namespace {

// The poller keeps the two highest tags for itself; a socket watched with one of them would be
// taken for a wake or a tick.
constexpr uint64_t kWakeTag = UINT64_MAX;
constexpr uint64_t kTickTag = UINT64_MAX - 1;

uint32_t SystemEvents(uint8_t what) {
  return EPOLLRDHUP | (what & swRead ? EPOLLIN : 0U) | (what & swWrite ? EPOLLOUT : 0U);
}

}  // namespace

TSocketPoller::TSocketPoller()
    : FPoll(epoll_create1(EPOLL_CLOEXEC)), FWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  epoll_event event{.events = EPOLLIN, .data = {.u64 = kWakeTag}};
  if (FPoll < 0 || FWake < 0 || epoll_ctl(FPoll, EPOLL_CTL_ADD, FWake, &event) != 0) {
    // The destructor does not run when a constructor throws, so what was opened is closed here.
    if (FPoll >= 0) close(FPoll);
    if (FWake >= 0) close(FWake);
    throw EOutOfResources("no event poll");
  }
}

TSocketPoller::~TSocketPoller() {
  if (FTick >= 0) close(FTick);
  close(FWake);
  close(FPoll);
}

bool TSocketPoller::Watch(TZVSocket socket, uint8_t what, uint64_t tag) {
  epoll_event event{.events = SystemEvents(what), .data = {.u64 = tag}};
  return epoll_ctl(FPoll, EPOLL_CTL_ADD, socket, &event) == 0;
}

bool TSocketPoller::Change(TZVSocket socket, uint8_t what, uint64_t tag) {
  epoll_event event{.events = SystemEvents(what), .data = {.u64 = tag}};
  return epoll_ctl(FPoll, EPOLL_CTL_MOD, socket, &event) == 0;
}

void TSocketPoller::Forget(TZVSocket socket) { epoll_ctl(FPoll, EPOLL_CTL_DEL, socket, nullptr); }

int TSocketPoller::Wait(std::span<TReady> ready, int timeoutMs) {
  constexpr int kBatch = 256;
  epoll_event events[kBatch];
  const int most = static_cast<int>(std::min<size_t>(ready.size(), kBatch));
  int count = 0;
  do {
    count = epoll_wait(FPoll, events, most, timeoutMs);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return -1;
  int used = 0;
  for (const epoll_event& event : std::span(events, count)) {
    if (event.data.u64 == kWakeTag || event.data.u64 == kTickTag) {
      // Reading resets the counter. Left unread, the descriptor would stay ready and end every
      // later Wait at once.
      uint64_t value = 0;
      [[maybe_unused]] const ssize_t read =
          ::read(event.data.u64 == kWakeTag ? FWake : FTick, &value, sizeof value);
      continue;
    }
    // A hang-up sets swRead as well as swError, even without EPOLLIN, so a caller that acts on
    // swRead alone still gets to the socket.
    const bool failed = event.events & (EPOLLERR | EPOLLHUP | EPOLLRDHUP);
    ready[used++] = {
        event.data.u64,
        static_cast<uint8_t>((event.events & EPOLLIN || failed ? swRead : 0) |
                             (event.events & EPOLLOUT ? swWrite : 0) | (failed ? swError : 0))};
  }
  return used;
}

bool TSocketPoller::SetTick(int periodMs) {
  if (FTick < 0) {
    if (periodMs == 0) return true;
    FTick = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    epoll_event event{.events = EPOLLIN, .data = {.u64 = kTickTag}};
    if (FTick < 0 || epoll_ctl(FPoll, EPOLL_CTL_ADD, FTick, &event) != 0) {
      if (FTick >= 0) close(FTick);
      FTick = -1;
      return false;
    }
  }
  // 1500 ms becomes 1 s and 500,000,000 ns. 0 gives an all-zero time, which disarms the timer but
  // keeps it for a later call.
  const timespec period{.tv_sec = periodMs / 1000, .tv_nsec = periodMs % 1000 * 1000000L};
  const itimerspec timer{.it_interval = period, .it_value = period};
  return timerfd_settime(FTick, 0, &timer, nullptr) == 0;
}

void TSocketPoller::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(FWake, &one, sizeof one);
}

}  // namespace vidpack
