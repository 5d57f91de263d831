#include "clouddiag/table.hpp"

#include <cstdio>

#include "clouddiag/numtext.hpp"

namespace cloudcollapse {

namespace {
const char* const columns[] = {
    "time", "K",   "W",        "E",       "dE/E", "2K/|W|", "r10",   "r30",     "r50",
    "r70",  "r90", "cmoffset", "cmspeed", "dL/L", "blocks", "steps", "stepmin", "stepmax",
};
} // namespace

std::string tableheader(char sep) {
  std::string s;
  for (const char* c : columns) {
    if (!s.empty()) s += sep;
    s += c;
  }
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
  s += '\n';
  return s;
}

std::string summaryline(const diagref& ref) {
  char worst[32];
  std::snprintf(worst, sizeof worst, "%.6e", ref.worst);
  return "# largest |dE/E| " + std::string(worst) + " at time " + shortest(ref.worsttime) + "\n";
}

} // namespace cloudcollapse
