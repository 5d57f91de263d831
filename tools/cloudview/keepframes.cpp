#include "cloudview/keepframes.hpp"

#include <utility>

namespace cloudcollapse {

framekeeper::framekeeper(std::size_t budget, std::function<std::size_t(const viewframe&)> weight)
    : most(budget), weigh(std::move(weight)) {}

void framekeeper::add(viewframe f) {
  const std::size_t w = weigh(f);
  if (count++ % every == 0) {
    kept.push_back(std::move(f));
    size.push_back(w);
    bytes += w;
    last.reset();
    lastbytes = 0;
  } else {
    last = std::move(f);
    lastbytes = w;
  }
  while (bytes + lastbytes > most && kept.size() > 1) thin();
}

// Keeps every second frame of those kept (the multiples of twice the stride); the latest frame,
// if it goes, stays as the last one.
void framekeeper::thin() {
  if (!last && (kept.size() - 1) % 2 == 1) {
    last = std::move(kept.back());
    lastbytes = size.back();
  }
  std::size_t to = 0;
  bytes = 0;
  for (std::size_t k = 0; k < kept.size(); k += 2, ++to) {
    if (to != k) {
      kept[to] = std::move(kept[k]);
      size[to] = size[k];
    }
    bytes += size[to];
  }
  kept.resize(to);
  size.resize(to);
  kept.shrink_to_fit();
  size.shrink_to_fit();
  every *= 2;
}

std::vector<viewframe> framekeeper::take() {
  std::vector<viewframe> out = std::move(kept);
  if (last) out.push_back(std::move(*last));
  kept.clear();
  size.clear();
  last.reset();
  bytes = lastbytes = 0;
  return out;
}

} // namespace cloudcollapse
