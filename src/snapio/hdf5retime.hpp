// A snapshot file of ours with another final time: the run's final time is one attribute of its
// /Parameters group (hdf5snap.hpp), and a run that goes on from a checkpoint to a later final time
// gives every file of its series that time, so that the series is the one a run made at once to
// that time writes.
#pragma once

#include <span>
#include <vector>

namespace cloudcollapse {

// The bytes of the snapshot file `image` with /Parameters/tfinal set to `tfinal`, every other byte
// as it was (the attribute's value is rewritten where it lies, the file's layout is kept). Empty
// when `image` is no snapshot file of ours, or the library cannot keep its layout.
std::vector<unsigned char> retimedhdf5(std::span<const unsigned char> image, double tfinal);

} // namespace cloudcollapse
