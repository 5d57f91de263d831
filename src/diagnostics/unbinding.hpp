// Each star's bound state at a snapshot and the time since which it has been unbound, kept from
// snapshot to snapshot of a run (the HDF5 snapshots' Bound and UnboundSince datasets).
//
// A star is bound when its energy per unit mass in the frame of the centre of mass,
// |v - v_cm|^2 / 2 + phi (the softened potential of all the others), is below 0, the rule of
// the table's bound fraction (diagnostics.hpp); at 0 or above it is unbound. The state is the
// energy's alone, without the table's escapers' second condition (farther than two half-mass
// radii from the density centre): the time a star became unbound is then the time of the
// encounter or the passage that gave it its energy, not the later time it crossed a radius that
// itself moves, and a reader who wants the escapers applies the distance with the snapshot's
// density centre and half-mass radius (its /Structure attributes).
//
// The time since which a star has been unbound is the time of the first of the snapshots, up to
// the current one, at which it has been unbound at every one; not a number (NaN) while it is
// bound, and again once it is bound at a later snapshot. Since it depends on every snapshot so
// far, it is a running value of the run, which a checkpoint carries (times(), resume()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "record/vec3.hpp"

namespace cloudcollapse {

class unbinding {
public:
  // n stars, every one bound so far.
  explicit unbinding(std::size_t n = 0);

  // The snapshot at `time`: its stars' velocities, masses and potentials.
  void update(double time, std::span<const vec3> vel, std::span<const double> mass,
              std::span<const double> phi);

  // 1 for a bound star, 0 for an unbound one, at the last update.
  std::span<const std::uint8_t> bound() const { return flags; }
  // The time since which each star has been unbound; NaN for a bound one.
  std::span<const double> since() const { return times_; }

  // The running times, for a checkpoint, and those of a checkpoint taken back: false, nothing
  // changed, when they are not of this run's number of stars.
  const std::vector<double>& times() const { return times_; }
  bool resume(const std::vector<double>& times);

private:
  std::vector<double> times_;
  std::vector<std::uint8_t> flags;
};

} // namespace cloudcollapse
