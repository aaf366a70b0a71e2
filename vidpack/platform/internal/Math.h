// Arithmetic that stays defined whatever a peer or a host passes in.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vidpack {

// The library's one rounding: to the nearest integer, halves to the even one (12.5 gives 12).
// Out-of-range values saturate and NaN gives 0.
template <class TInteger = int>
inline TInteger RoundHalfEven(double value) {
  using TLimits = std::numeric_limits<TInteger>;
  if (value >= static_cast<double>(TLimits::max())) return TLimits::max();
  if (value <= static_cast<double>(TLimits::min())) return TLimits::min();
  return std::isnan(value) ? 0 : static_cast<TInteger>(std::rint(value));
}

// value * numerator / denominator with halves rounded away from zero; -1 when that is undefined or
// does not fit.
constexpr int MulDiv(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = int64_t{value} * numerator;
  const int64_t half = denominator / 2;
  const int64_t result =
      (product + ((product < 0) == (denominator < 0) ? half : -half)) / denominator;
  return result == static_cast<int>(result) ? static_cast<int>(result) : -1;
}

constexpr int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? (b < 0 ? INT64_MIN : INT64_MAX) : sum;
}

constexpr int64_t SaturatingSubtract(int64_t a, int64_t b) {
  int64_t difference = 0;
  return __builtin_sub_overflow(a, b, &difference) ? (b < 0 ? INT64_MAX : INT64_MIN) : difference;
}

}  // namespace vidpack
