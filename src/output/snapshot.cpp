#include "output/snapshot.hpp"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

namespace cloudcollapse {

char* fmtf(char* out, double x, int w, int d) {
  assert(w > 0 && d >= 0 && d <= 20);
  const auto width = static_cast<std::size_t>(w);
  // |x| < 2^1024 has at most 309 integer digits; a sign, the point and 20 decimals fit as well.
  char buf[340];
  const char* text = buf;
  std::size_t len = 0;
  if (std::isnan(x)) {
    text = "NaN";
    len = 3;
  } else if (std::isinf(x)) {
    text = x < 0 ? "-Inf" : "Inf";
    len = std::strlen(text);
  } else {
    char* digits = buf + 1; // room for a sign in front
    char* end =
        std::to_chars(digits, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, d).ptr;
    if (d == 0) *end++ = '.'; // the fixed form always shows its point
    bool zero = true;
    for (const char* c = digits; c != end; ++c) zero = zero && (*c == '0' || *c == '.');
    char* start = digits;
    if (x < 0 && !zero) *--start = '-';
    len = static_cast<std::size_t>(end - start);
    if (len == width + 1 && *digits == '0') {
      // One column short: drop the leading zero of a value below 1 ("-.123").
      *digits = start[0];
      ++start;
      --len;
    }
    text = start;
  }
  if (len > width) {
    std::memset(out, '*', width);
  } else {
    std::memset(out, ' ', width - len);
    std::memcpy(out + (width - len), text, len);
  }
  return out + width;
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
