// Which implementation of the block cycle's inner loops runs.
//
// The forces of a block and the prediction of all stars have two implementations that give the
// same bits: the plain scalar loops, which run everywhere, and AVX2 loops, which work on four
// stars (or four pair terms) at once. The AVX2 code is compiled for that instruction set function
// by function, so the build does not depend on the build machine; the processor the program runs
// on is asked once whether it has AVX2. The fastest path the processor supports is the default;
// tests and benchmarks select a path explicitly to compare both in one process.
#pragma once

namespace cloudcollapse {

enum class kernelpath { plain, avx2 };

// Whether this processor has AVX2 (asked once).
bool avx2supported();

// The path in use: the fastest supported one unless another was selected.
kernelpath activepath();

// Selects a path for every later block. Asking for AVX2 on a processor without it keeps the
// plain path and returns false.
bool usepath(kernelpath k);

} // namespace cloudcollapse
