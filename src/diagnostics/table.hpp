// The diagnostics table: a comment line with the cloud's free-fall time, a header line, one row
// per snapshot, fields separated by a tab (or a comma), every real as the shortest decimal that
// reads back to the same double, and comment lines that sum the run up.
#pragma once

#include <string>

#include "diagnostics/rhsampling.hpp"
#include "diagnostics/series.hpp"
#include "record/params.hpp"

namespace cloudcollapse {

// "# free-fall time 1.11... = pi/2 sqrt(R^3/2GM) for R 1 and M 1": the time scale of the collapse,
// for a cloud of radius |q.radius| and q.stars stars of their mass.
std::string freefallline(const runparams& q);

// The header, with the structure columns after the others when o.on; a row, with them when the
// row has them.
std::string tableheader(char sep, const structureopts& o = {});
std::string tablerow(const diagrow& r, char sep);

// "# largest |dE/E| 1.581548e-06 at time 1.25", then the smallest half-mass radius with its time
// and the bound fraction of the last row. With a sampling step above 0 the half-mass radius is
// the samples' (rhsampling.hpp), its line saying the step.
std::string summarylines(const diagref& ref);
std::string summarylines(const diagref& ref, double rhstep, const rhsamples& rh);

// "# interrupted at time T": the run was stopped before its end, after the block at T.
std::string interruptedline(double time);

// The line that ends the table of a run stopped at `time` by a fault of one of its outputs.
std::string faultline(double time, const std::string& why);

} // namespace cloudcollapse
