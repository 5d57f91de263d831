#include "diagnostics/table.hpp"

#include <cmath>
#include <cstdio>

#include "engine/cloud.hpp"

#include "snapio/numtext.hpp"

namespace cloudcollapse {

namespace {
const char* const columns[] = {
    "time",   "K",     "W",       "E",       "dE/E",     "2K/|W|",   "r10",
    "r30",    "r50",   "r70",     "r90",     "cmoffset", "cmspeed",  "dL/L",
    "blocks", "steps", "stepmin", "stepmax", "bound",    "Kunbound",
};
} // namespace

std::string freefallline(const runparams& q) {
  const double r = std::fabs(q.radius);
  const double m = starmassof(q.stars) * q.stars;
  return "# free-fall time " + shortest(freefalltime(r, m)) + " = pi/2 sqrt(R^3/2GM) for R " +
         shortest(r) + " and M " + shortest(m) + "\n";
}

std::string tableheader(char sep, const structureopts& o) {
  std::string s;
  for (const char* c : columns) {
    if (!s.empty()) s += sep;
    s += c;
  }
  if (o.on) s += structureheader(o, sep);
  s += '\n';
  return s;
}

std::string tablerow(const diagrow& r, char sep) {
  std::string s;
  const auto real = [&](double x) {
    if (!s.empty()) s += sep;
    appendshortest(s, x);
  };
  const auto count = [&](std::int64_t k) {
    s += sep;
    s += std::to_string(k);
  };
  real(r.time);
  real(r.kin);
  real(r.pot);
  real(r.energy);
  real(r.energyerr);
  real(r.virial);
  for (double x : r.radii) real(x);
  real(r.cmoffset);
  real(r.cmspeed);
  real(r.angmomerr);
  count(r.blocks);
  count(r.steps);
  real(r.stepmin);
  real(r.stepmax);
  real(r.bound);
  real(r.kunbound);
  if (r.structure.present) appendstructure(s, r.structure, sep);
  s += '\n';
  return s;
}

std::string summarylines(const diagref& ref, double rhstep, const rhsamples& rh) {
  char worst[32] = "nan"; // with no sign, as in the table
  if (!std::isnan(ref.worst)) std::snprintf(worst, sizeof worst, "%.6e", ref.worst);
  return "# largest |dE/E| " + std::string(worst) + " at time " + shortest(ref.worsttime) + "\n" +
         halfmassline(ref.rhalfmin, ref.rhalftime, rhstep, rh) + "# final bound fraction " +
         shortest(ref.bound) + " at time " + shortest(ref.time) + "\n";
}

std::string summarylines(const diagref& ref) {
  return summarylines(ref, 0, rhsamples{});
}

std::string interruptedline(double time) {
  return "# interrupted at time " + shortest(time) + "\n";
}

std::string faultline(double time, const std::string& why) {
  return "# stopped at time " + shortest(time) + ": " + why + "\n";
}

} // namespace cloudcollapse
