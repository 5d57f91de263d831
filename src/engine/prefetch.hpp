// Asking the memory for a star's tables ahead of their use. A neighbour list's stars lie anywhere
// in a cloud of many thousand stars, so each term of a list's sum would wait for its star's
// cache lines to come from the shared cache; asked for a few stars ahead, they arrive while the
// terms before them are summed. A prefetch changes no value, only when the data is there.
#pragma once

#include <cstddef>

#include "record/particles.hpp"

namespace cloudcollapse {

// How many entries of a list ahead of the term being summed its stars are asked for: two
// registers of four. Farther ahead did no better over lists of a hundred scattered stars, and
// the first entries of a list, asked for at its start, did not help either.
inline constexpr std::size_t listahead = 8;

// Every one of these is inlined where it is called: GCC otherwise takes a small function of
// prefetches alone for one without effects and drops its calls.

// The cache lines of one vector of a table: its three components may straddle two lines, and the
// first and the last component lie in those two.
[[gnu::always_inline]] inline void prefetchvec(const vec3& v) {
  __builtin_prefetch(&v[0]);
  __builtin_prefetch(&v[2]);
}

// What a pair term reads of star j (j < n): its position, velocity and mass.
[[gnu::always_inline]] inline void prefetchpair(const particles& p, std::size_t j) {
  prefetchvec(p.pos[j]);
  prefetchvec(p.vel[j]);
  __builtin_prefetch(&p.mass[j]);
}

// What predictstar reads of star j (j < n), its history, and what it writes, its position and
// velocity.
[[gnu::always_inline]] inline void prefetchprediction(particles& p, std::size_t j) {
  __builtin_prefetch(&p.t0[j]);
  prefetchvec(p.pos0[j]);
  prefetchvec(p.vel0[j]);
  prefetchvec(p.fhalf[j]);
  prefetchvec(p.fdot6[j]);
  __builtin_prefetch(&p.pos[j][0], 1);
  __builtin_prefetch(&p.pos[j][2], 1);
  __builtin_prefetch(&p.vel[j][0], 1);
  __builtin_prefetch(&p.vel[j][2], 1);
}

// How many stars ahead of the one being predicted the prediction of a block's scattered stars
// asks for theirs: 16 to 48 did about as well over a block's lists, 8 and fewer less well.
inline constexpr std::size_t predictahead = 24;

} // namespace cloudcollapse
