#include "diagnostics/structurecols.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "record/vec3.hpp"
#include "snapio/numtext.hpp"

namespace cloudcollapse {

bool structureavailable() {
  return structure::treeavailable();
}

std::uint64_t structurebytes(std::int64_t stars, const structureopts& o, int threads) {
  if (!o.on || stars <= 0) return 0;
  constexpr std::uint64_t order = sizeof(std::size_t) + 2 * sizeof(double);
  constexpr std::uint64_t perstar = 2 * order + 2 * sizeof(double);
  const auto team = static_cast<std::uint64_t>(threads > 1 ? threads : 1);
  return perstar * static_cast<std::uint64_t>(stars) +
         team * o.neighbours * (sizeof(std::size_t) + sizeof(double));
}

std::string fractionlabel(double f) {
  std::string s = shortest(std::round(f * 1e6) / 1e4);
  for (char& c : s) {
    if (c == '.') c = 'p';
  }
  return s;
}

const char* checkfractions(std::span<const double> fractions) {
  if (fractions.empty()) return "at least one mass fraction";
  for (std::size_t i = 0; i < fractions.size(); ++i) {
    const double f = fractions[i];
    if (!(f > 0 && f <= 1)) return "mass fractions above 0 and at most 1";
    if (i > 0 && !(f > fractions[i - 1])) return "mass fractions in increasing order";
    if (i > 0 && fractionlabel(f) == fractionlabel(fractions[i - 1]))
      return "mass fractions at least 1e-6 apart";
  }
  return nullptr;
}

namespace {

// The measures of a snapshot: with phi, all of them; without, the centre, core and radii.
structurerow measure(const syncstate& s, const std::span<const double>* phi, const structureopts& o,
                     const team& crew) {
  const auto pos = s.positions();
  const auto vel = s.velocities();
  const auto mass = s.masses();
  structurerow r;
  r.present = true;
  try {
    r.core = structure::densitycentre(pos, mass, o.neighbours, crew);
    const structure::radialorder order = structure::byradius(pos, mass, r.core.centre);
    r.lagrangian = structure::lagrangianradii(order, o.fractions);
    r.rhalfd = order.r[structure::fractionplace(order, 0.5)];
    r.rhalfcm = structure::halfmassradius(pos, mass, structure::masscentre(pos, mass));
    if (phi) {
      r.escaped = structure::findescapers(pos, vel, mass, *phi, r.core.centre, r.rhalfd);
      r.shells = structure::shellmotions(pos, vel, mass, r.core.centre, o.fractions);
    }
    r.segregated = structure::segregationbymass(pos, mass, o.segregation);
  } catch (const std::invalid_argument&) {
    // A state with a position that is not finite (a diverged run) has no neighbours and no
    // radial order: its row says so with values that are not numbers, as the others do.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    r.core = {{nan, nan, nan}, nan, nan, nan, nan, 0};
    r.lagrangian.assign(o.fractions.size(), nan);
    r.rhalfd = r.rhalfcm = nan;
    r.escaped = {0, nan};
    structure::shellmotion none;
    none.sigma = none.beta = nan;
    if (phi) r.shells.assign(o.fractions.size(), none);
    r.segregated = {nan, nan, nan, nan, nan};
  }
  return r;
}

} // namespace

structurerow measurestructure(const syncstate& s, std::span<const double> phi,
                              const structureopts& o, const team& crew) {
  return measure(s, &phi, o, crew);
}

structurerow measurecentre(const syncstate& s, const structureopts& o, const team& crew) {
  return measure(s, nullptr, o, crew);
}

std::vector<std::string> structurenames(const structureopts& o) {
  std::vector<std::string> v;
  for (const char* n : {"xd", "yd", "zd", "rd", "rc", "rhoc", "mc", "nc"}) v.emplace_back(n);
  for (double f : o.fractions) v.push_back("rlag" + fractionlabel(f));
  for (const char* n : {"rhd", "rhcm", "nesc", "mesc"}) v.emplace_back(n);
  for (double f : o.fractions) v.push_back("sig" + fractionlabel(f));
  for (double f : o.fractions) v.push_back("beta" + fractionlabel(f));
  for (const char* n : {"msr", "dmsr"}) v.emplace_back(n);
  return v;
}

std::string structureheader(const structureopts& o, char sep) {
  std::string s;
  for (const std::string& n : structurenames(o)) {
    s += sep;
    s += n;
  }
  return s;
}

std::vector<double> structurevalues(const structurerow& r) {
  std::vector<double> v(r.core.centre.begin(), r.core.centre.end());
  v.insert(v.end(), {r.core.rdensity, r.core.rcore, r.core.rhocore, r.core.mcore,
                     static_cast<double>(r.core.ncore)});
  v.insert(v.end(), r.lagrangian.begin(), r.lagrangian.end());
  v.insert(v.end(), {r.rhalfd, r.rhalfcm, static_cast<double>(r.escaped.n), r.escaped.mass});
  for (const auto& sh : r.shells) v.push_back(sh.sigma);
  for (const auto& sh : r.shells) v.push_back(sh.beta);
  v.insert(v.end(), {r.segregated.lambda, r.segregated.dlambda});
  return v;
}

void appendstructure(std::string& s, const structurerow& r, char sep) {
  const auto real = [&](double x) {
    s += sep;
    appendshortest(s, x);
  };
  const auto count = [&](std::size_t k) {
    s += sep;
    s += std::to_string(k);
  };
  for (double x : r.core.centre) real(x);
  real(r.core.rdensity);
  real(r.core.rcore);
  real(r.core.rhocore);
  real(r.core.mcore);
  count(r.core.ncore);
  for (double x : r.lagrangian) real(x);
  real(r.rhalfd);
  real(r.rhalfcm);
  count(r.escaped.n);
  real(r.escaped.mass);
  for (const auto& sh : r.shells) real(sh.sigma);
  for (const auto& sh : r.shells) real(sh.beta);
  real(r.segregated.lambda);
  real(r.segregated.dlambda);
}

} // namespace cloudcollapse
