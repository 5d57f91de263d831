// The table's structure columns (clouddiag --structure): the cluster measured about its density
// centre, from the synchronised state and the stars' potentials the table computes anyway.
//
// Columns, in this order (lengths, masses and times in the run's units, G = 1):
//     xd yd zd          the density centre (Casertano & Hut 1985: densitycentre.hpp)
//     rd rc             the density radius and the core radius
//     rhoc mc nc        the core's density, its mass and number of stars (within rc of the centre)
//     rlagP ...         the Lagrangian radius of each mass fraction P % about the density centre
//     rhd rhcm          the half-mass radius about the density centre and about the centre of mass
//     nesc mesc         escapers: unbound stars farther than 2 rhd from the density centre
//     sigP ... betaP .. the 3-D velocity dispersion and the anisotropy beta in the shell that
//                       ends at the radius of fraction P % (dispersion.hpp)
//     msr dmsr          the mass segregation ratio Lambda of the most massive stars and its
//                       uncertainty (Allison et al. 2009: segregation.hpp), not a number when the
//                       masses do not pick those stars (equal masses among them)
// P is the fraction in per cent, its decimal point written 'p' (0.5 % is rlag0p5), so that every
// column name is a plain identifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "diagnostics/structure/densitycentre.hpp"
#include "diagnostics/structure/dispersion.hpp"
#include "diagnostics/structure/energetics.hpp"
#include "diagnostics/structure/lagrangian.hpp"
#include "diagnostics/structure/segregation.hpp"
#include "diagnostics/synced.hpp"

namespace cloudcollapse {

struct structureopts {
  bool on = false; // the columns are in the table
  std::vector<double> fractions{structure::lagrangefractions.begin(),
                                structure::lagrangefractions.end()};
  std::size_t neighbours = structure::densityneighbours; // k of the local densities
  // The segregation ratio's stars per tree and random sets; its seed is fixed, so that every
  // snapshot compares with the same random sets of stars and a run's column moves only as the
  // stars do.
  structure::segregationparams segregation;
};

// Whether this build can measure them (it needs nanoflann's k-d tree).
bool structureavailable();

// The label of a mass fraction in the column names ("1" for 0.01, "0p5" for 0.005): the per cent
// rounded to 1e-4 %.
std::string fractionlabel(double f);

// Checks the fractions (increasing, in (0, 1], labels that differ): null, or what they must be.
const char* checkfractions(std::span<const double> fractions);

struct structurerow {
  bool present = false;
  structure::densitycore core;
  std::vector<double> lagrangian; // about the density centre, one per fraction
  double rhalfd = 0, rhalfcm = 0;
  structure::escapers escaped;
  std::vector<structure::shellmotion> shells; // one per fraction
  structure::segregation segregated;          // its lambda and dlambda are msr and dmsr
};

// The columns of one snapshot: s synchronised, phi its stars' potentials.
structurerow measurestructure(const syncstate& s, std::span<const double> phi,
                              const structureopts& o, const team& crew = {});
// The centre, the core and the radii alone (no escapers, no shells), which need no potentials.
structurerow measurecentre(const syncstate& s, const structureopts& o, const team& crew = {});

// The most bytes the columns' measurement holds at once for `stars` stars on a team of
// `threads`: two radial orders alive together (a star's index, distance and inner mass each: the
// row's, and the shells' or the centre of mass's), with the distances of the second while it is
// sorted or the velocity parts of a shell (two doubles a star at most); the k-d tree (its index
// and about one node for every eight stars) and the densities come first and hold less; and each
// thread's k nearest. 0 when the columns are off.
std::uint64_t structurebytes(std::int64_t stars, const structureopts& o, int threads);

// The header's and a row's structure fields, each field after a separator.
std::string structureheader(const structureopts& o, char sep);
void appendstructure(std::string& s, const structurerow& r, char sep);

// The same columns as names and values, in the header's order, for front ends that hand out
// arrays; the counts (nc, nesc) as whole doubles.
std::vector<std::string> structurenames(const structureopts& o);
std::vector<double> structurevalues(const structurerow& r);

} // namespace cloudcollapse
