// One cloud shared among the processes of an MPI job: every process runs the whole run, with
// the forces of each block shared (see src/mpi); process 0 alone writes. At every snapshot the
// processes agree on whether process 0's outputs still take what it writes, so that a fault
// ends all of them there, with its report and status.
#pragma once

#include <mpi.h>

#include "clouddiag/options.hpp"
#include "mpi/agree.hpp"

namespace cloudcollapse {

// The run of `o` on `threads` threads in each process, or with o.resume the run of that
// checkpoint going on; every process returns the same verdict (status 0: done). With
// o.checkpoint process 0 keeps the run's checkpoint there, in clouddiag's format: a checkpoint of
// either program resumes in the other, on any number of processes and threads.
verdict sharedrun(MPI_Comm comm, diagoptions o, int threads);

} // namespace cloudcollapse
