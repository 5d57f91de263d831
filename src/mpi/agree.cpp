#include "mpi/agree.hpp"

#include <vector>

namespace cloudcollapse {

namespace {

void broadcast(MPI_Comm comm, std::string& text, int root) {
  unsigned long size = text.size();
  MPI_Bcast(&size, 1, MPI_UNSIGNED_LONG, root, comm);
  text.resize(size);
  MPI_Bcast(text.data(), static_cast<int>(size), MPI_CHAR, root, comm);
}

} // namespace

verdict agree(MPI_Comm comm, const verdict& mine) {
  int size = 1;
  MPI_Comm_size(comm, &size);
  std::vector<int> statuses(static_cast<std::size_t>(size));
  MPI_Allgather(&mine.status, 1, MPI_INT, statuses.data(), 1, MPI_INT, comm);
  for (int r = 0; r < size; ++r) {
    const int status = statuses[static_cast<std::size_t>(r)];
    if (status == 0) continue;
    verdict v{status, mine.report};
    broadcast(comm, v.report, r);
    return v;
  }
  return {};
}

std::string fromzero(MPI_Comm comm, const std::string& text) {
  std::string t = text;
  broadcast(comm, t, 0);
  return t;
}

} // namespace cloudcollapse
