// The files of an HDF5 series as a test compares them: PREFIX_000.hdf5, PREFIX_001.hdf5, ... by
// number, up to the first number that has none.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "snapio/hdf5snap.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {

// The bytes of every file of the series `prefix` (a path), in the order of their numbers.
inline std::vector<std::string> hdf5files(const std::string& prefix) {
  std::vector<std::string> files;
  for (int k = 0; std::filesystem::exists(hdf5name(prefix, k)); ++k) {
    files.push_back(scenes::readfile(hdf5name(prefix, k)));
  }
  return files;
}

} // namespace cloudcollapse
