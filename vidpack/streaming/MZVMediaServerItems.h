// The records that the media server keeps of its clients and groups.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace vidpack {

// Bits of a client's access mask: the five data types, and these.
inline constexpr uint16_t kMaskAnySender = 0x2000;
inline constexpr uint16_t kMaskNothing = 0x4000;
inline constexpr uint16_t kMaskDefault = 0x201F;

// A list of GUIDs inside a record; it travels in listings with a 16-bit count.
class VIDPACK_EXPORT TZVGUIDList {
 public:
  static constexpr size_t kMaxCount = 65535;

  const std::vector<TGUID>& Items() const { return FItems; }
  size_t Count() const { return FItems.size(); }
  bool Contains(const TGUID& guid) const { return std::ranges::find(FItems, guid) != FItems.end(); }
  // False when present or full.
  bool Add(const TGUID& guid);
  bool Remove(const TGUID& guid);
  void Clear() { FItems.clear(); }

 private:
  std::vector<TGUID> FItems;
};

// A sender's default receivers.
struct VIDPACK_EXPORT TZVMediaServerGUIDItem {
  TZVGUIDList GUIDs;
  bool Connected = false;
};

struct VIDPACK_EXPORT TZVPasswordHash {
  std::array<uint8_t, 16> Salt{};
  std::array<uint8_t, 32> Hash{};

  static TZVPasswordHash Make(std::string_view password);
  bool Matches(std::string_view password) const;
};

struct VIDPACK_EXPORT TZVMediaServerGroupItem {
  TZVGUIDList GUIDs;  // the members
  bool Connected = false;
  std::optional<TGUID> Owner;
  std::optional<TZVPasswordHash> Password;
  std::vector<std::string> Values;
};

// Of a client as a receiver.
struct VIDPACK_EXPORT TZVMediaServerSenderItem {
  uint16_t Mask = kMaskDefault;
  bool Connected = false;
  bool Permanent = false;
  TZVGUIDList Receivers;  // the senders it accepts
  TZVGUIDList Groups;
  // By the bit of the type: a relay serves the client. Filled in the copies that the server hands
  // out.
  std::array<bool, 5> ClientRedirect{};
};

}  // namespace vidpack
