// Comparing results of the two kernel paths.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "run/particles.hpp"

namespace cloudcollapse::bits {

// The same bits, except that any NaN is like any other. An operation on two NaN operands passes
// one of them on, chosen by their order in the instruction, and the compiler may swap the
// operands of a commutative scalar operation; no result shows more than "NaN".
inline bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The same for a vector or a per-star table, element by element.
template <class T, std::size_t count>
bool same(const std::array<T, count>& a, const std::array<T, count>& b) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}
template <class T, std::size_t inlined>
bool same(const startable<T, inlined>& a, const startable<T, inlined>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}

// The names of the fields in which two records differ, empty if none: doubles as above, the
// integers exactly, the due stars up to ndue (the entries beyond are left from earlier blocks).
// The work space of a block is not compared.
inline std::string differences(const particles& a, const particles& b) {
  std::string d;
  const auto field = [&](const char* name, bool equal) {
    if (!equal) d += std::string(name) + " ";
  };
  field("pos", same(a.pos, b.pos));
  field("vel", same(a.vel, b.vel));
  field("mass", same(a.mass, b.mass));
  field("f2dot", same(a.f2dot, b.f2dot));
  field("f3dot", same(a.f3dot, b.f3dot));
  field("eps2", same(a.eps2, b.eps2));
  field("n", a.n == b.n);
  field("pos0", same(a.pos0, b.pos0));
  field("vel0", same(a.vel0, b.vel0));
  field("t0", same(a.t0, b.t0));
  field("step", same(a.step, b.step));
  field("fhalf", same(a.fhalf, b.fhalf));
  field("fdot6", same(a.fdot6, b.fdot6));
  field("due",
        a.ndue == b.ndue && std::equal(a.due.begin(), a.due.begin() + a.ndue, b.due.begin()));
  field("ndue", a.ndue == b.ndue);
  field("time", same(a.time, b.time));
  field("tnext", same(a.tnext, b.tnext));
  field("smax", same(a.smax, b.smax));
  field("tmin", same(a.tmin, b.tmin));
  field("eta", same(a.eta, b.eta));
  return d;
}

} // namespace cloudcollapse::bits
