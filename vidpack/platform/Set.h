#pragma once

#include <vidpack/platform/Export.h>

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vidpack {

// A set of the values of an enumeration with ordinals below 128; bit n stands for ordinal n.
template <class TEnum>
class VIDPACK_EXPORT TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<TEnum> members) {
    for (const TEnum member : members) Include(member);
  }

  // From `first` to `last`, both included.
  static constexpr TSet Range(TEnum first, TEnum last) {
    TSet set;
    for (int ordinal = first; ordinal <= last; ++ordinal) set.Include(static_cast<TEnum>(ordinal));
    return set;
  }

  // The ordinals 0 to 63 as a word.
  constexpr uint64_t Bits() const { return FWords[0]; }

  constexpr bool Contains(TEnum member) const {
    return Ordinal(member) < kCapacity && (FWords[Ordinal(member) / 64] & Bit(member)) != 0;
  }
  constexpr bool IsEmpty() const { return *this == TSet(); }
  constexpr int Count() const { return std::popcount(FWords[0]) + std::popcount(FWords[1]); }

  constexpr void Include(TEnum member) { FWords.at(Ordinal(member) / 64) |= Bit(member); }
  constexpr void Exclude(TEnum member) { FWords.at(Ordinal(member) / 64) &= ~Bit(member); }

  // In ordinal order.
  std::vector<TEnum> Members() const {
    std::vector<TEnum> members;
    for (unsigned ordinal = 0; ordinal < kCapacity; ++ordinal) {
      if (Contains(static_cast<TEnum>(ordinal))) members.push_back(static_cast<TEnum>(ordinal));
    }
    return members;
  }

  constexpr bool operator==(const TSet&) const = default;
  friend constexpr TSet operator|(TSet a, TSet b) {
    return FromWords(a.FWords[0] | b.FWords[0], a.FWords[1] | b.FWords[1]);
  }
  friend constexpr TSet operator&(TSet a, TSet b) {
    return FromWords(a.FWords[0] & b.FWords[0], a.FWords[1] & b.FWords[1]);
  }
  friend constexpr TSet operator-(TSet a, TSet b) {
    return FromWords(a.FWords[0] & ~b.FWords[0], a.FWords[1] & ~b.FWords[1]);
  }

 private:
  static constexpr unsigned kCapacity = 128;

  static constexpr unsigned Ordinal(TEnum member) { return static_cast<unsigned>(member); }
  static constexpr uint64_t Bit(TEnum member) { return uint64_t{1} << Ordinal(member) % 64; }
  static constexpr TSet FromWords(uint64_t low, uint64_t high) {
    TSet set;
    set.FWords = {low, high};
    return set;
  }

  std::array<uint64_t, 2> FWords{};
};

}  // namespace vidpack
