// The two outputs of clouddiag, made while the run goes on: `out(text, time)` receives each piece
// of text as soon as it is ready, with the simulated time it belongs to. The run is the library's
// own run loop, so it is bit for bit the run that cloudcollapse makes for the same values.
#pragma once

#include <cstdint>

#include "clouddiag/series.hpp"
#include "clouddiag/statedump.hpp"
#include "clouddiag/table.hpp"
#include "run/driver.hpp"
#include "run/particles.hpp"

namespace cloudcollapse {

// The diagnostics table: header, one row per snapshot, the summary line. Returns the references
// and the largest energy error.
template <class Out>
diagref tablerun(const runparams& q, char sep, Out&& out) {
  particles p;
  diagref ref;
  out(tableheader(sep), 0.0);
  simulate(p, q, [&](const particles& s, const runcount& c) {
    out(tablerow(measure(s, c, ref), sep), s.time);
  });
  out(summaryline(ref), p.time);
  return ref;
}

// The full-precision state at every snapshot.
template <class Out>
void staterun(const runparams& q, Out&& out) {
  particles p;
  int k = 0;
  std::int64_t blocks = 0, corrections = 0;
  out(statepreamble(q), 0.0);
  simulate(p, q, [&](const particles& s, const runcount& c) {
    blocks += c.blocks;
    corrections += c.corrections;
    out(statesnapshot(s, k++, blocks, corrections), s.time);
  });
}

} // namespace cloudcollapse
