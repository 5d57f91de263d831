// The rules by which clouddiag, clouddiag-mpi's shared run and its ensemble go on from a
// checkpoint, one set for all three, so that a checkpoint of either program resumes in the other:
// the options that a checkpoint fixes, the check that an output still holds what the run had
// written and its cutting back, the HDF5 series carried on, what a checkpoint holds of the run
// and its outputs, and when one is due.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clouddiag/options.hpp"
#include "frontend/diagrun.hpp"
#include "frontend/hdf5series.hpp"
#include "snapio/checkpoint.hpp"

namespace cloudcollapse {

// The options of a run resumed from the checkpoint `from` (o.resume): its parameters, with the
// final time of --tfinal when given; its table's kind and structure columns; its snapshot file,
// HDF5 series and checkpoint file unless others are given (resumeouts.hpp). False with a message
// when a given option contradicts the checkpoint (one that would change the physics, the table's
// kind or its columns) or this build cannot make its outputs.
bool takecheckpoint(diagoptions& o, const checkpoint& from, std::string& error);

// Whether the file open as `fd`, named `what` in messages ("standard output", "seed3/table.txt"),
// begins with what the run of the checkpoint `from` had written to it (`m`): false with a message
// when it is shorter or those bytes changed. A longer file is left for the caller to cut back.
bool holdsmark(int fd, const outputmark& m, const std::string& from, const std::string& what,
               std::string& error);

// A state export that goes on in standard output (statefirst.hpp): the runs of the checkpoint
// (`then`) and of now, and, once resumestdout has read it, the file's first line and the CRC the
// export's mark goes on from (that of then's export with now's first line).
struct stateresume {
  runparams then, now;
  std::string line;
  std::uint32_t crc = 0;
};

// Standard output of a resumed run: when it is a file that is not empty, it must begin with what
// the run had written up to its checkpoint (`m`; with `state`, a state export whose first line
// may name either final time), and `cut` says it is to be cut back to that; false with a message
// when it is shorter or changed. An empty file or a pipe takes the rest of the output only.
bool resumestdout(const outputmark& m, const std::string& from, bool& cut, std::string& error,
                  stateresume* state = nullptr);

// Cuts standard output back to the `bytes` the checkpoint counts, and with `state` gives the
// export's first line the resumed run's final time where it fits; `kept` says it did not fit (a
// note for the user). False with a message on a fault.
bool cutstdout(std::uint64_t bytes, const stateresume* state, bool& kept, std::string& error);

// The HDF5 series of a resumed run (seriesresume.hpp): whether it goes on with the checkpoint's
// files, and which of them take the new final time.
struct seriesgoon {
  bool goes = false;
  std::vector<bool> stale;
};

// Before any output is touched: the series `h` (empty prefix: none) of the run resumed from
// `from` (the file `name`) to the final time `tfinal` takes the checkpoint's unbinding times, and
// goes on with the checkpoint's files when it has its prefix, which must then be whole. False
// with a message (status 2) when they are not this series'.
bool takeseries(hdf5series& h, const checkpoint& from, const std::string& name, double tfinal,
                seriesgoon& s, std::string& error);

// Once the series is open: its files cut back to the checkpoint's and given the final time, and
// the series set to go on after them (or, when it does not go on, to number its files from the
// next snapshot). False with a message (status 1) on a fault.
bool goonseries(hdf5series& h, const checkpoint& from, double tfinal, const seriesgoon& s,
                std::string& error);

// What standard output (or a seed's table) carries in the run of `o`.
tablekind kindof(const diagoptions& o);

// The checkpoint of the run of `o` (its parameters `q`) where `now` says it stands, its table
// and snapshot file as far as `table` and `sal` say (`sal` unnamed: none), its HDF5 series and
// the stars' unbinding times as `hdf5` holds them.
checkpoint checkpointof(const diagoptions& o, const runparams& q, const runprogress& now,
                        const outputmark& table, const outputmark& sal, const hdf5series& hdf5);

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
