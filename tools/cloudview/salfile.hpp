// Reading a snapshot file back: every line a 75-character record
//
//     time  mass    x  y  z    vx  vy  vz   step
//     F8.3  F8.3 2X 3F8.3  2X  3F7.2        F10.6
//
// and a snapshot a run of consecutive lines with the same time. Reading is strict, because a
// picture of a damaged file would be a wrong picture: a line that is not such a record, a
// snapshot with another star count than the first one, or a time going backwards is an error
// naming the line. A file that ends inside a snapshot (an interrupted run) is read up to its last
// whole snapshot, with a notice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run/particles.hpp"

namespace cloudcollapse {

struct salsnap {
  double time = 0;
  std::size_t line = 0;  // number of its first line in the file, from 1
  std::vector<vec3> pos; // one per star; a field of asterisks reads as not a number
  std::vector<double> mass;
  std::vector<std::string> step; // the step field as written, without its leading blanks
};

struct salfile {
  std::vector<salsnap> snaps;
  std::size_t stars = 0; // lines per snapshot: those of the first one
  std::string notice;    // why the end of the file was not shown, or empty
};

// Reads `text` (the whole file; `name` goes into the messages). On a fault returns false and
// `error` names the line: "evol.sal:123: ...".
bool readsal(std::string_view text, const std::string& name, salfile& out, std::string& error);

} // namespace cloudcollapse
