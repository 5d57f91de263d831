// Mass segregation by the minimum spanning tree (Allison et al. 2009, MNRAS 395, 1449):
//     Lambda = <l_random> / l_massive,   its uncertainty  sigma_random / l_massive,
// l_massive being the length of the spanning tree (mst.hpp) of the n most massive stars (ties
// of mass: the lower index first) and <l_random>, sigma_random the mean and the standard
// deviation (with n_sets - 1) of the lengths of n_sets sets of n stars drawn at random from the
// whole cluster, each set without repeats. Lambda near 1: the massive stars are spread like the
// rest; well above 1: they sit closer together, as in a segregated cluster.
//
// The sets come from SplitMix64 (splitmix.hpp) seeded with `seed`, each drawn by a partial
// Fisher-Yates shuffle that carries on from the previous set's permutation, so that a seed fixes
// every set and the result on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "diagnostics/structure/vec.hpp"

namespace cloudcollapse::structure {

struct segregationparams {
  std::size_t nmst = 10;  // stars in each tree
  std::size_t nsets = 50; // random sets
  std::uint64_t seed = 1;
};

struct segregation {
  double lmassive = 0;            // l_massive
  double lrandom = 0;             // <l_random>
  double sdrandom = 0;            // sigma_random
  double lambda = 0, dlambda = 0; // Lambda and sigma_random / l_massive
};

// Needs 2 <= nmst <= number of stars and nsets >= 2 (std::invalid_argument otherwise).
segregation masssegregation(std::span<const vec3> pos, std::span<const double> mass,
                            const segregationparams& q = {});

// Lambda where the mass picks the massive stars, otherwise every value not a number: the ratio
// compares the tree of the nmst heaviest stars with the trees of any nmst stars, so it needs at
// least one star outside that set and every star of the set heavier than every star outside it.
// With equal masses (the classroom cloud) or a tie across the set's edge the set would be chosen
// by the stars' order, not by their mass, and its ratio would measure nothing. Needs nmst >= 2
// and nsets >= 2 (std::invalid_argument otherwise).
segregation segregationbymass(std::span<const vec3> pos, std::span<const double> mass,
                              const segregationparams& q = {});

} // namespace cloudcollapse::structure
