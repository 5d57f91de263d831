// The diagnostics table: a header line, one row per snapshot, fields separated by a tab (or a
// comma), every real as the shortest decimal that reads back to the same double, and a last
// comment line with the largest energy error of the run.
#pragma once

#include <string>

#include "clouddiag/series.hpp"

namespace cloudcollapse {

std::string tableheader(char sep);
std::string tablerow(const diagrow& r, char sep);

// "# largest |dE/E| 1.581548e-06 at time 1.25"
std::string summaryline(const diagref& ref);

} // namespace cloudcollapse
