// The record's fields, listed once: every per-star table and every scalar of `particles`, with
// its name and what it is for. Whatever must treat every field alike walks this list, so that a
// field added to the record and to the list cannot be left out of any of them:
//   - the record's tables are sized from it (the record's constructor) and cleared from it (the
//     reset of a record reused for another run, in startrun);
//   - the memory estimate of a record adds up its tables' entries (memory.cpp);
//   - the tests compare two records field by field (tests/support/bits.hpp);
//   - the full-precision state dump writes the tables marked `dumped`, in the list's order, with
//     their column names (clouddiag's statedump).
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "record/particles.hpp"

namespace cloudcollapse {

// What a field holds: the stars' state and the run clock, the integrator's per-star history, or
// work space of one block (nothing there survives from one block to the next).
enum class fieldkind { state, history, work };

// How many entries a table has for each star: one; one in a record made for the neighbour
// scheme and none otherwise (its per-star tables, so that a direct run's record is no larger
// for them); or the record's list width (the neighbour lists, none on the direct scheme).
enum class fieldsize { star, scheme, list };

// A per-star table: its name, its member, its kind, its columns in the state dump (empty
// when the dump leaves it out), and its entries a star.
template <class T>
struct starfield {
  using type = T;
  const char* name;
  table<T> particles::*member;
  fieldkind kind;
  const char* columns;
  fieldsize size = fieldsize::star;
};

// A scalar of the record.
template <class T>
struct scalarfield {
  using type = T;
  const char* name;
  T particles::*member;
  fieldkind kind;
};

// In the order of the state dump's columns first, then the tables it leaves out.
inline constexpr auto starfields = std::make_tuple(
    starfield<vec3>{"pos", &particles::pos, fieldkind::state, "x y z"},
    starfield<vec3>{"vel", &particles::vel, fieldkind::state, "vx vy vz"},
    starfield<double>{"step", &particles::step, fieldkind::history, "step"},
    starfield<double>{"t0", &particles::t0, fieldkind::history, "t0"},
    starfield<vec3>{"pos0", &particles::pos0, fieldkind::history, "x0 y0 z0"},
    starfield<vec3>{"vel0", &particles::vel0, fieldkind::history, "vx0 vy0 vz0"},
    starfield<vec3>{"fhalf", &particles::fhalf, fieldkind::history, "fhalfx fhalfy fhalfz"},
    starfield<vec3>{"fdot6", &particles::fdot6, fieldkind::history, "fdot6x fdot6y fdot6z"},
    starfield<vec3>{"f2dot", &particles::f2dot, fieldkind::history, "f2dotx f2doty f2dotz"},
    starfield<vec3>{"f3dot", &particles::f3dot, fieldkind::history, "f3dotx f3doty f3dotz"},
    starfield<double>{"mass", &particles::mass, fieldkind::state, ""},
    starfield<std::int32_t>{"due", &particles::due, fieldkind::history, ""},
    starfield<std::int32_t>{"found", &particles::found, fieldkind::work, ""},
    starfield<vec3>{"fnew", &particles::fnew, fieldkind::work, ""},
    starfield<vec3>{"fdnew", &particles::fdnew, fieldkind::work, ""},
    starfield<double>{"stepnum", &particles::stepnum, fieldkind::work, ""},
    starfield<double>{"stepden", &particles::stepden, fieldkind::work, ""},
    starfield<double>{"tr0", &particles::tr0, fieldkind::history, "", fieldsize::scheme},
    starfield<double>{"rstep", &particles::rstep, fieldkind::history, "", fieldsize::scheme},
    starfield<double>{"rs2", &particles::rs2, fieldkind::history, "", fieldsize::scheme},
    starfield<vec3>{"fi", &particles::fi, fieldkind::history, "", fieldsize::scheme},
    starfield<vec3>{"fid", &particles::fid, fieldkind::history, "", fieldsize::scheme},
    starfield<vec3>{"fr", &particles::fr, fieldkind::history, "", fieldsize::scheme},
    starfield<vec3>{"frd", &particles::frd, fieldkind::history, "", fieldsize::scheme},
    starfield<vec3>{"fr2", &particles::fr2, fieldkind::history, "", fieldsize::scheme},
    starfield<vec3>{"fr3", &particles::fr3, fieldkind::history, "", fieldsize::scheme},
    starfield<std::int32_t>{"nbcount", &particles::nbcount, fieldkind::history, "",
                            fieldsize::scheme},
    starfield<std::int32_t>{"nblist", &particles::nblist, fieldkind::history, "", fieldsize::list},
    starfield<std::int32_t>{"nbprev", &particles::nbprev, fieldkind::work, "", fieldsize::scheme},
    starfield<std::int32_t>{"nbold", &particles::nbold, fieldkind::work, "", fieldsize::list},
    starfield<std::int32_t>{"nbmark", &particles::nbmark, fieldkind::work, "", fieldsize::scheme});

inline constexpr auto scalarfields =
    std::make_tuple(scalarfield<double>{"eps2", &particles::eps2, fieldkind::state},
                    scalarfield<std::int32_t>{"n", &particles::n, fieldkind::state},
                    scalarfield<std::int32_t>{"ndue", &particles::ndue, fieldkind::history},
                    scalarfield<double>{"time", &particles::time, fieldkind::state},
                    scalarfield<double>{"tnext", &particles::tnext, fieldkind::state},
                    scalarfield<double>{"smax", &particles::smax, fieldkind::state},
                    scalarfield<double>{"tmin", &particles::tmin, fieldkind::history},
                    scalarfield<double>{"eta", &particles::eta, fieldkind::state},
                    scalarfield<steprule>{"rule", &particles::rule, fieldkind::state},
                    scalarfield<forcescheme>{"scheme", &particles::scheme, fieldkind::state},
                    scalarfield<double>{"etas", &particles::etas, fieldkind::state},
                    scalarfield<std::int32_t>{"nbtarget", &particles::nbtarget, fieldkind::state},
                    scalarfield<std::int32_t>{"nbwidth", &particles::nbwidth, fieldkind::state},
                    scalarfield<std::int64_t>{"pairs", &particles::pairs, fieldkind::history});

// f(field) for every per-star table, and for every scalar, in the lists' order.
template <class F>
constexpr void eachstarfield(F&& f) {
  std::apply([&](const auto&... d) { (f(d), ...); }, starfields);
}
template <class F>
constexpr void eachscalarfield(F&& f) {
  std::apply([&](const auto&... d) { (f(d), ...); }, scalarfields);
}

// The bytes of one star's entries in the tables every record has, in the neighbour scheme's
// per-star tables, and in one entry of each list-sized table (times the list width for a star's
// share).
inline constexpr std::size_t starbytes = [] {
  std::size_t bytes = 0;
  eachstarfield([&](const auto& d) {
    if (d.size == fieldsize::star) bytes += sizeof(typename std::remove_cvref_t<decltype(d)>::type);
  });
  return bytes;
}();
inline constexpr std::size_t schemebytes = [] {
  std::size_t bytes = 0;
  eachstarfield([&](const auto& d) {
    if (d.size == fieldsize::scheme)
      bytes += sizeof(typename std::remove_cvref_t<decltype(d)>::type);
  });
  return bytes;
}();
inline constexpr std::size_t listbytes = [] {
  std::size_t bytes = 0;
  eachstarfield([&](const auto& d) {
    if (d.size == fieldsize::list) bytes += sizeof(typename std::remove_cvref_t<decltype(d)>::type);
  });
  return bytes;
}();

// The record is its listed tables and scalars and nothing else, up to the padding after its
// lone 32-bit integers and its two small enumerations: a table or a double left out of the lists
// would make it larger.
inline constexpr std::size_t listedbytes = [] {
  std::size_t bytes = 0;
  eachstarfield([&](const auto& d) {
    bytes += sizeof(table<typename std::remove_cvref_t<decltype(d)>::type>);
  });
  eachscalarfield(
      [&](const auto& d) { bytes += sizeof(typename std::remove_cvref_t<decltype(d)>::type); });
  return bytes;
}();
static_assert(sizeof(particles) >= listedbytes &&
                  sizeof(particles) - listedbytes < 2 * sizeof(double),
              "every field of the record must be in the field list");

// Every table of a record set to zero, as in a record just made: what a record reused for
// another run starts from.
void clearrecord(particles& p);

} // namespace cloudcollapse
