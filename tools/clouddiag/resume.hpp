// Checkpoints of clouddiag's run made by clouddiag-mpi's shared run and ensemble, by the rules of
// clouddiag's own (tools/clouddiag/main.cpp), so that a checkpoint of either program resumes in
// the other: the options that a checkpoint fixes, the check that an output still holds what the
// run had written, what a checkpoint holds of the run and its outputs, and when one is due.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "clouddiag/options.hpp"
#include "frontend/diagrun.hpp"
#include "snapio/checkpoint.hpp"

namespace cloudcollapse {

// The options of a run resumed from the checkpoint `from` (o.resume): its parameters, with the
// final time of --tfinal when given; its table's kind; its snapshot file and checkpoint file
// unless others are given. False with a message when a given option contradicts the checkpoint
// (one that would change the physics, or the table's kind). The HDF5 series is the caller's
// (clouddiag-mpi does not go on with one yet).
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

// What standard output (or a seed's table) carries in the run of `o`.
tablekind kindof(const diagoptions& o);

// The checkpoint of the run of `o` (its parameters `q`) where `now` says it stands, its table
// and snapshot file as far as `table` and `sal` say (`sal` unnamed: none).
checkpoint checkpointof(const diagoptions& o, const runparams& q, const runprogress& now,
                        const outputmark& table, const outputmark& sal);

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
