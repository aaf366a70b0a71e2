/*
 * Runs the socket operations that need more than one platform call: the shutdown before a close,
 * and a wait that turns lists of sockets into watches and back.
 */
#include <vidpack/foundation/Mzvsocket.h>

namespace vidpack {

int ZVMSetNotBlockSocket(TZVSocket socket, int& mode) {
  mode = 0;
  return ZVMRestoreSocket(socket, 1);
}

void ZVMRemoveSocket(TZVSocket& socket) {
  ZVMShutdownSocket(socket);
  ZVMCloseSocket(socket);
}

int ZVMWSSelect(std::vector<TZVSocket>* readList, std::vector<TZVSocket>* writeList,
                std::vector<TZVSocket>* exceptList, int timeOutMs, const TInterrupt* interrupt) {
  constexpr size_t kLongestList = 64;
  const std::pair<std::vector<TZVSocket>*, TSocketWait> lists[] = {
      {readList, swRead}, {writeList, swWrite}, {exceptList, swError}};

  std::vector<TSocketWatch> watches;
  for (const auto& [list, what] : lists) {
    // An overlong list adds no watches, so the filter below empties it.
    if (!list || list->size() > kLongestList) continue;
    for (const TZVSocket socket : *list) watches.push_back({socket, what});
  }
  const int ready = ZVMSelect(watches, timeOutMs, interrupt);
  for (const auto& [list, what] : lists) {
    if (!list) continue;
    // Runs after a time-out or an error too, so sockets not reported ready never stay listed.
    std::erase_if(
        *list, [&, what = what](TZVSocket socket) { return !ZVMFD_ISSET(socket, watches, what); });
  }
  return ready;
}

}  // namespace vidpack
