// Conserved quantities and structure of a set of stars, G = 1.
//
// Every function takes the stars as parallel spans (one entry per star) and sums in increasing
// star order, so that the same state always gives the same bits.
#pragma once

#include <array>
#include <span>

#include "run/particles.hpp"

namespace cloudcollapse {

// The mass fractions whose Lagrangian radii are reported.
inline constexpr std::array<double, 5> lagrfractions{0.1, 0.3, 0.5, 0.7, 0.9};
using lagrradii = std::array<double, lagrfractions.size()>;

double norm(const vec3& a);

// K = sum of m v^2 / 2.
double kinetic(std::span<const vec3> vel, std::span<const double> mass);

// The softened potential energy W = -sum over pairs i < j of m_i m_j / sqrt(r_ij^2 + eps2): the
// energy the softened force conserves, so E = K + W is the integrator's invariant.
double potential(std::span<const vec3> pos, std::span<const double> mass, double eps2);

// The mass-weighted mean of x (of positions: the centre of mass; of velocities: its velocity).
vec3 masscentre(std::span<const vec3> x, std::span<const double> mass);

// L = sum of m (r x v) about the origin. An isolated system conserves it about any fixed point.
vec3 angularmomentum(std::span<const vec3> pos, std::span<const vec3> vel,
                     std::span<const double> mass);

// For each fraction f, the distance from the centre of mass of the innermost star such that the
// stars no farther than it hold at least f of the total mass. Cumulative masses are compared with
// a relative slack of 1e-12, so that 10 of 100 equal masses hold 10 % although their rounded sum
// may fall an ulp short. No stars, or no mass, gives radii of 0; a distance that is not a number
// (a diverged state) gives radii that are not numbers.
lagrradii lagrangianradii(std::span<const vec3> pos, std::span<const double> mass);

} // namespace cloudcollapse
