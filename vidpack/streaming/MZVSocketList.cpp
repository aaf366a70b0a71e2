#include <vidpack/streaming/internal/MZVSocketList.h>

namespace vidpack {
namespace {

constexpr int64_t kIndexWrap = 65535;
constexpr int64_t kNearIndices = 10;
constexpr int64_t kWindowIndices = 1000;

auto Named(int64_t key, const TZVKeyList::TSender& guid) {
  return [key, &guid](const TZVKeyList::TItem& item) {
    return item->Key == key && (!guid || item->GUIDFrom == *guid);
  };
}

bool IsFarther(int64_t a, int64_t b, int64_t limit) {
  return std::min({std::abs(a - b), std::abs(a - b + kIndexWrap), std::abs(b - a + kIndexWrap)}) >
         limit;
}

int64_t StepsFrom(int64_t start, int64_t index) {
  return index - start + (index < start ? kIndexWrap : 0);
}

void WidenWindow(int64_t& first, int64_t& last, int64_t index) {
  const bool isNear = std::abs(index - last) <= kNearIndices;
  const bool isNewest = last > INT16_MAX ? index >= last || !isNear : index >= last && isNear;
  if (isNewest) {
    last = index;
  } else {
    first =
        std::abs(first - index) < kWindowIndices ? std::min(first, index) : std::max(first, index);
  }
  if (std::abs(last - first) <= kWindowIndices) {
    first = std::min(first, last);
  } else if (StepsFrom(first, last) > kWindowIndices) {
    first = (last + kIndexWrap - kWindowIndices) % kIndexWrap;
  }
}

}  // namespace

bool TZVSocketItem::Append(TByteView bytes) {
  if (!Compact(bytes.size())) return false;
  RecvStream.Append(bytes);
  return true;
}

bool TZVSocketItem::Compact(size_t more) {
  TBytes& held = RecvStream.Memory();
  held.erase(held.begin(), held.begin() + RecvStream.Position());
  RecvStream.SetPosition(0);
  const size_t need = held.size() + more;
  const size_t room = held.capacity();
  const bool fits = need <= room && (room <= kKeptInputRoom || need >= room / 4);
  if (fits && FRoom.Get() == static_cast<int64_t>(room)) return true;
  // Grows as a vector would, so that a packet that comes in many reads is copied few times.
  const size_t wanted = need > room ? std::max({need, room + room / 2, kKeptInputRoom})
                                    : std::max(need, std::min(room, kKeptInputRoom));
  size_t granted = wanted;
  if (!FRoom.Set(static_cast<int64_t>(granted))) {
    granted = std::max(need, kKeptInputRoom);
    if (!FRoom.Set(static_cast<int64_t>(granted))) return false;
  }
  if (granted != room) {
    TBytes moved;
    moved.reserve(granted);
    moved.assign(held.begin(), held.end());
    held.swap(moved);
  }
  return true;
}

std::optional<TZVPacket> TZVSocketItem::NextPacket() {
  TByteView input = RecvStream.Rest();
  std::optional<TZVPacket> packet = Parser.Next(input);
  RecvStream.SetPosition(RecvStream.Size() - std::ssize(input));
  if (!packet) GiveBackRoom();
  return packet;
}

void TZVSocketItem::Clear() {
  RecvStream.Clear();
  Parser.Reset();
  GiveBackRoom();
}

void TZVSocketItem::PlaceBlock(TByteView block, uint16_t index, int blockSize) {
  if (MaxIndex < 0) MinIndex = MaxIndex = index;
  const int64_t oldFirst = MinIndex;
  const bool isFar = IsFarther(index, MaxIndex, kNearIndices);
  if (!isFar) WidenWindow(MinIndex, MaxIndex, index);
  if (isFar || StepsFrom(MinIndex, MaxIndex) > kWindowIndices ||
      StepsFrom(MinIndex, index) > kWindowIndices) {
    MinIndex = MaxIndex = index;
    RecvStream.Clear();
  } else {
    int64_t moved = MinIndex - oldFirst;
    moved += moved < -kWindowIndices ? kIndexWrap : moved > kWindowIndices ? -kIndexWrap : 0;
    const int64_t shift = moved * blockSize;
    TBytes& held = RecvStream.Memory();
    if (shift > 0 && shift < std::ssize(held)) held.erase(held.begin(), held.begin() + shift);
    if (shift < 0 && -moved <= kWindowIndices) held.insert(held.begin(), -shift, 0);
  }
  RecvStream.SetSize((StepsFrom(MinIndex, MaxIndex) + 1) * blockSize);
  const int64_t offset = StepsFrom(MinIndex, index) * blockSize;
  const int64_t count =
      std::min({std::ssize(block), int64_t{blockSize}, RecvStream.Size() - offset});
  if (count > 0) std::copy_n(block.begin(), count, RecvStream.Memory().begin() + offset);
}

TZVKeyList::TItem TZVKeyList::Get(int64_t key, const TSender& guid) const {
  return FItems.With([&](const std::vector<TItem>& items) {
    const auto found = std::ranges::find_if(items, Named(key, guid));
    return found == items.end() ? nullptr : *found;
  });
}

TZVKeyList::TItem TZVKeyList::Create(int64_t key, const TSender& guid) {
  return FItems.With([&](std::vector<TItem>& items) {
    const auto found = std::ranges::find_if(items, Named(key, guid));
    if (found != items.end()) return *found;
    if (items.size() >= kMostStreams) items.erase(items.begin());
    return items.emplace_back(std::make_shared<TZVSocketItem>(key, guid.value_or(EmptyGUID())));
  });
}

TZVKeyList::TItem TZVKeyList::AddData(int64_t key, TByteView bytes, const TSender& guid) {
  if (bytes.empty()) return nullptr;
  const TItem item = Create(key, guid);
  return item->Append(bytes) ? item : nullptr;
}

TZVKeyList::TItem TZVKeyList::AddBlock(int64_t key, const TGUID& guid, TByteView bytes,
                                       uint16_t index, int blockSize) {
  if (bytes.empty() || blockSize <= 0) return nullptr;
  if (const TItem item = Get(key, guid)) {
    item->PlaceBlock(bytes, index, blockSize);
    return item;
  }
  const TItem item = AddData(key, bytes, guid);
  item->MinIndex = item->MaxIndex = index;
  return item;
}

void TZVKeyList::Clear() {
  for (const TItem& item : Items()) item->Clear();
}

void TZVKeyList::ClearData(int64_t key, const TSender& guid) {
  if (const TItem item = Get(key, guid)) item->Clear();
}

void TZVKeyList::Delete(int64_t key, const TSender& guid) {
  FItems.With([&](std::vector<TItem>& items) { std::erase_if(items, Named(key, guid)); });
}

}  // namespace vidpack
