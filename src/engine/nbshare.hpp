// The neighbour scheme's blocks shared among processes, as the direct scheme's forces are (see
// ranks.hpp): every process holds the whole state, predicts every star and corrects every due
// star; only the sums of the due stars, which cost the pair terms (a regular star's pass over
// all N stars, every star's list), are shared. The due entries [0, ndue) are cut into one
// contiguous range per process, in rank order, each about an equal share of the block's pair
// terms; each process finds the sums of its own range on its team (nbfind, every sum over j in
// increasing order as always), and an exchange gives every process every entry's numbers: the
// force and jerk of the list the star had and, at a regular step, the pass's sums, the radius it
// used, its passes and the new list. Every process then holds, star by star, what it would have
// found itself, corrects every due star from the same numbers (nbapply) and so holds a
// one-process run's state after every block, bit for bit.
//
// Whether a block is shared is decided alike on every process, from numbers all of them hold:
// the block's due stars and lists, the team size and the exchange's cost (rankshare).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/context.hpp"
#include "engine/nbhalves.hpp"
#include "record/particles.hpp"

namespace cloudcollapse {

// The numbers of one due entry in an exchange: the list's force and jerk; at a regular step
// also the pass's four sums, the radius^2, the count and the passes, then the new list, one
// number a neighbour (exact: an index is far below 2^53), padded to the record's list width.
inline constexpr std::size_t nbirregularwords = 6;
inline constexpr std::size_t nbregularwords = 21;
inline std::size_t nbentrywords(bool regular, std::size_t width) {
  return regular ? nbregularwords + width : nbirregularwords;
}

// A block's due entries cut among `ranks` processes.
struct nbcut {
  std::vector<std::size_t> first; // rank r's entries are [first[r], first[r + 1])
  std::vector<std::size_t> at;    // entry l's numbers are [at[l], at[l + 1]) of the exchange
  std::vector<std::int64_t> work; // rank r's pair terms (a regular pass counted once)
};
nbcut nbcutfor(const particles& p, int ranks);

// The numbers of due star i in `to` (nbentrywords of them), from its sums; and back, on a
// process that did not find them: the sums, and at a regular step the list kept and the new
// list in place, as nbfind leaves them.
void nbpack(const particles& p, std::size_t i, bool regular, const nbfound& found, double* to);
void nbunpack(particles& p, std::size_t i, bool regular, const double* from, nbfound& found);

// When the block of p's due stars gains by being shared among c.ranks: their sums in
// found[0 .. ndue), on every process, and true. Otherwise false, having done nothing: the
// block is done whole here, as on every other process.
bool nbshare(particles& p, const runcontext& c, std::vector<nbfound>& found);

// The start-up's two passes (nbstartlist, nbstartsteps) shared the same way, each when that
// gains, the stars cut as the direct scheme's (rankrange): every star's list, force and parts
// of it, and the passes of all of them added to `passes`; then every star's snaps and steps.
// False, having done nothing, when the pass is done whole here.
bool nbsharelists(particles& p, const runcontext& c, std::int64_t& passes);
bool nbsharesteps(particles& p, const runcontext& c);

// The exchanges of a run, in the order it makes them (the start-up's when they are shared).
enum class nbpart { lists, steps, block };
// The numbers of exchange `kind` for rank `rank` of `ranks`, found on p and written in data,
// its part of the exchange (as that process writes them before the exchange); with `found`,
// a block's sums at their entries as well. Returns the threads it took. So a test pretends the
// other processes.
int nbfindpart(particles& p, const team& crew, kernelpath path, nbpart kind, int rank, int ranks,
               std::span<double> data, nbfound* found = nullptr);
// The numbers a star carries in the start-up's exchanges.
inline std::size_t nbstartwords(nbpart kind, std::size_t width) {
  return kind == nbpart::lists ? 15 + width : 5;
}

} // namespace cloudcollapse
