// The records that the media server keeps of its clients and groups.
#pragma once

#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Export.h>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vidpack {

// Bits of a client's access mask: the five data types, and these.
inline constexpr uint16_t kMaskAnySender = 0x2000;
inline constexpr uint16_t kMaskNothing = 0x4000;
inline constexpr uint16_t kMaskDefault = 0x201F;

// Spreads GUIDs over a hash table with a key of the process's own, so that a peer cannot choose
// GUIDs that all fall into one bucket.
struct VIDPACK_EXPORT TGUIDHash {
  size_t operator()(const TGUID& guid) const;
};

// A list of GUIDs inside a record, in the order they were added; it travels in listings with a
// 16-bit count. A long list is hashed, so that looking one up, adding and removing cost the same in
// a list of any length.
class VIDPACK_EXPORT TZVGUIDList {
 public:
  static constexpr size_t kMaxCount = 65535;

  // In order.
  std::vector<TGUID> Items() const;
  size_t Count() const { return FCount; }
  bool Contains(const TGUID& guid) const;
  // False when present, full or null.
  bool Add(const TGUID& guid);
  bool Remove(const TGUID& guid);
  void Clear();
  // In order, for as long as `call` returns true.
  template <class TCall>
  void ForEach(TCall call) const {
    for (const TGUID& guid : FItems) {
      if (!IsNull(guid) && !call(guid)) return;
    }
  }

 private:
  static constexpr size_t kHashedFrom = 32;

  void Pack();

  // A removed one leaves a null GUID behind in a hashed list, until the list is packed.
  std::vector<TGUID> FItems;
  size_t FCount = 0;
  std::unordered_map<TGUID, uint32_t, TGUIDHash> FIndex;  // to the place in FItems, when hashed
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
