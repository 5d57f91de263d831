#include "output/snapshot.hpp"

#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "integrator/kernelpath.hpp"

namespace cloudcollapse {

namespace {

// The field from its text [start, end), whose digits (after any sign) begin at `digits`: one
// column short, a leading "0" of a value below 1 is dropped ("-.123"); still too wide, w
// asterisks; otherwise right-justified.
char* placefield(char* out, std::size_t width, char* start, char* digits, const char* end) {
  auto len = static_cast<std::size_t>(end - start);
  if (len == width + 1 && *digits == '0') {
    *digits = start[0]; // the sign, if any, takes the zero's place
    ++start;
    --len;
  }
  if (len > width) {
    std::memset(out, '*', width);
  } else {
    std::memset(out, ' ', width - len);
    std::memcpy(out + (width - len), start, len);
  }
  return out + width;
}

// The values the integer conversion takes: below 2^32 in magnitude (every field of the snapshot
// is far narrower), at most 9 decimals (so |x| 10^d fits 64 bits).
constexpr double fastlimit = 0x1p32;
constexpr int fastdecimals = 9;
constexpr std::uint64_t powers10[fastdecimals + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

__extension__ typedef unsigned __int128 uint128;

// |x| 10^d rounded to the nearest integer, exact ties to even, from the exact binary value of
// |x| = m / 2^s: the product m 10^d is exact in 128 bits, and its quotient and remainder by 2^s
// decide the rounding. This is the correctly rounded decimal conversion, as std::to_chars does it.
std::uint64_t scaled(double ax, int d) {
  const auto bits = std::bit_cast<std::uint64_t>(ax);
  const auto biased = static_cast<int>(bits >> 52); // ax is not negative
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int s = 1074; // subnormals and zero: ax = m / 2^1074
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    s = 1075 - biased; // at least 21, since ax < 2^32
  }
  // m 10^d < 2^83: below half of 2^s for s >= 84, so it rounds to 0.
  if (s >= 84) return 0;
  const uint128 product = static_cast<uint128>(m) * powers10[d];
  const uint128 whole = product >> s;
  const uint128 rest = product - (whole << s);
  const uint128 half = uint128{1} << (s - 1);
  auto n = static_cast<std::uint64_t>(whole);
  if (rest > half || (rest == half && (n & 1) != 0)) ++n;
  return n;
}

// The text of n / 10^d with d decimals and at least one digit before the point, written
// backwards so that it ends at `end`; returns its start.
char* fixedtext(char* end, std::uint64_t n, int d) {
  char* c = end;
  for (int i = 0; i < d; ++i) {
    *--c = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  *--c = '.';
  do {
    *--c = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return c;
}

} // namespace

char* fmtf(char* out, double x, int w, int d) {
  assert(w > 0 && d >= 0 && d <= 20);
  const double ax = std::fabs(x);
  if (!(ax < fastlimit) || d > fastdecimals || activepath() != kernelpath::fast) {
    return fmtfchars(out, x, w, d); // NaN goes there too
  }
  char buf[24]; // sign, 10 integer digits, the point, 9 decimals
  char* const end = buf + sizeof buf;
  const std::uint64_t n = scaled(ax, d);
  char* const digits = fixedtext(end, n, d);
  char* start = digits;
  if (x < 0 && n != 0) *--start = '-'; // a value that rounds to zero has no sign
  return placefield(out, static_cast<std::size_t>(w), start, digits, end);
}

char* fmtfchars(char* out, double x, int w, int d) {
  assert(w > 0 && d >= 0 && d <= 20);
  // |x| < 2^1024 has at most 309 integer digits; a sign, the point and 20 decimals fit as well.
  char buf[340];
  if (std::isnan(x) || std::isinf(x)) {
    const char* text = std::isnan(x) ? "NaN" : x < 0 ? "-Inf" : "Inf";
    const std::size_t len = std::strlen(text);
    std::memcpy(buf, text, len);
    return placefield(out, static_cast<std::size_t>(w), buf, buf, buf + len);
  }
  char* digits = buf + 1; // room for a sign in front
  char* end =
      std::to_chars(digits, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, d).ptr;
  if (d == 0) *end++ = '.'; // the fixed form always shows its point
  bool zero = true;
  for (const char* c = digits; c != end; ++c) zero = zero && (*c == '0' || *c == '.');
  char* start = digits;
  if (x < 0 && !zero) *--start = '-';
  return placefield(out, static_cast<std::size_t>(w), start, digits, end);
}

char* snapline(const particles& p, int i, char* out) {
  const auto s = static_cast<std::size_t>(i);
  out = fmtf(out, p.time, 8, 3);
  out = fmtf(out, p.mass[s], 8, 3);
  *out++ = ' ';
  *out++ = ' ';
  for (double x : p.pos[s]) out = fmtf(out, x, 8, 3);
  *out++ = ' ';
  *out++ = ' ';
  for (double v : p.vel[s]) out = fmtf(out, v, 7, 2);
  out = fmtf(out, p.step[s], 10, 6);
  *out++ = '\n';
  return out;
}

std::string_view snaptext(const particles& p, snaptextbuf& buf) {
  char* out = buf.bytes.data();
  for (int i = 0; i < p.n; ++i) out = snapline(p, i, out);
  return {buf.bytes.data(), static_cast<std::size_t>(out - buf.bytes.data())};
}

} // namespace cloudcollapse
