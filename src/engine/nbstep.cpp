#include "engine/nbstep.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/correct.hpp"
#include "engine/nbforce.hpp"
#include "engine/nbhalves.hpp"
#include "engine/nbshare.hpp"
#include "engine/predict.hpp"
#include "engine/prefetch.hpp"
#include "engine/startsnaps.hpp"
#include "engine/steprule.hpp"
#include "engine/team.hpp"

namespace cloudcollapse {

namespace {

constexpr std::size_t grain = 4;
constexpr std::size_t maxparts = 256;

// A list that would hold more than the width is found again at 0.9 times the radius.
constexpr double overflowshrink = 0.81;

// The regular step's accuracy, as a share of eta. Between its steps the regular force is
// extrapolated, and at each it is corrected (regularcorrector); its step comes from its own,
// smooth derivatives and so is already long. At eta/4 the largest energy error of 4,000-star
// clouds is 24 times below the direct scheme's at the same eta on a Plummer sphere and 2.5 times
// below it on a cold collapse; at eta/2 the collapse's is 3 times above it, at 3 eta/2 56 times
// (the field's codes likewise give the regular step an accuracy parameter of its own).
constexpr double regularaccuracy = 0.25;

// The limits of the radius's change at one regular step.
constexpr double leastfactor = 0.8, mostfactor = 1.25;

std::int32_t* listof(particles& p, std::size_t i) {
  return &p.nblist[i * static_cast<std::size_t>(p.nbwidth)];
}

// Star i's regular pass at radius^2 r2, narrowed until its list fits; the radius used is left
// in r2, the passes made in `passes`.
regularsums fittedpass(particles& p, std::size_t i, double& r2, std::int64_t& passes,
                       kernelpath k) {
  const auto width = static_cast<std::size_t>(p.nbwidth);
  for (;;) {
    ++passes;
    const regularsums s = regularpass(p, i, r2, listof(p, i), width, k);
    if (s.count <= width) return s;
    r2 *= overflowshrink;
  }
}

// The radius^2 for the next regular step of a star that found `count` neighbours within r2:
// scaled by (target / count)^(1/3) within the limits.
double nextradius2(double r2, std::size_t count, std::int32_t target) {
  const double want = static_cast<double>(target);
  const double f = count == 0 ? mostfactor
                              : std::clamp(std::cbrt(want / static_cast<double>(count)),
                                           leastfactor, mostfactor);
  return r2 * (f * f);
}

// The radius^2 half-way between the target-th and the next nearest star of star i, infinite
// when the other stars are no more than the target. d is work space.
double startradius2(const particles& p, std::size_t i, std::vector<double>& d, kernelpath k) {
  const auto n = static_cast<std::size_t>(p.n);
  const auto target = static_cast<std::size_t>(std::max(p.nbtarget, 1));
  if (n - 1 <= target) return std::numeric_limits<double>::infinity();
  // The target + 1 smallest squared distances: the largest of them, and the largest of the
  // others. The k-th smallest value does not depend on how it is found.
  nearest(p, i, target + 1, d, k);
  std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(target), d.end());
  const double above = d[target];
  const double below =
      *std::max_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(target));
  return 0.5 * (below + above);
}

vec3 minus(const vec3& a, const vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

vec3 plus(const vec3& a, const vec3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

// The next irregular step: by the field's rules, at most the regular step.
double irregularstep(const particles& p, std::size_t i, double snew) {
  return std::min(fallstep(p.step[i], snew, p.time, p.smax), p.rstep[i]);
}

// Star i's regular force r and jerk rd extrapolated to p.time: their Taylor series from tr0.
void regularat(const particles& p, std::size_t i, vec3& r, vec3& rd) {
  const double dt = p.time - p.tr0[i];
  for (std::size_t k = 0; k < 3; ++k) {
    const double f2 = p.fr2[i][k], f3 = p.fr3[i][k];
    r[k] = ((f3 * dt / 6.0 + f2 / 2.0) * dt + p.frd[i][k]) * dt + p.fr[i][k];
    rd[k] = (f3 * dt / 2.0 + f2) * dt + p.frd[i][k];
  }
}

// Star i's irregular step alone, from the list's force f, fd: the regular force extrapolated.
std::int64_t irregular(particles& p, std::size_t i, const vec3& f, const vec3& fd) {
  vec3 r, rd;
  regularat(p, i, r, rd);
  vec3 d2, d3;
  hermiteends(p.fi[i], p.fid[i], f, fd, p.time - p.t0[i], d2, d3);
  const double snew = stepestimate(f, fd, d2, d3, p.eta);
  hermitestar(p, i, plus(f, r), plus(fd, rd));
  p.fi[i] = f;
  p.fid[i] = fd;
  p.step[i] = irregularstep(p, i, snew);
  return p.nbcount[i];
}

// The regular corrector of star i at the end of a regular interval of length dt: between its
// steps the star moved under the regular force's extrapolation, with the 2nd and 3rd derivatives
// was2 (at the interval's start) and was3; the regular force's Hermite interpolation over the
// interval, now known (fr2 at its end, fr3), differs from it by d2 t^2/2 + d3 t^3/6, and the
// star's velocity and position take the integrals of that difference over the interval,
//     d2 dt^3/6 + d3 dt^4/24   and   d2 dt^4/24 + d3 dt^5/120
// (Makino & Aarseth 1992: the regular force is corrected at its own steps, not only extrapolated).
void regularcorrector(particles& p, std::size_t i, double dt, const vec3& was2, const vec3& was3) {
  const double dt3 = (dt * dt) * dt;
  for (std::size_t k = 0; k < 3; ++k) {
    const double f3 = p.fr3[i][k];
    const double d2 = (p.fr2[i][k] - f3 * dt) - was2[k];
    const double d3 = f3 - was3[k];
    p.vel0[i][k] += dt3 * (d2 / 6.0 + (d3 * dt) / 24.0);
    p.pos0[i][k] += (dt3 * dt) * (d2 / 24.0 + (d3 * dt) / 120.0);
  }
}

// Star i's sums at a regular step up to its pass over all stars: the old list's part, and the
// old list kept for the correction of the regular derivatives after the block, since the pass
// writes the new list over it.
void regularstart(particles& p, std::size_t i, nbfound& found, kernelpath k) {
  listforce(p, i, found.f, found.fd, k);
  const auto width = static_cast<std::size_t>(p.nbwidth);
  p.nbprev[i] = p.nbcount[i];
  std::copy_n(listof(p, i), p.nbcount[i], &p.nbold[i * width]);
  found.r2 = p.rs2[i];
  found.passes = 0;
}

// Star i's sums at a regular step: the old list's part, then the pass.
void regularfind(particles& p, std::size_t i, nbfound& found, kernelpath k) {
  regularstart(p, i, found, k);
  found.s = fittedpass(p, i, found.r2, found.passes, k);
}

// The sums of the regular due entries entries[0 .. count) (different stars, at most passlanes of
// them) with one pass for them all; a list that overflowed is found again alone, narrowed, as
// fittedpass goes on. Each star's sums are those regularfind gives it.
void regulargroup(particles& p, const std::size_t* entries, std::size_t count, nbfound* found,
                  kernelpath k) {
  const auto width = static_cast<std::size_t>(p.nbwidth);
  std::array<passof, passlanes> jobs;
  std::array<regularsums, passlanes> sums;
  for (std::size_t g = 0; g < count; ++g) {
    const auto i = static_cast<std::size_t>(p.due[entries[g]]);
    nbfound& f = found[entries[g]];
    regularstart(p, i, f, k);
    jobs[g] = {i, f.r2, listof(p, i)};
  }
  regularpasses(p, std::span(jobs.data(), count), width, std::span(sums.data(), count), k);
  for (std::size_t g = 0; g < count; ++g) {
    nbfound& f = found[entries[g]];
    ++f.passes;
    f.s = sums[g];
    if (f.s.count <= width) continue;
    f.r2 *= overflowshrink;
    f.s = fittedpass(p, jobs[g].star, f.r2, f.passes, k);
  }
}

// Star i's regular step, with its irregular one, from its sums: the old list's part io, iod and
// the pass s at the radius^2 r2.
std::int64_t regular(particles& p, std::size_t i, const nbfound& found) {
  const auto n = static_cast<std::int64_t>(p.n);
  const vec3& io = found.f;
  const vec3& iod = found.fd;
  const regularsums& s = found.s;
  const double r2 = found.r2;
  const std::int64_t pairs = p.nbprev[i] + found.passes * (n - 1);
  // The extrapolation the star moved under since its last regular step.
  vec3 rp, rpd;
  regularat(p, i, rp, rpd);
  const vec3 was2 = p.fr2[i], was3 = p.fr3[i];
  const double interval = p.time - p.tr0[i];
  // The regular force and jerk with the old list: their Hermite interpolation over the regular
  // step gives the 2nd and 3rd derivatives, and the regular step.
  const vec3 ro = minus(s.f, io), rod = minus(s.fd, iod);
  hermiteends(p.fr[i], p.frd[i], ro, rod, interval, p.fr2[i], p.fr3[i]);
  const double snewr = stepestimate(ro, rod, p.fr2[i], p.fr3[i], regularaccuracy * p.eta);
  // The new list's: the old ones corrected by the force and jerk of the stars that entered or
  // left the list.
  p.fr[i] = minus(s.f, s.fi);
  p.frd[i] = minus(s.fd, s.fid);
  p.tr0[i] = p.time;
  p.rstep[i] = fallstep(p.rstep[i], snewr, p.time, p.smax);
  // The irregular step, on the old list's part at both ends, corrects the star with the force
  // it moved under (the old list's and the extrapolation); the regular corrector adds what the
  // extrapolation missed; the new total force starts the star's next step.
  vec3 d2, d3;
  hermiteends(p.fi[i], p.fid[i], io, iod, p.time - p.t0[i], d2, d3);
  const double snew = stepestimate(io, iod, d2, d3, p.eta);
  hermitestar(p, i, plus(io, rp), plus(iod, rpd));
  regularcorrector(p, i, interval, was2, was3);
  for (std::size_t c = 0; c < 3; ++c) {
    p.fhalf[i][c] = 0.5 * s.f[c];
    p.fdot6[i][c] = s.fd[c] / 6.0;
  }
  p.fi[i] = s.fi;
  p.fid[i] = s.fid;
  p.nbcount[i] = static_cast<std::int32_t>(s.count);
  p.rs2[i] = nextradius2(r2, s.count, p.nbtarget);
  p.step[i] = irregularstep(p, i, snew);
  return pairs;
}

// Star i's acceleration and jerk at p.time from its history (exact for a star corrected now).
void motionat(const particles& p, std::size_t i, vec3& a, vec3& j) {
  const double dt = p.time - p.t0[i];
  for (std::size_t k = 0; k < 3; ++k) {
    const double a0 = 2.0 * p.fhalf[i][k], j0 = 6.0 * p.fdot6[i][k];
    const double f2 = p.f2dot[i][k], f3 = p.f3dot[i][k];
    a[k] = ((f3 * dt / 6.0 + f2 / 2.0) * dt + j0) * dt + a0;
    j[k] = (f3 * dt / 2.0 + f2) * dt + j0;
  }
}

// The regular 2nd and 3rd derivatives of star i, just at a regular step, corrected for the
// stars that entered its list (their terms taken out) or left it (put in). Its regular force and
// jerk are already the new list's; the derivatives came from the old list's interpolation.
// Reads the histories of the block's stars once every one is corrected.
void changedlist(particles& p, std::size_t i) {
  const auto width = static_cast<std::size_t>(p.nbwidth);
  const std::int32_t* was = &p.nbold[i * width];
  const std::int32_t* now = listof(p, i);
  const auto nwas = static_cast<std::size_t>(p.nbprev[i]);
  const auto nnow = static_cast<std::size_t>(p.nbcount[i]);
  vec3 ai, ji;
  motionat(p, i, ai, ji);
  std::size_t a = 0, b = 0;
  while (a < nwas || b < nnow) {
    // Both lists increase: a merge finds the stars in one of them only, in increasing j.
    double sign = 0;
    std::int32_t j = 0;
    if (b == nnow || (a < nwas && was[a] < now[b])) {
      j = was[a++];
      sign = 1.0; // left: its terms back in the regular part
    } else if (a == nwas || now[b] < was[a]) {
      j = now[b++];
      sign = -1.0; // entered
    } else {
      ++a;
      ++b;
      continue;
    }
    vec3 aj, jj, d2, d3;
    motionat(p, static_cast<std::size_t>(j), aj, jj);
    pairderivatives(p, i, static_cast<std::size_t>(j), ai, ji, aj, jj, d2, d3);
    for (std::size_t k = 0; k < 3; ++k) {
      p.fr2[i][k] += sign * d2[k];
      p.fr3[i][k] += sign * d3[k];
    }
  }
}

// Whether one of the block's due stars takes its regular step now.
bool anyregular(const particles& p) {
  const auto ndue = static_cast<std::size_t>(p.ndue);
  for (std::size_t l = 0; l < ndue; ++l) {
    const auto i = static_cast<std::size_t>(p.due[l]);
    if (p.tr0[i] + p.rstep[i] == p.time) return true;
  }
  return false;
}

// Every star in [0, n) for which `wanted` holds predicted to p.time on the team.
template <class Wanted>
void predictwhere(particles& p, const runcontext& c, Wanted&& wanted) {
  const auto n = static_cast<std::size_t>(p.n);
  const std::size_t groups = (n + grain - 1) / grain;
  const int threads =
      c.crew.threadsfor(predictcost * static_cast<double>(n), std::min(groups, maxparts));
  c.crew.chunks(threads, n, grain, [&](int, std::size_t a, std::size_t b) {
    for (std::size_t j = a; j < b; ++j) {
      if (wanted(j)) predictstar(p, j);
    }
  });
}

} // namespace

void nbfind(particles& p, std::size_t i, bool regular, nbfound& found, kernelpath k) {
  if (regular) {
    regularfind(p, i, found, k);
  } else {
    listforce(p, i, found.f, found.fd, k);
  }
}

std::size_t nbfindregulars(particles& p, const team& crew, kernelpath k, std::size_t from,
                           std::size_t to, nbfound* found) {
  std::vector<std::size_t> regulars;
  for (std::size_t l = from; l < to; ++l) {
    if (nbregular(p, static_cast<std::size_t>(p.due[l]))) regulars.push_back(l);
  }
  const std::size_t r = regulars.size();
  if (r == 0) return 0;
  // A pass of one star lane by lane costs less than one of four stars a register, and more than
  // a quarter of it: a star a thread while there are threads for them, and beyond that up to four
  // stars a pass, as many passes as threads (or r / 4), each given the same number of stars.
  const double work = static_cast<double>(r) * static_cast<double>(p.n);
  const auto alone = static_cast<std::size_t>(crew.threadsfor(work, r));
  const std::size_t tasks = r <= alone ? r : std::max(alone, (r + passlanes - 1) / passlanes);
  crew.chunks(crew.threadsfor(work, tasks), tasks, 1, [&](int, std::size_t a, std::size_t b) {
    for (std::size_t t = a; t < b; ++t) {
      const std::size_t first = r * t / tasks, last = r * (t + 1) / tasks;
      regulargroup(p, &regulars[first], last - first, found, k);
    }
  });
  return r;
}

std::int64_t nbapply(particles& p, std::size_t i, bool r, const nbfound& found) {
  return r ? regular(p, i, found) : irregular(p, i, found.f, found.fd);
}

void nbstartlists(particles& p, std::size_t from, std::size_t to, std::vector<double>& d,
                  std::int64_t& passes, kernelpath k) {
  const auto width = static_cast<std::size_t>(p.nbwidth);
  for (std::size_t a = from; a < to; a += passlanes) {
    // Up to four stars' radii, then one pass for them all (regularpasses: each star's bits are
    // its own pass's); a list that overflowed is found again alone, narrowed, as fittedpass goes
    // on.
    const std::size_t count = std::min(passlanes, to - a);
    std::array<passof, passlanes> jobs;
    std::array<regularsums, passlanes> sums;
    for (std::size_t g = 0; g < count; ++g) {
      jobs[g] = {a + g, startradius2(p, a + g, d, k), listof(p, a + g)};
    }
    regularpasses(p, std::span(jobs.data(), count), width, std::span(sums.data(), count), k);
    for (std::size_t g = 0; g < count; ++g) {
      const std::size_t i = a + g;
      double r2 = jobs[g].r2;
      ++passes;
      regularsums s = sums[g];
      if (s.count > width) {
        r2 *= overflowshrink;
        s = fittedpass(p, i, r2, passes, k);
      }
      p.rs2[i] = r2;
      p.nbcount[i] = static_cast<std::int32_t>(s.count);
      p.fnew[i] = s.f;
      p.fdnew[i] = s.fd;
      p.fi[i] = s.fi;
      p.fid[i] = s.fid;
      p.fr[i] = minus(s.f, s.fi);
      p.frd[i] = minus(s.fd, s.fid);
    }
  }
}

void nbstartlist(particles& p, std::size_t i, std::vector<double>& d, std::int64_t& passes,
                 kernelpath k) {
  nbstartlists(p, i, i + 1, d, passes, k);
}

namespace {

// Star i's start-up steps from its snap from all stars.
void startsteps(particles& p, std::size_t i, const vec3& all) {
  const vec3 si = listsnap(p, i, p.fnew.data());
  const vec3 sr = minus(all, si);
  p.rstep[i] = startstep(p.fr[i], p.frd[i], sr, p.etas, p.smax);
  p.step[i] = std::min(startstep(p.fi[i], p.fid[i], si, p.etas, p.smax), p.rstep[i]);
  p.fr2[i] = sr;
  p.fr3[i] = {0.0, 0.0, 0.0};
}

} // namespace

void nbstartsteps(particles& p, std::size_t from, std::size_t to, kernelpath k) {
  std::array<vec3, grain> snaps; // the snaps from all stars of up to four stars at once
  for (std::size_t a = from; a < to; a += grain) {
    const std::size_t e = std::min(a + grain, to);
    startsnaps(p, a, e, p.fnew.data(), snaps, k);
    for (std::size_t i = a; i < e; ++i) startsteps(p, i, snaps[i - a]);
  }
}

void nbpredict(particles& p, const runcontext& c) {
  const auto n = static_cast<std::size_t>(p.n);
  const auto ndue = static_cast<std::size_t>(p.ndue);
  std::size_t most = ndue;
  for (std::size_t l = 0; l < ndue; ++l)
    most += static_cast<std::size_t>(p.nbcount[static_cast<std::size_t>(p.due[l])]);
  // A regular step reads every star; so, nearly, does a block whose lists cover half of them,
  // and the whole prediction on every thread then costs no more than gathering them.
  if (2 * most >= n || anyregular(p)) {
    const int parts =
        c.crew.threadsfor(predictcost * static_cast<double>(n), std::min(n / grain, maxparts));
    c.crew.run(parts, [&](int part) {
      const range r = partof(n, grain, part, parts);
      predict(p, r.from, r.to, c.path);
    });
    return;
  }
  // The due stars and their neighbours, each once (marked while gathered), into `found`.
  std::size_t m = 0;
  const auto take = [&](std::int32_t j) {
    const auto s = static_cast<std::size_t>(j);
    if (p.nbmark[s] != 0) return;
    p.nbmark[s] = 1;
    p.found[m++] = j;
  };
  for (std::size_t l = 0; l < ndue; ++l) {
    const auto i = static_cast<std::size_t>(p.due[l]);
    take(p.due[l]);
    const std::int32_t* list = listof(p, i);
    for (std::int32_t k = 0; k < p.nbcount[i]; ++k) take(list[k]);
  }
  const std::size_t groups = (m + grain - 1) / grain;
  const int threads =
      c.crew.threadsfor(predictcost * static_cast<double>(m), std::min(groups, maxparts));
  c.crew.chunks(threads, m, grain, [&](int, std::size_t a, std::size_t b) {
    for (std::size_t x = a; x < b; ++x) {
      if (x + predictahead < b)
        prefetchprediction(p, static_cast<std::size_t>(p.found[x + predictahead]));
      predictstar(p, static_cast<std::size_t>(p.found[x]));
    }
  });
  for (std::size_t x = 0; x < m; ++x) p.nbmark[static_cast<std::size_t>(p.found[x])] = 0;
}

void nbsettle(particles& p, const runcontext& c) {
  predictwhere(p, c, [&](std::size_t j) { return p.t0[j] != p.time; });
}

void nbinit(particles& p, const runcontext& c) {
  const auto n = static_cast<std::size_t>(p.n);
  const double pairs = static_cast<double>(n) * static_cast<double>(n);
  const std::size_t groups = (n + grain - 1) / grain;
  std::array<std::int64_t, maxparts> passes{};
  // The lists and the forces: each star's own entries only (shared among processes when that
  // gains).
  if (!nbsharelists(p, c, passes[0])) {
    const int threads = c.crew.threadsfor(2.0 * pairs, std::min(groups, maxparts));
    c.crew.chunks(threads, n, grain, [&](int thread, std::size_t a, std::size_t b) {
      std::vector<double> d;
      nbstartlists(p, a, b, d, passes[static_cast<std::size_t>(thread)], c.path);
    });
  }
  // The snaps need every star's acceleration: the start-up steps of both parts.
  if (!nbsharesteps(p, c)) {
    const int threads = c.crew.threadsfor(12.0 * pairs, std::min(groups, maxparts));
    c.crew.chunks(threads, n, grain,
                  [&](int, std::size_t a, std::size_t b) { nbstartsteps(p, a, b, c.path); });
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      p.fhalf[i][k] = 0.5 * p.fnew[i][k];
      p.fdot6[i][k] = p.fdnew[i][k] / 6.0;
      p.pos0[i][k] = p.pos[i][k];
      p.vel0[i][k] = p.vel[i][k];
    }
    p.t0[i] = 0.0;
    p.tr0[i] = 0.0;
    p.tmin = std::min(p.step[i], p.tmin);
  }
  for (const std::int64_t k : passes) p.pairs += k * static_cast<std::int64_t>(n - 1);
}

void nbcorrect(particles& p, const runcontext& c) {
  const auto ndue = static_cast<std::size_t>(p.ndue);
  std::size_t regulars = 0;
  for (std::size_t l = 0; l < ndue; ++l) {
    if (nbregular(p, static_cast<std::size_t>(p.due[l]))) ++regulars;
  }
  // The sums of the due stars, when the block is shared among processes (each has them all);
  // otherwise those of the regular ones, whose passes over all stars are the block's cost, and
  // the irregular ones' lists as each is corrected.
  std::vector<nbfound> found;
  const bool shared = nbshare(p, c, found);
  if (!shared && regulars > 0) {
    found.resize(ndue);
    nbfindregulars(p, c.crew, c.path, 0, ndue, found.data());
  }
  const double work = (shared ? 0.0 : static_cast<double>(ndue) * static_cast<double>(p.nbwidth)) +
                      static_cast<double>(ndue) * correctcost;
  std::array<double, maxparts> least;
  least.fill(tminreset);
  std::array<std::int64_t, maxparts> pairs{};
  const std::size_t groups = (ndue + grain - 1) / grain;
  const int threads = c.crew.threadsfor(work, std::min(groups, maxparts));
  c.crew.chunks(threads, ndue, grain, [&](int thread, std::size_t a, std::size_t b) {
    double t = tminreset;
    std::int64_t terms = 0;
    for (std::size_t l = a; l < b; ++l) {
      const auto i = static_cast<std::size_t>(p.due[l]);
      const bool r = nbregular(p, i);
      nbfound own;
      const bool known = shared || r;
      if (!known) nbfind(p, i, false, own, c.path);
      terms += nbapply(p, i, r, known ? found[l] : own);
      t = std::min(p.t0[i] + p.step[i], t);
    }
    const auto k = static_cast<std::size_t>(thread);
    least[k] = std::min(t, least[k]);
    pairs[k] += terms;
  });
  p.tmin = tminreset;
  for (int t = 0; t < threads; ++t) {
    p.tmin = std::min(least[static_cast<std::size_t>(t)], p.tmin);
    p.pairs += pairs[static_cast<std::size_t>(t)];
  }
  // The regular derivatives of the stars whose lists changed, once every history is new.
  if (regulars == 0) return;
  const int fixers =
      c.crew.threadsfor(static_cast<double>(ndue) * correctcost +
                            static_cast<double>(regulars * 2) * static_cast<double>(p.nbwidth),
                        std::min(groups, maxparts));
  c.crew.chunks(fixers, ndue, grain, [&](int, std::size_t a, std::size_t b) {
    for (std::size_t l = a; l < b; ++l) {
      const auto i = static_cast<std::size_t>(p.due[l]);
      if (p.tr0[i] == p.time) changedlist(p, i);
    }
  });
}

} // namespace cloudcollapse
