#include "run/listread.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cloudcollapse {

bool scanreal(std::string_view text, double& v, const char*& fault) {
  const std::string s(text);
  char* end = nullptr;
  const double x = std::strtod(s.c_str(), &end);
  if (end == s.c_str()) {
    fault = "invalid number: incomprehensible list input";
    return false;
  }
  v = x;
  return true;
}

bool scanint(std::string_view text, std::int32_t& v, const char*& fault) {
  double x = 0;
  if (!scanreal(text, x, fault)) return false;
  x = std::trunc(x);
  v = x > -2147483649.0 && x < 2147483648.0 ? static_cast<std::int32_t>(x) : INT32_MIN;
  return true;
}

namespace {
[[noreturn]] void inputfault(const char* first) {
  std::fprintf(stderr,
               "%s\napparent state: unit 5 (unnamed)\nlast format: list io\nlately reading "
               "direct formatted external IO\n",
               first);
  std::abort();
}

// The next line that holds something other than blanks.
const char* nextline(char (&line)[512]) {
  while (std::fgets(line, sizeof line, stdin)) {
    if (line[std::strspn(line, " \t\r\n")] != '\0') return line;
  }
  inputfault("list in: end of file");
}
} // namespace

void readreal(double& v) {
  char line[512];
  const char* fault = nullptr;
  if (!scanreal(nextline(line), v, fault)) inputfault(fault);
}

void readint(std::int32_t& v) {
  char line[512];
  const char* fault = nullptr;
  if (!scanint(nextline(line), v, fault)) inputfault(fault);
}

} // namespace cloudcollapse
