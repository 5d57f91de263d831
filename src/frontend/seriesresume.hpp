// The HDF5 series of a run that goes on from its checkpoint (snapio/checkpoint.hpp): the files
// the checkpoint counts must still hold what the run wrote, each checked by its length and CRC-32,
// and the series then goes on after them. A file whose only difference is the run's final time
// (/Parameters/tfinal) is taken: a resumed run gives every earlier file its own final time, so
// that the series equals the one a run made at once to that time writes, and a run that died
// between doing so and its next checkpoint leaves such files.
#pragma once

#include <string>
#include <vector>

#include "snapio/checkpoint.hpp"

namespace cloudcollapse {

// Before anything is written: every file of the series `m`, written by a run whose final time
// was `then`, is there and holds what the run wrote, or that with another final time. `stale[k]`
// says whether file k must be given the final time `now`. False with a message naming the first
// file that is missing or changed.
bool checkseries(const seriesmark& m, double then, double now, std::vector<bool>& stale,
                 std::string& error);

// Once the series is locked: the files after the checkpoint's (written by a run that died after
// it) removed, up to the first number that has none, and every stale file given the final time
// `now`, written whole as a snapshot is. `files` gets the marks of the series as it then stands.
// False with a message on a fault.
bool carryseries(const seriesmark& m, double now, const std::vector<bool>& stale,
                 std::vector<filemark>& files, std::string& error);

} // namespace cloudcollapse
