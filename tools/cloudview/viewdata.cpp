#include "cloudview/viewdata.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace cloudcollapse {

namespace {
// The value of a step field, for ordering: a field of asterisks is a step too long for it.
double stepvalue(const std::string& text) {
  double x = std::numeric_limits<double>::infinity();
  std::from_chars(text.data(), text.data() + text.size(), x);
  return x;
}
} // namespace

viewdata makeview(const salfile& f) {
  viewdata v;
  std::vector<std::pair<double, std::string>> order;
  for (const salsnap& s : f.snaps)
    for (const std::string& t : s.step) order.emplace_back(stepvalue(t), t);
  // Not-a-number steps go last; equal values written alike are one class.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    if (std::isnan(a.first) || std::isnan(b.first))
      return std::isnan(b.first) && !std::isnan(a.first);
    return a.first < b.first || (a.first == b.first && a.second < b.second);
  });
  std::map<std::string, int> index;
  for (const auto& [value, text] : order) {
    if (index.emplace(text, static_cast<int>(v.classes.size())).second) v.classes.push_back(text);
  }

  for (const salsnap& s : f.snaps) {
    std::vector<int> cls, counts(v.classes.size(), 0);
    std::vector<vec3> pos;
    std::vector<double> mass;
    for (std::size_t i = 0; i < s.pos.size(); ++i) {
      const int c = index.at(s.step[i]);
      cls.push_back(c);
      counts[static_cast<std::size_t>(c)] += 1;
      const vec3& x = s.pos[i];
      if (std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]) &&
          std::isfinite(s.mass[i])) {
        pos.push_back(x);
        mass.push_back(s.mass[i]);
      }
    }
    v.starclass.push_back(std::move(cls));
    v.counts.push_back(std::move(counts));
    v.radii.push_back(lagrangianradii(pos, mass));
    v.leftout.push_back(s.pos.size() - pos.size());
  }
  return v;
}

} // namespace cloudcollapse
