// What the page shows of each snapshot besides the stars themselves: the Lagrangian radii, and
// the stars grouped by the step the file shows for them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "clouddiag/diagnostics.hpp"
#include "cloudview/salfile.hpp"

namespace cloudcollapse {

struct viewdata {
  std::vector<std::string> classes;        // the distinct step fields, shortest step first
  std::vector<std::vector<int>> starclass; // per snapshot and star: index into `classes`
  std::vector<std::vector<int>> counts;    // per snapshot and class: how many stars hold it
  std::vector<lagrradii> radii;            // per snapshot, about the centre of mass
  std::vector<std::size_t> leftout;        // per snapshot: stars whose position or mass is not
                                           // a finite number (a field of asterisks), which are
                                           // neither drawn nor counted in the radii
};

viewdata makeview(const salfile& f);

} // namespace cloudcollapse
