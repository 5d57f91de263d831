// A run as one object: its record, its parameters and its context, taken from one snapshot to the
// next.
//
// The order of a run: the cloud and the integrator's start-up when the run is made, then, for
// every snapshot after the first, blocks until the simulated time reaches the snapshot's time,
// until a snapshot's time has passed the final time. The record is the caller's, so that the
// program keeps its one record with the 100 stars inside it, and a front end that runs many
// seeds reuses one record for all of them.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/context.hpp"
#include "record/params.hpp"
#include "record/particles.hpp"

namespace cloudcollapse {

// Work done between two snapshots.
struct runcount {
  std::int64_t blocks = 0;      // hblock calls
  std::int64_t corrections = 0; // star steps (due stars corrected)
};

// The cloud and the integrator start-up: seed -> -|seed| (so s and -s give the same run, and the
// generator initialises on its first draw), eps2, the initial state the parameters choose
// (initialmodel.hpp: mkcloud for the program's cloud), eta, smax and the step rules, the scaling
// to the virial ratio if one is asked for, hinit. The record's tables must hold q.stars
// stars.
void startrun(particles& p, const runparams& q, const runcontext& c);

// A stop request, asked after every block: true ends the run there. Empty: never.
using stoprequest = std::function<bool()>;

// Moves the next snapshot time on by one interval and runs blocks until `time` reaches or passes
// it; at least one block always runs. When every step is longer than the interval, `time` can
// run ahead of `tnext`, and then each call runs a single block until `tnext` catches up. A stop
// request ends it early, with `stopped` set.
struct advanced {
  runcount count;
  bool stopped = false;
};
advanced advance(particles& p, double interval, const runcontext& c, const stoprequest& stop = {});

// Runs every block whose time is at or before t, none after it: on return time <= t < tmin, so
// that every star's last step began at or before t and its next one ends after it. A stop
// request ends it early, with `stopped` set.
advanced advanceto(particles& p, double t, const runcontext& c, const stoprequest& stop = {});

// The record `from` (from.time <= t < from.tmin) as a snapshot at exactly t: `to` is a copy of it
// whose time is t and whose pos, vel are every star's Hermite prediction to t, the predictor of
// the block cycle (predict.hpp); a star whose step began at t keeps its corrected values. The
// integrator's history is unchanged, so the snapshot diagnostics synchronise `to` as they would
// any record.
void predictto(const particles& from, double t, particles& to);

// How a run ended: after its last snapshot, or at a stop request between two blocks.
enum class runend { finished, stopped };

// Says that a record already holds a run's state (a checkpoint's), to go on from.
struct resumedrun {};
inline constexpr resumedrun resumed{};

class cloudrun {
public:
  // The cloud of q, started in `record` (whose tables hold q.stars stars), on context c: the
  // record holds the run's first snapshot state.
  cloudrun(particles& record, const runparams& q, runcontext c);
  // The run that `record` holds the state of, as a checkpoint gave it back: nothing is started,
  // the next block is the one the run would have made next (with exact snapshots the snapshot
  // state is made again from the record, which holds its time as tnext).
  cloudrun(particles& record, const runparams& q, runcontext c, resumedrun);

  // The snapshot state: the record at its last block, or with exact snapshots (q.exact) the
  // record predicted to k * interval.
  const particles& state() const { return q.exact ? at : p; }
  const runparams& params() const { return q; }
  const runcontext& context() const { return c; }

  // Whether the run is over: the time of the last snapshot has passed the final time.
  bool finished() const { return state().time > q.tfinal; }

  // Blocks up to the next snapshot state (see advance; with exact snapshots advanceto the next
  // k * interval and the prediction to it), with the work they did.
  advanced next(const stoprequest& stop = {});

  // The rest of an interval that a stop cut short: blocks until `time` reaches `tnext` (none when
  // it already has), as `next` would have gone on.
  advanced rest(const stoprequest& stop = {});

private:
  particles& p;
  runparams q;
  runcontext c;
  particles at;       // the exact-time snapshot (q.exact only)
  std::int64_t k = 0; // its number
};

// The whole run: `snap(p, count)` sees every snapshot state, with the work done since the
// previous one. The run ends after the first snapshot whose time exceeds tfinal, or after the
// first block at which `stop` asks for it (no snapshot is made then).
template <class Snap>
runend simulate(particles& p, const runparams& q, const runcontext& c, Snap&& snap,
                const stoprequest& stop = {}) {
  cloudrun run(p, q, c);
  runcount count;
  for (;;) {
    snap(run.state(), count);
    if (run.finished()) return runend::finished;
    const advanced a = run.next(stop);
    if (a.stopped) return runend::stopped;
    count = a.count;
  }
}

} // namespace cloudcollapse
