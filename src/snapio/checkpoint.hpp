// The checkpoint of a run: everything its next block reads and everything its outputs need to go
// on, in one file that is written whole or not at all (docs/checkpoint.md gives the format).
//
// The file is ours: a magic word, a version, little-endian binary64 and integers exactly as they
// are in memory, sections each with its tag and length, and a CRC-32 of every byte before it at
// the end. Nothing beyond the standard library and the system is needed to write or read it, and
// reading it back gives the record bit for bit. The record's part walks the record's field list
// (fields.hpp), so a field added there is in every checkpoint, and a reader of an older list
// refuses the file by the field's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/params.hpp"
#include "record/particles.hpp"
#include "snapio/filemark.hpp"

namespace cloudcollapse {

inline constexpr std::uint32_t checkpointversion = 2;

// How far one output got: its name, the bytes written up to the checkpoint, and their CRC-32, by
// which a resumed run knows the file still holds what the run wrote.
struct outputmark {
  std::string name; // empty: no such output
  std::uint64_t bytes = 0;
  std::uint32_t crc = 0;
};

// What standard output carries.
enum class tablekind : std::uint8_t { tabs, commas, state };

// The diagnostics' running values: the references of the errors and the extremes so far.
struct runmarks {
  bool started = false;
  double energy0 = 0;
  double angmom0 = 0;
  double worst = 0; // largest |dE/E| so far, and its time
  double worsttime = 0;
  double rhalfmin = 0; // smallest half-mass radius so far, and its time
  double rhalftime = 0;
  double bound = 0; // the last row's bound fraction and time
  double time = 0;
};

// The HDF5 series: its prefix (empty: none), the number of its first file (a series begun by a
// resumed run starts at that run's next snapshot) and how each file stood when it was written.
struct seriesmark {
  std::string prefix;
  std::uint64_t first = 0;
  std::vector<filemark> files;
};

// The table's structure columns: whether it has them, the density's neighbour count k and the
// Lagrangian mass fractions, which name the columns.
struct columnsmark {
  bool structure = false;
  std::uint64_t neighbours = 0;
  std::vector<double> fractions;
  std::uint64_t segregationstars = 0, segregationsets = 0; // the segregation ratio's M and S
};

// The half-mass radius sampled at its own step (q.rhsampling): the next sample's number k, and
// the smallest radius so far with its time.
struct samplemarks {
  std::int64_t next = 0;
  double min = 0;
  double mintime = 0;
};

struct checkpoint {
  runparams q;        // (q.given is always null: a state given from outside is in the record)
  bool given = false; // the run began from a state given from outside (--from, arrays)
  std::int64_t snapshots = 0;          // snapshots made (the table's rows, the HDF5 files)
  std::int64_t blocks = 0;             // blocks and star steps from the start to the last snapshot
  std::int64_t corrections = 0;        //
  std::int64_t pendingblocks = 0;      // blocks and star steps since the last snapshot, when the
  std::int64_t pendingcorrections = 0; // checkpoint was written between two snapshots
  bool between = false; // written at a stop between two snapshots: tnext is the next snapshot's
  runmarks diag;
  samplemarks samples;
  tablekind kind = tablekind::tabs;
  outputmark table;    // standard output, when it is a file
  outputmark sal;      // the snapshot file
  seriesmark hdf5;     // the HDF5 series
  columnsmark columns; // the table's structure columns
  // The time since which each star has been unbound at every snapshot, NaN for a bound one, as the
  // HDF5 series with the structure options keeps it (unbinding.hpp); empty: no such series.
  std::vector<double> unboundsince;
};

// Writes the checkpoint of the record `p` and the run `c` as `path`: to a new temporary beside
// it, flushed to the disk, renamed to `path`, and the folder flushed, so that a kill at any
// moment leaves either the previous file or the new one whole. False with a message naming
// `path` on a fault, the previous file left as it was.
bool writecheckpoint(const std::string& path, const particles& p, const checkpoint& c,
                     std::string& error);

// Reads the checkpoint `path`: `p` becomes a record of the file's stars holding the file's state,
// bit for bit. False with a message naming the file and what is wrong with it (not a checkpoint,
// another version, cut, torn, a wrong checksum, a field missing), `p` and `c` then unspecified.
bool readcheckpoint(const std::string& path, particles& p, checkpoint& c, std::string& error);

} // namespace cloudcollapse
