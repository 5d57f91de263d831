// The one shared record of a run: every star and every clock value, plus the run's constants.
//
// The program's record holds its 100 stars inside itself; a record for another number of stars
// has its tables allocated once, when it is made (see perstar.hpp). Every routine reads n and
// works on the first n entries of each table.
//
// Units: G = 1, masses, lengths and times in the same arbitrary unit system. Stars are indexed
// from 0 internally (star number = index + 1) and every loop over stars runs in increasing index:
// that order fixes both how the random stream is used and the order of every floating-point sum.
//
// Invariants after the integrator start-up and after every block (`hblock`):
//   - every step[i] is smax times a power of two (smax is itself a power of two, 64 in the
//     program); under the field's step rules (steprule::aarseth) also at most smax;
//   - every t0[i] is an integer multiple of step[i];
//   - tmin is the smallest t0[i] + step[i] over all stars;
//   - t0[i] <= time < t0[i] + step[i] for every star; the stars of the last block have t0[i] =
//   time.
// All these times are sums of powers of two and so exact in binary64, which is why the block
// selection may compare them for exact equality.
#pragma once

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "record/perstar.hpp"
#include "record/vec3.hpp"

namespace cloudcollapse {

// Every operation must round to binary64 on its own; wider intermediates would change results.
static_assert(FLT_EVAL_METHOD == 0, "binary64 arithmetic without excess precision is required");

inline constexpr int nmax = 100;          // the program's stars: the tables of its record
inline constexpr int ncandidates = 1000;  // random points tried when building the cloud
inline constexpr double snapgap = 0.25;   // simulated time between two snapshots
inline constexpr double tminreset = 1e10; // "no star due yet": start and reset value of tmin

// Several constants are short decimals (or sqrt 3) rounded to single precision and then widened to
// double. The widened value is the one the arithmetic uses, so they are spelled out in full.
inline constexpr double starmass = 0.009999999776482582;  // 0.01 in single precision
inline constexpr double softening2 = 0.05000000074505806; // eps2: 0.05 in single precision
inline constexpr double accuracy = 0.019999999552965164;  // step accuracy: 0.02 in single precision
inline constexpr double corrpos = 0.6000000238418579;     // corrector position coefficient, 0.6f
inline constexpr double sqrt3f = 1.7320507764816284;      // sqrt(3) in single precision
static_assert(starmass == static_cast<double>(0.01f));
static_assert(softening2 == static_cast<double>(0.05f));
static_assert(accuracy == static_cast<double>(0.02f));
static_assert(corrpos == static_cast<double>(0.6f));
static_assert(sqrt3f == static_cast<double>(1.7320508f));

// How steps are chosen (see engine/steprule.hpp). `program`: the program's rules, a first
// step from the acceleration alone and a step that halves at most once per step of its star.
// `aarseth`: the field's rules, a start-up step from the acceleration and its derivatives, smax a
// hard cap, and a step that falls in one go as far as the estimate says.
enum class steprule : std::int8_t { program, aarseth };

// How the force is summed (see engine/nbstep.hpp). `direct`: every star's force from all the
// others at every step. `neighbours`: the Ahmad-Cohen scheme, an irregular part from the star's
// neighbour list at every step and a regular part from the others at a longer regular step.
enum class forcescheme : std::int8_t { direct, neighbours };

// The usual coefficient of the start-up step, eta_s (Makino & Aarseth 1992 use 0.01).
inline constexpr double startupaccuracy = 0.01;

// The per-star tables of a record: component vectors and scalars, `nmax` entries inside the
// record unless the record is made for more stars.
template <class T>
using table = perstar<T, nmax>;

struct particles {
  // A record for the program's 100 stars, every table inside the record: no allocation.
  particles() = default;
  // A record whose tables hold `capacity` stars, allocated once here when that is more than 100
  // (every table of the record's field list, fields.hpp).
  explicit particles(std::size_t capacity);
  // The same, with the neighbour scheme's tables and its lists of `listwidth` entries a star
  // (zero when the run is on the direct scheme: those tables are then empty).
  particles(std::size_t capacity, std::size_t listwidth);

  // How many stars the tables hold (n may be fewer).
  std::size_t capacity() const { return pos.size(); }

  // What the force routine reads, with the two higher derivatives.
  table<vec3> pos;    // position; after a block, the prediction for `time`
  table<vec3> vel;    // velocity; after a block, the prediction for `time`
  table<double> mass; // mass of each star
  table<vec3> f2dot;  // 2nd time derivative of the acceleration at the step's end
  table<vec3> f3dot;  // 3rd time derivative of the acceleration, same time
  double eps2 = 0;    // softening length squared (Plummer softening)
  std::int32_t n = 0; // number of stars

  // The integrator's per-star history and the run clock.
  table<vec3> pos0;        // corrected position at the star's own last step time t0
  table<vec3> vel0;        // corrected velocity at t0
  table<double> t0;        // time of the star's last step
  table<double> step;      // the star's current time step
  table<vec3> fhalf;       // acceleration at t0, halved (what the predictor's Horner form
                           // wants; the plain value is 2 * fhalf)
  table<vec3> fdot6;       // jerk at t0 divided by 6 (the plain value is 6 * fdot6)
  table<std::int32_t> due; // indices of the stars in the current block, increasing
  std::int32_t ndue = 0;   // how many entries of `due` are valid
  double time = 0;         // current simulation time
  double tnext = 0;        // time of the next snapshot
  double smax = 64.0;      // largest step a star may grow to; a power of two
  double tmin = tminreset; // earliest time at which some star is due
  double eta = accuracy;   // accuracy of the step criterion (dimensionless)

  // How steps are chosen, and the start-up step's coefficient eta_s under steprule::aarseth.
  steprule rule = steprule::program;
  forcescheme scheme = forcescheme::direct;
  double etas = startupaccuracy;

  // The neighbour scheme (forcescheme::neighbours); these tables are empty in a record made
  // without lists (fields.hpp). Between regular steps a star's regular
  // force is its Taylor series from tr0 on fr, frd, fr2, fr3; its irregular force at t0 is fi,
  // its jerk fid. The lists hold nbwidth entries a star: star i's nbcount[i] neighbours are
  // nblist[i * nbwidth ...], in increasing index.
  std::int32_t nbtarget = 0;   // the number of neighbours the radii are adjusted towards
  std::int32_t nbwidth = 0;    // the most neighbours a list holds
  table<double> tr0;           // time of the star's last regular step
  table<double> rstep;         // its regular step, a multiple of `step`
  table<double> rs2;           // the square of its neighbour radius
  table<vec3> fi;              // irregular force at t0 (the list's part) ...
  table<vec3> fid;             // ... and its jerk
  table<vec3> fr;              // regular force at tr0 (the others' part) ...
  table<vec3> frd;             // ... its jerk ...
  table<vec3> fr2;             // ... and its 2nd and 3rd time derivatives, from the last regular
  table<vec3> fr3;             //     step's Hermite interpolation
  table<std::int32_t> nbcount; // how many neighbours the star has
  table<std::int32_t> nblist;  // the lists, nbwidth entries a star
  std::int64_t pairs = 0;      // pair terms summed since the start (both schemes)
  // Work space of a block of the neighbour scheme: the list each star of a regular step had
  // before it (nbprev[i] entries of nbold, laid out as nblist).
  table<std::int32_t> nbprev;
  table<std::int32_t> nbold;
  // Work space of a block of irregular steps alone: 1 for a star already among the stars to
  // predict, 0 for every star between blocks.
  table<std::int32_t> nbmark;

  // Work space of one block, sized with the tables so that a block allocates nothing. Nothing
  // here survives from one block to the next.
  table<std::int32_t> found; // the selection's due stars, by the range of stars that found them
  table<vec3> fnew;          // new acceleration of due star l (indexed like `due`) ...
  table<vec3> fdnew;         // ... and its new jerk
  table<double> stepnum;     // numerator and denominator of due star l's step estimate
  table<double> stepden;
};

} // namespace cloudcollapse
