// The serial team: the program's, which runs everything on the calling thread.
#include "integrator/team.hpp"

namespace cloudcollapse {

int teamsize() {
  return 1;
}

void setteamsize(int) {}

int teamdefault() {
  return 1;
}

bool teamthreaded() {
  return false;
}

int teamfor(double, std::size_t) {
  return 1;
}

void teamrun(int parts, void (*fn)(void*, int), void* ctx) {
  for (int part = 0; part < parts; ++part) fn(ctx, part);
}

} // namespace cloudcollapse
