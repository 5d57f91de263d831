#include "record/params.hpp"

#include <charconv>
#include <cmath>

namespace cloudcollapse {

namespace {

bool poweroftwo(double x) {
  int e = 0;
  return std::isfinite(x) && x > 0 && std::frexp(x, &e) == 0.5;
}
bool finitepositive(double x) {
  return std::isfinite(x) && x > 0;
}
bool finitenonnegative(double x) {
  return std::isfinite(x) && x >= 0;
}
// The shortest decimal that reads back as x, for a message.
std::string numtext(double x) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

} // namespace

const char* paramname(param p) {
  switch (p) {
  case param::radius:
    return "radius";
  case param::tfinal:
    return "tfinal";
  case param::vmax:
    return "vmax";
  case param::seed:
    return "seed";
  case param::stars:
    return "stars";
  case param::eps:
    return "softening";
  case param::eta:
    return "accuracy";
  case param::interval:
    return "interval";
  case param::smax:
    return "smax";
  case param::steps:
    return "steps";
  case param::etas:
    return "startup";
  case param::virial:
    return "virial";
  case param::scheme:
    return "scheme";
  case param::neighbours:
    return "neighbours";
  case param::rhsampling:
    return "rh-sampling";
  case param::model:
    return "model";
  case param::w0:
    return "w0";
  case param::alpha:
    return "alpha";
  case param::dimension:
    return "dimension";
  case param::cutoff:
    return "cutoff";
  case param::masses:
    return "masses";
  case param::mmin:
    return "mmin";
  case param::mmax:
    return "mmax";
  case param::units:
    return "units";
  }
  return "?";
}

const char* paramrule(param p) {
  switch (p) {
  case param::radius:
  case param::tfinal:
  case param::vmax:
    return "a finite number";
  case param::seed:
    return "a whole number from -2147483648 to 2147483647";
  case param::stars:
    return "a whole number from 1 to 2147483647";
  case param::eps:
  case param::virial:
    return "a finite number, 0 or more";
  case param::eta:
  case param::interval:
  case param::etas:
    return "a finite number above 0";
  case param::smax:
    return "a power of two (such as 64, 1 or 0.125)";
  case param::steps:
    return "program or aarseth";
  case param::scheme:
    return "direct or neighbours";
  case param::neighbours:
    return "a whole number from 1 to 1000000";
  case param::rhsampling:
    return "0 (at the snapshots only) or a finite number above 0";
  case param::model:
    return "uniform, plummer, king, powerlaw or fractal";
  case param::w0:
    return "a number from 1 to 12";
  case param::alpha:
    return "a number from 0 up to, not including, 3";
  case param::dimension:
    return "a number from 1.6 to 3";
  case param::cutoff:
    return "0 (no cut-off radius) or a finite number from 1e-100";
  case param::masses:
    return "equal, salpeter or kroupa";
  case param::mmin:
  case param::mmax:
    return "a finite number above 0";
  case param::units:
    return "model or henon";
  }
  return "?";
}

std::optional<paramfault> validate(const runparams& q, paramnames names) {
  const auto range = [](param p) { return paramfault{p, false, paramrule(p)}; };
  if (q.stars < 1) return range(param::stars);
  if (q.eps && !finitenonnegative(*q.eps)) return range(param::eps);
  if (!finitepositive(q.eta)) return range(param::eta);
  if (!finitepositive(q.interval)) return range(param::interval);
  if (!poweroftwo(q.smax)) return range(param::smax);
  if (q.steps != steprule::program && q.steps != steprule::aarseth) return range(param::steps);
  if (!finitepositive(q.etas)) return range(param::etas);
  if (q.virial && !finitenonnegative(*q.virial)) return range(param::virial);
  if (!(q.w0 >= 1 && q.w0 <= 12)) return range(param::w0);
  if (!(q.alpha >= 0 && q.alpha < 3)) return range(param::alpha);
  if (!(q.dimension >= 1.6 && q.dimension <= 3)) return range(param::dimension);
  // Below 1e-100 the mass inside the cut, about rc^3, would underflow to nothing.
  if (!(q.cutoff == 0 || (std::isfinite(q.cutoff) && q.cutoff >= 1e-100))) {
    return range(param::cutoff);
  }
  if (!finitepositive(q.mmin)) return range(param::mmin);
  if (!finitepositive(q.mmax)) return range(param::mmax);
  if (q.scheme != forcescheme::direct && q.scheme != forcescheme::neighbours) {
    return range(param::scheme);
  }
  if (q.nbtarget < 0 || q.nbtarget > 1000000) return range(param::neighbours);
  if (!finitenonnegative(q.rhsampling)) return range(param::rhsampling);
  if (q.scheme == forcescheme::neighbours && q.steps == steprule::program) {
    return paramfault{param::scheme, true,
                      "neighbours chooses its steps by the field's rules: not with " +
                          names(param::steps) + " program"};
  }
  if (q.given && q.model != cloudmodel::uniform) {
    return paramfault{param::model, true, "does not apply to a state given from outside"};
  }
  if (q.given && q.masses != massspectrum::equal) {
    return paramfault{param::masses, true, "does not apply to a state given from outside"};
  }
  if (!(q.mmin < q.mmax)) {
    return paramfault{param::mmin, true,
                      "must be below " + names(param::mmax) + " (" + numtext(q.mmin) +
                          " is not below " + numtext(q.mmax) + ")"};
  }
  if (q.henon && q.stars < 2) {
    return paramfault{param::units, true,
                      "henon needs at least 2 stars, whose potential energy sets the units"};
  }
  if (q.henon && q.virial && *q.virial >= 2) {
    return paramfault{param::units, true,
                      "henon needs a bound state: " + names(param::virial) + " below 2"};
  }
  if (q.virial && *q.virial > 0) {
    // The uniform cloud scales the speeds drawn from vmax; the models draw their own.
    if (q.model == cloudmodel::uniform && !q.given && q.vmax == 0) {
      return paramfault{param::virial, true,
                        "above 0 needs velocities to scale: " + names(param::vmax) +
                            " must not be 0"};
    }
    if (q.stars < 2) {
      return paramfault{param::virial, true,
                        "above 0 needs at least 2 stars, whose potential energy it balances"};
    }
  }
  return std::nullopt;
}

} // namespace cloudcollapse
