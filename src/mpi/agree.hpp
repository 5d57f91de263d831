// Agreement among the processes of a run: a fault that one of them meets (an option, a file,
// the memory) ends them all, with the same report and the same exit status, and never leaves
// one waiting for another that has gone.
#pragma once

#include <mpi.h>

#include <string>

namespace cloudcollapse {

// An exit status (0: go on) and the report that goes with it.
struct verdict {
  int status = 0;
  std::string report;
};

// Called by every process at once with its own verdict: the verdict of the lowest-numbered
// process whose status is not 0, or status 0 when there is none.
verdict agree(MPI_Comm comm, const verdict& mine);

// Rank 0's text, on every process.
std::string fromzero(MPI_Comm comm, const std::string& text);

} // namespace cloudcollapse
