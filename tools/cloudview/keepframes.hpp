// A run's frames within a size budget, taken one at a time as the file is read: every frame
// while they fit; past the budget every second of those kept, then every fourth, and so on, so
// the frames kept stay evenly spaced, and the last frame always. Memory never holds more than
// the budget and one frame.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "cloudview/viewdata.hpp"

namespace cloudcollapse {

class framekeeper {
public:
  // `budget`: what the kept frames may weigh together, by `weight` (bytes on the page).
  framekeeper(std::size_t budget, std::function<std::size_t(const viewframe&)> weight);

  void add(viewframe f);

  std::size_t seen() const { return count; }   // frames added
  std::size_t stride() const { return every; } // the frames kept are those k * stride
  std::size_t weight() const { return bytes + lastbytes; }

  // The frames kept, in order: frames 0, stride, 2 stride, ..., and the last one.
  std::vector<viewframe> take();

private:
  void thin();

  std::size_t most;
  std::function<std::size_t(const viewframe&)> weigh;
  std::size_t every = 1, count = 0, bytes = 0, lastbytes = 0;
  std::vector<viewframe> kept;   // frames 0, every, 2 every, ...
  std::vector<std::size_t> size; // the weight of each
  std::optional<viewframe> last; // the latest frame, when it is not among them
};

} // namespace cloudcollapse
