// The HDF5 snapshots of a build without the HDF5 library: none.
#include <cerrno>

#include "snapio/hdf5retime.hpp"
#include "snapio/hdf5snap.hpp"
#include "snapio/statehdf5.hpp"

namespace cloudcollapse {

bool hdf5available() {
  return false;
}

bool writehdf5(const std::string&, const hdf5snapshot&, const runparams&, std::string& error,
               int& err, filemark*) {
  err = ENOSYS;
  error = "this build has no HDF5 library";
  return false;
}

std::vector<unsigned char> retimedhdf5(std::span<const unsigned char>, double) {
  return {};
}

loadedstate readhdf5state(const std::string& path, const readlimits&) {
  throw stateerror(path + ": this build has no HDF5 library to read it");
}

} // namespace cloudcollapse
