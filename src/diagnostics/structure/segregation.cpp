#include "diagnostics/structure/segregation.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "diagnostics/structure/mst.hpp"
#include "diagnostics/structure/splitmix.hpp"

namespace cloudcollapse::structure {

segregation masssegregation(std::span<const vec3> pos, std::span<const double> mass,
                            const segregationparams& q) {
  const std::size_t n = pos.size();
  if (q.nmst < 2 || q.nmst > n)
    throw std::invalid_argument("a spanning tree takes from 2 stars to all of them");
  if (q.nsets < 2) throw std::invalid_argument("the random trees' spread needs at least 2 sets");

  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return mass[a] > mass[b] || (mass[a] == mass[b] && a < b);
  });
  std::vector<vec3> points(q.nmst);
  for (std::size_t t = 0; t < q.nmst; ++t) points[t] = pos[order[t]];
  segregation s;
  s.lmassive = spanningtreelength(points);

  // Random sets: the first nmst entries of a permutation of all stars, shuffled in place.
  std::iota(order.begin(), order.end(), std::size_t{0});
  splitmix64 g(q.seed);
  std::vector<double> lengths(q.nsets);
  for (double& l : lengths) {
    for (std::size_t t = 0; t < q.nmst; ++t) {
      std::swap(order[t], order[t + static_cast<std::size_t>(g.below(n - t))]);
      points[t] = pos[order[t]];
    }
    l = spanningtreelength(points);
  }
  double sum = 0;
  for (double l : lengths) sum += l;
  s.lrandom = sum / static_cast<double>(q.nsets);
  double dev = 0;
  for (double l : lengths) dev += (l - s.lrandom) * (l - s.lrandom);
  s.sdrandom = std::sqrt(dev / static_cast<double>(q.nsets - 1));
  s.lambda = s.lrandom / s.lmassive;
  s.dlambda = s.sdrandom / s.lmassive;
  return s;
}

segregation segregationbymass(std::span<const vec3> pos, std::span<const double> mass,
                              const segregationparams& q) {
  if (q.nmst < 2) throw std::invalid_argument("a spanning tree takes from 2 stars to all of them");
  if (q.nsets < 2) throw std::invalid_argument("the random trees' spread needs at least 2 sets");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const segregation none{nan, nan, nan, nan, nan};
  const std::size_t n = pos.size();
  if (n <= q.nmst) return none;
  // The set is fixed by mass when its lightest star outweighs the heaviest star outside it: the
  // nmst-th and the (nmst+1)-th of the masses in decreasing order.
  std::vector<double> sorted(mass.begin(), mass.end());
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(q.nmst),
                   sorted.end(), std::greater<>());
  const double outside = sorted[q.nmst];
  const double lightest =
      *std::min_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(q.nmst));
  if (!(lightest > outside)) return none;
  return masssegregation(pos, mass, q);
}

} // namespace cloudcollapse::structure
