// Going on from a checkpoint, for each of the front ends of clouddiag's run (clouddiag, and
// clouddiag-mpi's shared run and ensemble): the options that a checkpoint fixes, the check that an
// output still holds what the run had written, and when the next checkpoint is due.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "clouddiag/options.hpp"
#include "snapio/checkpoint.hpp"

namespace cloudcollapse {

// The options of a run resumed from the checkpoint `from` (o.resume): its parameters, with the
// final time of --tfinal when given; its table's kind; its snapshot file and checkpoint file
// unless others are given. False with a message when a given option contradicts the checkpoint
// (one that would change the physics, or the table's kind). The HDF5 series is the caller's.
bool takecheckpoint(diagoptions& o, const checkpoint& from, std::string& error);

// Whether the file open as `fd`, named `what` in messages ("standard output", "seed3/table.txt"),
// begins with what the run of the checkpoint `from` had written to it (`m`): false with a message
// when it is shorter or those bytes changed. A longer file is left for the caller to cut back.
bool holdsmark(int fd, const outputmark& m, const std::string& from, const std::string& what,
               std::string& error);

// Standard output of a resumed run: when it is a file that is not empty, it must begin with what
// the run had written up to its checkpoint (`m`), and `cut` says it is to be cut back to that;
// false with a message when it is shorter or changed. An empty file or a pipe takes the rest of
// the output only.
bool resumestdout(const outputmark& m, const std::string& from, bool& cut, std::string& error);

// The bytes `text` added to the output that `m` describes.
void extend(outputmark& m, std::string_view text);

// When a run's checkpoint is due: at the end and at a stop, every --checkpoint-every snapshots,
// and every --checkpoint-seconds of wall time (600 when neither is given).
class checkclock {
public:
  checkclock(const diagoptions& o, double now);
  // Whether a checkpoint is due after `snapshots` snapshots at wall time `now` (`last`: the run
  // ends here).
  bool due(std::int64_t snapshots, bool last, double now) const;
  // A checkpoint was written at `now`.
  void saved(double now) { lastsaved = now; }

private:
  int every;      // snapshots between two, 0: none by count
  double seconds; // seconds between two, 0: none by time
  double lastsaved;
};

} // namespace cloudcollapse
