// The serial team: the program's, which runs everything on the calling thread.
#include <thread>

#include "engine/team.hpp"

namespace cloudcollapse {

team::team(int) {}

int teamdefault() {
  return 1;
}

int team::threadsfor(double, std::size_t) const {
  return 1;
}

std::uint64_t team::splits() const {
  return 0;
}

void team::run(int parts, void (*fn)(void*, int), void* ctx) const {
  for (int part = 0; part < parts; ++part) fn(ctx, part);
}

// (Never reached: on the calling thread alone a first pass is done before the second begins.)
void teamwork::waitturn(unsigned&) {
  std::this_thread::yield();
}

} // namespace cloudcollapse
