// The first line of the state export names the run's final time ("# full-precision state, radius
// R final time T ..."), so that a run resumed to another final time would begin its export with a
// line the run made at once does not write. Its standard output, when it is the file that holds
// the export up to the checkpoint, gets the new final time in that line, in place, when the new
// line has the old one's length (the line cannot grow or shrink without moving every byte after
// it, which is neither cheap for the largest output there is nor safe against a kill part way).
//
// So that either line is taken when the run is resumed again, the CRC-32 a checkpoint keeps of
// the export is of the export as if its first line named the checkpoint's final time.
#pragma once

#include <cstdint>
#include <string>

#include "record/params.hpp"
#include "snapio/checkpoint.hpp"

namespace cloudcollapse {

// The first line of the state export of the run `q`, with its line break.
std::string statefirstline(const runparams& q);

// Whether the first m.bytes bytes of the open file `fd` are the state export of the run `then` up
// to its checkpoint but perhaps for the final time in its first line: their CRC-32 with that line
// naming then's final time is m.crc. `crc` gets the CRC with it naming now's, `line` the file's
// first line.
bool samestateexport(int fd, const outputmark& m, const runparams& then, const runparams& now,
                     std::string& line, std::uint32_t& crc);

// Rewrites the first line `line` of the state export in the file `fd` (opened here again, so that
// an output opened for appending is written where the line is) to name now's final time, when
// the new line has the same length; false when it has not or cannot be written (errno then set,
// 0 for a line of another length), the file as it was.
bool rewritefinaltime(int fd, const std::string& line, const runparams& now);

} // namespace cloudcollapse
