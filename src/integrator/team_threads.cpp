// What both teams of threads share: each calling thread's team size, the CPUs this process may
// use, and the rule for how many threads a piece of work gets.
#include <sched.h>
#include <unistd.h>

#include "integrator/team.hpp"
#include "integrator/teampolicy.hpp"

namespace cloudcollapse {

namespace {
// Each thread that runs a cloud has its own setting, so that several runs at once (an ensemble
// on threads of its own) can each use a team of the size they were given.
thread_local int size = 1;
} // namespace

int teamsize() {
  return size;
}

void setteamsize(int threads) {
  size = threads < 1 ? 1 : threads < maxteam ? threads : maxteam;
}

int teamdefault() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : static_cast<int>(n);
  }
  const int n = CPU_COUNT(&set);
  return n < 1 ? 1 : n;
}

bool teamthreaded() {
  return true;
}

int teamfor(double work, std::size_t parts) {
  return threadsfor(work, parts, size);
}

} // namespace cloudcollapse
