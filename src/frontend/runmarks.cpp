#include "frontend/runmarks.hpp"

namespace cloudcollapse {

// A running value added to the diagnostics belongs in the checkpoint too (runmarks).
static_assert(sizeof(diagref) == 9 * sizeof(double),
              "every running value belongs in the checkpoint");
static_assert(sizeof(rhsamples) == 3 * sizeof(double),
              "every running value of the samples belongs in the checkpoint");

void saveprogress(const runprogress& g, checkpoint& c) {
  c.snapshots = g.snapshots;
  c.blocks = g.blocks;
  c.corrections = g.corrections;
  c.pendingblocks = g.pending.blocks;
  c.pendingcorrections = g.pending.corrections;
  c.between = g.between;
  const diagref& r = g.ref;
  c.diag = {r.started,  r.energy0,   r.angmom0, r.worst, r.worsttime,
            r.rhalfmin, r.rhalftime, r.bound,   r.time};
  c.samples = {g.rh.next, g.rh.min, g.rh.mintime};
}

runprogress loadprogress(const checkpoint& c) {
  runprogress g;
  g.snapshots = c.snapshots;
  g.blocks = c.blocks;
  g.corrections = c.corrections;
  g.pending.blocks = c.pendingblocks;
  g.pending.corrections = c.pendingcorrections;
  g.between = c.between;
  const runmarks& d = c.diag;
  g.ref = {d.started,  d.energy0,   d.angmom0, d.worst, d.worsttime,
           d.rhalfmin, d.rhalftime, d.bound,   d.time};
  g.rh = {c.samples.next, c.samples.min, c.samples.mintime};
  return g;
}

} // namespace cloudcollapse
