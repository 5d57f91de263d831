// What a run is made of: the four values the dialogue asks for, and the engine's parameters
// beyond them. Each of those defaults to the program's constant, so that a run with the defaults
// is the program's run, bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "record/givenstate.hpp"
#include "record/particles.hpp"

namespace cloudcollapse {

// The initial state's model: the program's uniform cloud, or one of the field's (the engine's
// plummer, king, powerlaw and fractal headers say how each is drawn).
enum class cloudmodel { uniform, plummer, king, powerlaw, fractal };
// The stars' masses: all equal, or drawn from Salpeter's or Kroupa's mass function.
enum class massspectrum { equal, salpeter, kroupa };

struct runparams {
  double radius = 0; // cloud radius
  double tfinal = 0; // the run ends after the first snapshot later than this
  double vmax = 0;   // maximum initial speed
  std::int32_t seed = 0;

  std::int32_t stars = nmax; // number of stars N, each of mass 1/N (in single precision)
  double eps2 = softening2;  // softening length squared
  double eta = accuracy;     // accuracy of the step criterion
  double interval = snapgap; // simulated time between two snapshots
  double smax = 64.0;        // largest step; a power of two
  std::optional<double> virial = std::nullopt; // Q = 2K/|W|: velocities scaled to it, if given
  steprule steps = steprule::program;          // the step rules
  double etas = startupaccuracy; // the start-up step's coefficient (steprule::aarseth)
  // The softening length as the user gave it, when given: eps2 is its square. A negative length
  // squares to a valid eps2, so the check and its message need the length itself.
  std::optional<double> eps = std::nullopt;
  forcescheme scheme = forcescheme::direct; // how the force is summed
  std::int32_t nbtarget = 0; // the neighbour scheme's target number of neighbours; 0: automatic
  bool exact = false;        // snapshots at exactly k * interval, every star predicted to that time
                             // (otherwise at the first block time that reaches it)
  // The step at which the smallest half-mass radius of the summary is searched, every star
  // predicted to each k * rhsampling (diagnostics/rhsampling.hpp); 0: at the snapshots only.
  double rhsampling = 0;

  // The initial state. The uniform cloud, with equal masses and no move to its centre of mass, is
  // the program's; the other models are drawn from the same seed in their own units, or in
  // Henon's units after the virial ratio is applied.
  cloudmodel model = cloudmodel::uniform;
  double w0 = 6;          // king: the central potential W0
  double alpha = 2;       // powerlaw: the density's power, rho ~ r^-alpha
  double dimension = 2.6; // fractal: the dimension D
  double cutoff = 0;      // plummer: the cut-off radius in scale radii; 0: at 99.9 % of the mass
  massspectrum masses = massspectrum::equal;
  double mmin = 0.1; // the lowest and the highest mass drawn (only their ratio matters)
  double mmax = 100;
  bool henon = false; // Henon's units, M = 1, E = -1/4, G = 1
  // Move to the centre-of-mass frame; unset: every model but uniform, and no given state.
  std::optional<bool> com = std::nullopt;
  // A state given from outside (a file, arrays) instead of a model: its stars as they are, q.stars
  // of them, moved and scaled only when asked. The front end that gives it keeps it alive until
  // the run is made (the run reads it once, when it starts).
  const givenstate* given = nullptr;

  // Whether the initial state is moved to its centre-of-mass frame.
  bool tocom() const { return com.value_or(!given && model != cloudmodel::uniform); }
};

// The target number of neighbours of a run of `stars` stars: `asked` when above 0, otherwise
// round(sqrt N) within [8, 100] (see docs/design.md).
inline std::int32_t neighbourtarget(std::int32_t stars, std::int32_t asked) {
  if (asked > 0) return asked;
  const double root = std::nearbyint(std::sqrt(static_cast<double>(std::max(stars, 0))));
  return static_cast<std::int32_t>(std::clamp(root, 8.0, 100.0));
}

// The entries a star's neighbour list may hold: min(2 n_p, N - 1), at least 1; zero on the
// direct scheme, which keeps no lists.
inline std::size_t listwidth(const runparams& q) {
  if (q.scheme != forcescheme::neighbours) return 0;
  const std::int64_t twice = 2 * static_cast<std::int64_t>(neighbourtarget(q.stars, q.nbtarget));
  return static_cast<std::size_t>(
      std::max<std::int64_t>(1, std::min<std::int64_t>(twice, q.stars - 1)));
}

// The parameters a user may give, for the messages of validate(). Every front end names them in
// its own words (clouddiag "--softening" and "VMAX", the module "softening" and "vmax").
enum class param {
  radius,
  tfinal,
  vmax,
  seed,
  stars,
  eps,
  eta,
  interval,
  smax,
  steps,
  etas,
  virial,
  model,
  w0,
  alpha,
  dimension,
  cutoff,
  masses,
  mmin,
  mmax,
  units,
  scheme,
  neighbours,
  rhsampling
};

// A parameter's name as a user gives it: "radius", "stars", "softening" (eps), "accuracy" (eta),
// "startup" (etas), ...
const char* paramname(param p);

// What a parameter's value must be, as a message says it after "must be": "a finite number above
// 0". A front end that cannot even read a value as the parameter's type (a word for a number, an
// integer beyond the record's) says the same rule.
const char* paramrule(param p);

// A run the engine cannot make, and why.
struct paramfault {
  param which;
  // Whether the value itself is out of its range (the message is "<name> <value>: must be
  // <text>"), or it is in range but does not fit the others (the message is "<name> <text>", the
  // text naming the others by the caller's names).
  bool relation = false;
  std::string text;
};

// How the caller names a parameter in its messages.
using paramnames = std::string (*)(param);

// Every check of a run's parameters: each value in its range (the first one out of range, in the
// order of `param`), then the values that must fit one another (a virial ratio above 0 needs
// velocities to scale and two stars, the lowest mass is below the highest, Henon's units need a
// bound state of two stars or more, a given state takes no model or masses). Nothing when the run
// can be made.
std::optional<paramfault> validate(const runparams& q, paramnames names);

} // namespace cloudcollapse
