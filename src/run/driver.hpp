// The order of a run: dialogue, cloud, integrator start-up, then snapshots and block cycles
// until the simulated time has passed the final time.
#pragma once

#include <cstdint>

#include "run/particles.hpp"

namespace cloudcollapse {

// The four values a run is made of, as the dialogue asks for them.
struct runparams {
  double radius = 0; // cloud radius
  double tfinal = 0; // the run ends after the first snapshot later than this
  double vmax = 0;   // maximum initial speed
  std::int32_t seed = 0;
};

// Work done between two snapshots.
struct runcount {
  std::int64_t blocks = 0;      // hblock calls
  std::int64_t corrections = 0; // star steps (due stars corrected)
};

// The cloud and the integrator start-up: seed -> -|seed| (so s and -s give the same run, and the
// generator initialises on its first draw), mkcloud, eps2, hinit.
void startrun(particles& p, double radius, double vmax, std::int32_t seed);

// Moves the next snapshot time on by one interval and runs blocks until `time` reaches or passes
// it; at least one block always runs. When every step is longer than the interval, `time` can
// run ahead of `tnext`, and then each call runs a single block until `tnext` catches up.
runcount advance(particles& p);

// The whole run after the dialogue: `snap(p, count)` sees every snapshot state, with the work
// done since the previous one. The run ends after the first snapshot whose time exceeds tfinal.
template <class Snap>
void simulate(particles& p, const runparams& q, Snap&& snap) {
  startrun(p, q.radius, q.vmax, q.seed);
  runcount count;
  for (;;) {
    snap(static_cast<const particles&>(p), count);
    if (p.time > q.tfinal) return;
    count = advance(p);
  }
}

// The program: banner, the four prompts, the run with its snapshots to "evol.sal". Returns the
// exit status of a normal end.
int drive();

} // namespace cloudcollapse
