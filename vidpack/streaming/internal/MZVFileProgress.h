// Knows which bytes of the files under way have come. Datagrams get lost, repeated and swapped, so
// counting bytes would not show that a file is whole.
#pragma once

#include <vidpack/foundation/MZVType.h>

#include <deque>
#include <map>

namespace vidpack {

// One thread at a time.
class TZVFileProgress {
 public:
  // True for a file that is not under way yet.
  bool Begin(const TGUID& sender, const TZVFileInfo& file);
  // Notes `size` bytes at the file's offset. True when they make it whole, and `mayEnd` says that
  // no check on them is still to come; the file is then forgotten.
  bool Add(const TGUID& sender, const TZVFileInfo& file, int64_t size, bool mayEnd);

 private:
  struct TFile {
    TGUID Sender;
    TGUID FileGUID;
    int64_t TotalFileSize;
    std::map<int64_t, int64_t> Ranges;  // start and end; no two touch
  };

  std::deque<TFile>::iterator Find(const TGUID& sender, const TZVFileInfo& file);

  std::deque<TFile> FFiles;
};

}  // namespace vidpack
