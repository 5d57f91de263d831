// Scenes shared by the tests and the benchmarks, so that a benchmark measures what a test checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cloudrun.hpp"
#include "record/particles.hpp"

namespace cloudcollapse::scenes {

// The documented example: radius 1, final time 6, maximum speed 0.1, seed 12345.
inline constexpr runparams example{1.0, 6.0, 0.1, 12345};

// The state after the cloud and the integrator start-up for the given values.
particles started(const runparams& q, const runcontext& c = {});

// The whole snapshot file a run writes, made in memory; the snapshot text on the context's path.
std::string runfile(const runparams& q, const runcontext& c = {});

// Every snapshot's time.
std::vector<double> snaptimes(const runparams& q);

// A record with n stars of mass m at the given positions and velocities, eps2 set as in a run.
particles stars(const std::vector<vec3>& pos, const std::vector<vec3>& vel, double m = starmass);

// Reads a whole file into a string (binary).
std::string readfile(const std::string& path);

// Writes a whole file (binary), replacing what was there.
void writefile(const std::string& path, const std::string& bytes);

// What a table holds before its closing comment lines (the summary, a stop): up to the end of
// its last line that does not begin with "# ", which is where the run's last checkpoint of its
// rows says the table ends.
std::string rowsonly(std::string table);

// Where the test data lives inside the repository.
std::string datapath(const std::string& name);

} // namespace cloudcollapse::scenes
