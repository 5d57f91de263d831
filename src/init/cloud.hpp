// The initial cloud: 100 equal-mass stars placed uniformly at random inside a ball centred on the
// origin, each velocity component uniform in (-vmax/sqrt3, vmax/sqrt3) so that no star is faster
// than vmax (to within the rounding of sqrt 3 to single precision).
#pragma once

#include <cstdint>

#include "init/ran1.hpp"
#include "run/particles.hpp"

namespace cloudcollapse {

// Fills n, mass, pos and vel of `p`. Points are drawn by rejection from the cube [-1, 1)^3: every
// one of the 1000 passes draws three deviates, and an accepted point draws three more for its
// velocity, so the stream use (3300 deviates) does not depend on when the 100th star was found.
// `seed` is the generator's state word; the driver passes -|s| so that the first draw initialises.
// A negative radius mirrors the cloud through the origin, a negative vmax flips every velocity.
void mkcloud(particles& p, double radius, double vmax, std::int32_t& seed, ran1state& g);

} // namespace cloudcollapse
