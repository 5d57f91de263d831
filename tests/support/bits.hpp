// Comparing results of the two kernel paths.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace cloudcollapse::bits {

// The same bits, except that any NaN is like any other. An operation on two NaN operands passes
// one of them on, chosen by their order in the instruction, and the compiler may swap the
// operands of a commutative scalar operation; no result shows more than "NaN".
inline bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The same for a run of doubles, such as a per-star table.
template <class Table>
bool same(const Table& a, const Table& b) {
  static_assert(sizeof(Table) % sizeof(double) == 0);
  constexpr std::size_t count = sizeof(Table) / sizeof(double);
  const auto* x = reinterpret_cast<const double*>(&a);
  const auto* y = reinterpret_cast<const double*>(&b);
  for (std::size_t i = 0; i < count; ++i) {
    if (!same(x[i], y[i])) return false;
  }
  return true;
}

} // namespace cloudcollapse::bits
