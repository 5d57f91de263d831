// The smallest half-mass radius of a run at a sampling step of its own, so that it does not
// depend on the snapshot interval.
//
// A collapse's bounce is short: at the snapshots alone the smallest half-mass radius of a
// 2,000-star cold collapse reads about three times larger at an interval of 0.25 than at 1/64.
// Sampled every `step` instead, at the times k * step, the minimum is the same for any interval.
// Each sample is every star predicted to k * step by the block cycle's Hermite predictor from
// its last step (a star whose step began then keeps its corrected values), as exact-time
// snapshots are made: the blocks are not touched, so the run's bits are those of a run without
// sampling. The radius is the table's r50, the 50 % Lagrangian radius about the centre of mass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.hpp"
#include "record/particles.hpp"

namespace cloudcollapse {

// The samples so far: a running value of the diagnostics, which checkpoints carry.
struct rhsamples {
  std::int64_t next = 0; // the number k of the next sample time k * step
  double min = 0;        // the smallest half-mass radius sampled; not a number once one was
  double mintime = 0;    // its time
};

// The work space of the samples: the predicted positions and the distances sorted.
struct rhwork {
  std::vector<vec3> pos;
  shelllist shells;
};

// Its bytes per star.
inline constexpr std::uint64_t rhworkbytes =
    sizeof(decltype(rhwork::pos)::value_type) + sizeof(shelllist::value_type);

// Takes every sample k * step from s.next on that the record's state gives: those before its
// next block (time < p.tmin). The record must hold the state after a block (or the start) whose
// time is at or before the first of them, which holds when this is called at the start and after
// every block; so the samples of a run are every k * step up to its last block (and on to the
// block that would follow), the same for any snapshot interval up to the final time, and a run
// resumed from a checkpoint takes the ones its first part had not. The first sample, at time 0,
// sets the minimum.
void samplehalfmass(const particles& p, double step, rhsamples& s, rhwork& w);

// The summary's line of the smallest half-mass radius: "# smallest half-mass radius R at time T"
// from the snapshots' (rhalfmin, rhalftime) when step is 0, otherwise the samples' with
// ", sampled every STEP" after it.
std::string halfmassline(double rhalfmin, double rhalftime, double step, const rhsamples& s);

} // namespace cloudcollapse
