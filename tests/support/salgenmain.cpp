// salgen STARS SNAPSHOTS [DRIFT]: a made-up snapshot file on standard output, for measuring the
// viewer on big files by hand (see salgen.hpp); the tests make theirs in memory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/salgen.hpp"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fputs("usage: salgen STARS SNAPSHOTS [DRIFT] > file.sal\n", stderr);
    return 2;
  }
  cloudcollapse::salgen::scene s;
  s.stars = std::strtoull(argv[1], nullptr, 10);
  s.snaps = std::strtoull(argv[2], nullptr, 10);
  if (argc == 4) s.drift = std::strtod(argv[3], nullptr);
  std::string out;
  for (std::size_t k = 0; k < s.snaps; ++k) {
    out.clear();
    cloudcollapse::salgen::snapshot(s, k, out);
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
