// The Ahmad-Cohen neighbour scheme on Hermite block steps (Ahmad & Cohen 1973; Makino & Aarseth
// 1992): each star's force is an irregular part from the stars of its neighbour list, summed at
// every step of the star, and a regular part from all the others, summed at its regular steps,
// extrapolated between them and corrected at each. The design, the parameters and their reasons
// are in docs/design.md ("The neighbour scheme").
//
// The entries are called by the block cycle (blockstep.cpp) and the run (cloudrun.cpp) when the
// record's scheme is forcescheme::neighbours; the selection is the block cycle's own. The scheme
// always uses the field's step rules (steprule.hpp).
#pragma once

#include "engine/context.hpp"
#include "record/particles.hpp"

namespace cloudcollapse {

// Start-up: every star's list (its nbtarget nearest stars), its irregular and regular force,
// jerk and snap, both steps, the history as hinit makes it, and tmin. The record's lists hold
// nbwidth >= 1 entries a star.
void nbinit(particles& p, const runcontext& c);

// The stars the block (due[0 .. ndue), already selected) reads, predicted to `time`: every star
// when one of the due stars takes a regular step (its pass reads them all); otherwise the due
// stars and their neighbours only, all an irregular step reads, so that a small block costs its
// lists and not a prediction of every star. A star's prediction is a function of the block time
// and its own history alone, so each star predicted has the bits a prediction of all would give
// it; nbsettle predicts the others when the run pauses.
void nbpredict(particles& p, const runcontext& c);

// Every star not corrected at `time` predicted to it: after the last block of an advance, the
// record is the one a prediction of every star at every block leaves (the snapshot's state
// reads the positions and velocities of the stars not corrected now).
void nbsettle(particles& p, const runcontext& c);

// The due stars of the block (due[0 .. ndue), already selected and predicted by nbpredict)
// corrected: an irregular step for each, a regular step with a new list for those whose
// regular step ends now; their next steps and the next tmin.
void nbcorrect(particles& p, const runcontext& c);

} // namespace cloudcollapse
