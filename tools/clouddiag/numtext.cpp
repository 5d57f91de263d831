#include "clouddiag/numtext.hpp"

#include <charconv>

namespace cloudcollapse {

void appendshortest(std::string& out, double x) {
  char buf[32]; // the longest shortest form, "-2.2250738585072014e-308", has 24 characters
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, r.ptr);
}

std::string shortest(double x) {
  std::string s;
  appendshortest(s, x);
  return s;
}

} // namespace cloudcollapse
