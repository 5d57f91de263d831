// The selection of a block: the stars whose step ends at the next block time.
#pragma once

#include "run/particles.hpp"

namespace cloudcollapse {

// due[0 .. ndue-1] become the stars with t0 + step == tmin, in increasing order. The comparison
// is exact, as the record's invariants allow. Writes due and ndue only, and of due only those
// entries: the ones beyond keep what they held. Runs on the path activepath() names.
void selectdue(particles& p);

} // namespace cloudcollapse
