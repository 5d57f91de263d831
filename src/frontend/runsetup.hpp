// What every front end does the same way around a run: the memory it asks for, the team it
// takes when none is asked for, the time it measures progress by, and the words of a stop.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/structurecols.hpp"
#include "record/params.hpp"

namespace cloudcollapse {

// The bytes one run of q needs beyond the process: its record and the diagnostics' work space
// (with the structure columns' when `so` has them on, and the half-mass radius samples' when q
// asks for them), its HDF5 snapshots when it writes them, `perstar` more bytes per star (an
// exchange's buffers), and the stacks of a team of `threads`.
std::uint64_t runbytes(const runparams& q, bool hdf5, int threads, std::uint64_t perstar = 0,
                       const structureopts& so = {});

// The threads of a run: `asked` when it is above 0, otherwise every CPU this process may use.
int teamthreads(int asked);

// Seconds on a steady clock, for the progress line.
double seconds();

// "interrupted at time T", T in full precision: how a run stopped between two blocks says so.
std::string interruptedat(double time);

} // namespace cloudcollapse
