/*
 * Keeps track of which parts of each file have arrived, to tell when it is whole. Begin makes a
 * file known, and Add merges its pieces into ranges until one covers it all.
 */
#include <vidpack/foundation/MZVSenderTiming.h>
#include <vidpack/streaming/internal/MZVFileProgress.h>

#include <algorithm>

namespace vidpack {
namespace {

// Nothing is ever sent again, so a file with more gaps than this will not become whole.
constexpr size_t kMostRanges = 256;

}  // namespace

std::deque<TZVFileProgress::TFile>::iterator TZVFileProgress::Find(const TGUID& sender,
                                                                   const TZVFileInfo& file) {
  return std::ranges::find_if(FFiles, [&](const TFile& known) {
    return known.FileGUID == file.FileGUID && known.Sender == sender &&
           known.TotalFileSize == file.TotalFileSize;
  });
}

bool TZVFileProgress::Begin(const TGUID& sender, const TZVFileInfo& file) {
  if (Find(sender, file) != FFiles.end()) return false;
  // When the list is full, the file begun longest ago is forgotten; later pieces of it make Add
  // return false.
  if (FFiles.size() >= kMostStreams) FFiles.pop_back();
  FFiles.push_front({sender, file.FileGUID, file.TotalFileSize});
  return true;
}

bool TZVFileProgress::Add(const TGUID& sender, const TZVFileInfo& file, int64_t size, bool mayEnd) {
  const auto known = Find(sender, file);
  if (known == FFiles.end()) return false;
  auto& ranges = known->Ranges;
  int64_t start = file.FileOffs;
  int64_t end = start + size;
  // Walks back over the ranges that overlap or just touch the new piece. With 0-100 and 200-300
  // known, a piece of 100 bytes at 100 takes in both and becomes 0-300.
  for (auto next = ranges.upper_bound(end); next != ranges.begin();) {
    const auto touched = std::prev(next);
    if (touched->second < start) break;
    start = std::min(start, touched->first);
    end = std::max(end, touched->second);
    ranges.erase(touched);
  }
  if (mayEnd && start == 0 && end == file.TotalFileSize) {
    FFiles.erase(known);
    return true;
  }
  if (ranges.size() < kMostRanges) ranges.emplace(start, end);
  return false;
}

}  // namespace vidpack
