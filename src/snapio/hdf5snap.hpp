// Snapshots at full precision as HDF5 files in the layout of a GADGET snapshot, the layout that
// most analysis tools for N-body runs open:
//
//   /Header      attributes Time, Redshift (0), BoxSize (0), NumFilesPerSnapshot (1),
//                NumPart_ThisFile, NumPart_Total, NumPart_Total_HighWord (6 counts, one per
//                particle type; the stars are type 1), MassTable (6 zeros: the masses are a
//                dataset)
//   /PartType1   datasets Coordinates (N x 3), Velocities (N x 3), ParticleIDs (N, the star
//                numbers from 1), Masses (N), TimeStep (N); and, only when the snapshot has
//                them, Bound (N, unsigned 8-bit: 1 bound, 0 unbound) and UnboundSince (N, the
//                time since which the star has been unbound, NaN while bound)
//   /Parameters  attributes: the run's values and parameters
//   /Structure   attributes, only when the snapshot has them: the cluster's measures (the
//                density centre, the core, the Lagrangian radii, ...), each a binary64 vector
//
// Every real is the binary64 value itself. A file is made whole in memory and written under a
// temporary name that is renamed when it is complete (wholefile.hpp), so that an interrupted run
// or a full disk never leaves a torn snapshot behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "record/params.hpp"
#include "record/particles.hpp"
#include "snapio/filemark.hpp"

namespace cloudcollapse {

// Whether this build can write HDF5 files at all.
bool hdf5available();

// A named attribute of the /Structure group: one value (a scalar) or more (a vector).
struct hdf5measure {
  std::string name;
  std::vector<double> values;
};

// One snapshot of n stars: the synchronised state at `time` and each star's current step, and the
// measures of its /Structure group (none: no group).
struct hdf5snapshot {
  double time = 0;
  std::span<const vec3> pos;
  std::span<const vec3> vel;
  std::span<const double> mass;
  std::span<const double> step;
  std::span<const hdf5measure> structure = {};
  std::span<const std::uint8_t> bound = {};  // empty: no Bound dataset
  std::span<const double> unboundsince = {}; // empty: no UnboundSince dataset
};

// "PREFIX_007.hdf5": the name of snapshot k (at least three digits).
std::string hdf5name(const std::string& prefix, int k);

// The memory a snapshot of `stars` stars takes while it is written: the file in memory and its
// copy for the disk, and the star numbers.
std::uint64_t hdf5bytes(std::int64_t stars);

// Writes snapshot `s` of the run `q` to `path`. On a fault returns false with a message and the
// system's error number (ENOMEM when the file could not be made in memory)
// and leaves no file behind. `mark`, when given, gets the file's length and CRC.
bool writehdf5(const std::string& path, const hdf5snapshot& s, const runparams& q,
               std::string& error, int& err, filemark* mark = nullptr);

} // namespace cloudcollapse
