// An ensemble over the processes of an MPI job: the runs of seeds A to B, each whole in one
// process (its forces unshared), dealt out in turn, the seeds of a process run on its threads
// a few at a time. Each run writes into a folder of its own, seedS, the files clouddiag writes
// for that seed: the table (or state) and, when asked, the snapshot file. The processes agree
// after every round of runs, so that a fault or a stop in one ends them all there.
#pragma once

#include <mpi.h>

#include <cstdint>
#include <string>

#include "clouddiag/options.hpp"
#include "mpi/agree.hpp"

namespace cloudcollapse {

// The folder of seed s's run.
std::string seedfolder(std::int32_t seed);

// The runs of o's cloud for the seeds first to last, `threads` threads in each process; every
// process returns the same verdict.
verdict ensemblerun(MPI_Comm comm, const diagoptions& o, std::int32_t first, std::int32_t last,
                    int threads);

} // namespace cloudcollapse
