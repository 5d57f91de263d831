// clouddiag-mpi's command line: clouddiag's options and values, and --seeds A-B, an ensemble
// of runs (then the values are RADIUS TFINAL VMAX only: the seeds come from the range).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "clouddiag/options.hpp"

namespace cloudcollapse {

struct mpioptions {
  diagoptions diag;
  bool seeds = false;     // --seeds given: an ensemble
  std::int32_t first = 0; // its seeds, first to last, both included
  std::int32_t last = 0;
};

// The most seeds an ensemble may have.
inline constexpr std::int32_t maxseeds = 100000;

// The name of each seed's checkpoint in its folder when --checkpoint does not give one.
inline constexpr const char* seedcheckpoint = "checkpoint";

// Fills `o` from the arguments after the program's name. On a fault returns false with a message.
bool parsempi(std::span<const std::string_view> args, mpioptions& o, std::string& error);

// The seeds a-b as two whole numbers from 0 to 2147483647, a <= b; false if they are not.
bool seedrange(std::string_view text, std::int32_t& first, std::int32_t& last);

// The text of --help.
std::string mpiusage();

} // namespace cloudcollapse
