#include "run/listread.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cloudcollapse {

namespace {
// The next line that holds something other than blanks; an end of input ends the run.
const char* nextline(char (&line)[512]) {
  while (std::fgets(line, sizeof line, stdin)) {
    if (line[std::strspn(line, " \t\r\n")] != '\0') return line;
  }
  std::fputs("list in: end of file\n", stderr);
  std::abort();
}
} // namespace

double readreal() {
  char line[512];
  return std::strtod(nextline(line), nullptr);
}

std::int32_t readint() {
  char line[512];
  const double v = std::strtod(nextline(line), nullptr);
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

} // namespace cloudcollapse
