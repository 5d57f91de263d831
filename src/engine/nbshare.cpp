#include "engine/nbshare.hpp"

#include <algorithm>
#include <chrono>
#include <span>

#include "engine/ranks.hpp"
#include "engine/team.hpp"

namespace cloudcollapse {

namespace {

constexpr std::size_t grain = 4;
constexpr std::size_t maxparts = 256;

std::size_t groupsof(std::size_t count) {
  return (count + grain - 1) / grain;
}

// The pair terms of due star i's sums: its list, and at a regular step the pass over the others
// (one pass: a list that overflows, found again, is rare).
std::int64_t workof(const particles& p, std::size_t i, bool regular) {
  const std::int64_t list = p.nbcount[i] + 1; // + 1: a star with an empty list still costs
  return regular ? list + (static_cast<std::int64_t>(p.n) - 1) : list;
}

// Whether the cut block gains by being shared: done whole on every process it takes its pair
// terms over the team; shared, the busiest process's over the threads they are worth, and the
// exchange.
bool worth(const team& crew, const particles& p, const nbcut& cut, double exchange) {
  const auto ndue = static_cast<std::size_t>(p.ndue);
  std::int64_t total = 0;
  std::size_t busiest = 0;
  for (std::size_t r = 0; r < cut.work.size(); ++r) {
    total += cut.work[r];
    if (cut.work[r] > cut.work[busiest]) busiest = r;
  }
  const auto all = static_cast<double>(total);
  const auto most = static_cast<double>(cut.work[busiest]);
  const int threads = crew.threadsfor(all, std::min(groupsof(ndue), maxparts));
  const std::size_t count = cut.first[busiest + 1] - cut.first[busiest];
  const int sharethreads = crew.threadsfor(most, std::min(groupsof(count), maxparts));
  return most / static_cast<double>(sharethreads < 1 ? 1 : sharethreads) + exchange <
         all / static_cast<double>(threads < 1 ? 1 : threads);
}

void put(const vec3& v, double*& to) {
  to = std::copy(v.begin(), v.end(), to);
}

void take(vec3& v, const double*& from) {
  std::copy(from, from + 3, v.begin());
  from += 3;
}

} // namespace

nbcut nbcutfor(const particles& p, int ranks) {
  const auto ndue = static_cast<std::size_t>(p.ndue);
  const auto width = static_cast<std::size_t>(p.nbwidth);
  const auto r = static_cast<std::size_t>(ranks < 1 ? 1 : ranks);
  nbcut cut;
  cut.first.assign(r + 1, ndue);
  cut.first[0] = 0;
  cut.at.resize(ndue + 1);
  cut.work.assign(r, 0);
  std::vector<std::int64_t> before(ndue + 1); // the pair terms of the entries before entry l
  before[0] = 0;
  cut.at[0] = 0;
  for (std::size_t l = 0; l < ndue; ++l) {
    const auto i = static_cast<std::size_t>(p.due[l]);
    const bool regular = nbregular(p, i);
    before[l + 1] = before[l] + workof(p, i, regular);
    cut.at[l + 1] = cut.at[l] + nbentrywords(regular, width);
  }
  // Rank k's range starts at the first entry with at least k / ranks of the block's pair terms
  // before it: whole integers, the same cut on every process.
  const std::int64_t total = before[ndue];
  const auto shares = static_cast<std::int64_t>(r);
  std::size_t k = 1;
  for (std::size_t l = 0; l <= ndue && k < r; ++l) {
    while (k < r && before[l] * shares >= static_cast<std::int64_t>(k) * total) cut.first[k++] = l;
  }
  for (std::size_t q = 0; q < r; ++q) cut.work[q] = before[cut.first[q + 1]] - before[cut.first[q]];
  return cut;
}

void nbpack(const particles& p, std::size_t i, bool regular, const nbfound& found, double* to) {
  put(found.f, to);
  put(found.fd, to);
  if (!regular) return;
  put(found.s.f, to);
  put(found.s.fd, to);
  put(found.s.fi, to);
  put(found.s.fid, to);
  *to++ = found.r2;
  *to++ = static_cast<double>(found.s.count);
  *to++ = static_cast<double>(found.passes);
  const auto width = static_cast<std::size_t>(p.nbwidth);
  const std::int32_t* list = &p.nblist[i * width];
  for (std::size_t l = 0; l < width; ++l) to[l] = l < found.s.count ? list[l] : -1.0;
}

void nbunpack(particles& p, std::size_t i, bool regular, const double* from, nbfound& found) {
  take(found.f, from);
  take(found.fd, from);
  if (!regular) return;
  take(found.s.f, from);
  take(found.s.fd, from);
  take(found.s.fi, from);
  take(found.s.fid, from);
  found.r2 = *from++;
  found.s.count = static_cast<std::size_t>(*from++);
  found.passes = static_cast<std::int64_t>(*from++);
  // As nbfind leaves a regular star: the list it had kept, the new one in its place.
  const auto width = static_cast<std::size_t>(p.nbwidth);
  std::int32_t* list = &p.nblist[i * width];
  p.nbprev[i] = p.nbcount[i];
  std::copy_n(list, p.nbcount[i], &p.nbold[i * width]);
  for (std::size_t l = 0; l < found.s.count; ++l) list[l] = static_cast<std::int32_t>(from[l]);
}

bool nbshare(particles& p, const runcontext& c, std::vector<nbfound>& found) {
  rankshare* const s = c.ranks;
  const auto ndue = static_cast<std::size_t>(p.ndue);
  if (!s || s->ranks() <= 1 || ndue == 0) return false;
  const nbcut cut = nbcutfor(p, s->ranks());
  if (!worth(c.crew, p, cut, s->exchangecost())) return false;

  found.assign(ndue, nbfound{});
  std::vector<double> data(cut.at[ndue]);
  const auto me = static_cast<std::size_t>(s->rank());
  const std::size_t from = cut.first[me], count = cut.first[me + 1] - from;
  const auto mine = static_cast<double>(cut.work[me]);
  // Timed, for the exchange's cost: the clock does not touch a number of the run.
  const auto start = std::chrono::steady_clock::now();
  const int threads = c.crew.threadsfor(mine, std::min(groupsof(count), maxparts));
  c.crew.chunks(threads, count, grain, [&](int, std::size_t a, std::size_t b) {
    for (std::size_t l = from + a; l < from + b; ++l) {
      const auto i = static_cast<std::size_t>(p.due[l]);
      const bool regular = nbregular(p, i);
      nbfind(p, i, regular, found[l]);
      nbpack(p, i, regular, found[l], &data[cut.at[l]]);
    }
  });
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::vector<std::size_t> ends(cut.work.size());
  for (std::size_t r = 0; r < ends.size(); ++r) ends[r] = cut.at[cut.first[r + 1]];
  s->exchangeparts(data, ends,
                   {mine / static_cast<double>(threads < 1 ? 1 : threads), took.count()});

  // Every other process's entries, as if found here.
  const double unpacking = static_cast<double>(cut.at[ndue]) * 0.1;
  c.crew.chunks(c.crew.threadsfor(unpacking, std::min(groupsof(ndue), maxparts)), ndue, grain,
                [&](int, std::size_t a, std::size_t b) {
                  for (std::size_t l = a; l < b; ++l) {
                    if (l >= from && l < from + count) continue;
                    const auto i = static_cast<std::size_t>(p.due[l]);
                    nbunpack(p, i, nbregular(p, i), &data[cut.at[l]], found[l]);
                  }
                });
  return true;
}

} // namespace cloudcollapse
