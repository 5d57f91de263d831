#include "clouddiag/resumeouts.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "snapio/hdf5snap.hpp"

namespace cloudcollapse {

bool resumeoutputs(diagoptions& o, const checkpoint& c, const std::string& from,
                   std::string& error) {
  const columnsmark& m = c.columns;
  const auto has = [&](const char* n) {
    return std::find(o.given_options.begin(), o.given_options.end(), n) != o.given_options.end();
  };
  const char* differs = nullptr;
  if (has("--structure") && !m.structure) {
    differs = "--structure";
  } else if (o.lagrangegiven && o.structure.fractions != m.fractions) {
    differs = "--lagrange";
  } else if (o.neighboursgiven && o.structure.neighbours != m.neighbours) {
    differs = "--density-neighbours";
  } else if (has("--segregation-stars") && o.structure.segregation.nmst != m.segregationstars) {
    differs = "--segregation-stars";
  } else if (has("--segregation-sets") && o.structure.segregation.nsets != m.segregationsets) {
    differs = "--segregation-sets";
  }
  if (differs) {
    error = std::string(differs) + " contradicts the checkpoint " + from + ", whose run wrote " +
            (m.structure ? "other structure columns" : "the table without the structure columns");
    return false;
  }
  o.structure.on = m.structure;
  if (m.structure) {
    o.structure.fractions = m.fractions;
    o.structure.neighbours = static_cast<std::size_t>(m.neighbours);
    o.structure.segregation.nmst = static_cast<std::size_t>(m.segregationstars);
    o.structure.segregation.nsets = static_cast<std::size_t>(m.segregationsets);
    if (!structureavailable()) {
      error = "--structure: this clouddiag was built without nanoflann";
      return false;
    }
  }
  if (o.hdf5.empty()) o.hdf5 = c.hdf5.prefix;
  if (!o.hdf5.empty() && !hdf5available()) {
    error = "--hdf5: this clouddiag was built without the HDF5 library";
    return false;
  }
  return true;
}

columnsmark columnsof(const diagoptions& o) {
  if (!o.structure.on) return {};
  return {true, static_cast<std::uint64_t>(o.structure.neighbours), o.structure.fractions,
          static_cast<std::uint64_t>(o.structure.segregation.nmst),
          static_cast<std::uint64_t>(o.structure.segregation.nsets)};
}

} // namespace cloudcollapse
