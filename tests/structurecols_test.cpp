// The table's structure columns: added after the default ones without touching them, named as
// plain identifiers, and a diverged state written as values that are not numbers.
#include "diagnostics/structurecols.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/structure/lagrangian.hpp"
#include "diagnostics/structure/segregation.hpp"
#include "engine/team.hpp"
#include "frontend/diagrun.hpp"
#include "record/givenstate.hpp"
#include "snapio/numtext.hpp"
#include "support/bits.hpp"
#include "support/clusters.hpp"

namespace cloudcollapse {
namespace {

std::vector<std::vector<std::string>> fields(const std::string& text, char sep) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("#")) continue;
    std::vector<std::string> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, sep);) row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

TEST(StructureColumns, ComeAfterTheDefaultColumnsWhichKeepTheirBits) {
  runparams q{1, 1, 1, 7};
  q.stars = 300;
  q.interval = 0.5;
  q.virial = 0.5;
  structureopts so;
  so.on = true;
  for (char sep : {'\t', ','}) {
    std::string plain, with;
    tablerun(q, {}, sep, [&](std::string_view s, double) { plain += s; });
    tablerun(
        q, {}, sep, [&](std::string_view s, double) { with += s; }, so);
    const auto a = fields(plain, sep), b = fields(with, sep);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 3u) << "the header and at least two rows";
    const std::size_t extra = 8 + 9 + 4 + 9 + 9 + 2;
    for (std::size_t r = 0; r < a.size(); ++r) {
      ASSERT_EQ(b[r].size(), a[r].size() + extra) << "row " << r;
      EXPECT_EQ(std::vector<std::string>(b[r].begin(),
                                         b[r].begin() + static_cast<std::ptrdiff_t>(a[r].size())),
                a[r])
          << "row " << r;
    }
    const auto& head = b[0];
    const auto at = [&](const std::string& name) {
      for (std::size_t c = 0; c < head.size(); ++c) {
        if (head[c] == name) return c;
      }
      ADD_FAILURE() << "no column " << name;
      return std::size_t{0};
    };
    for (std::size_t r = 1; r < b.size(); ++r) {
      // The half-mass radius about the density centre is its 50 % Lagrangian radius, and the
      // radius about the centre of mass is the default table's r50.
      EXPECT_EQ(b[r][at("rhd")], b[r][at("rlag50")]);
      EXPECT_EQ(b[r][at("rhcm")], b[r][at("r50")]);
      EXPECT_LE(std::stod(b[r][at("rc")]), std::stod(b[r][at("rlag50")]));
      // Equal masses pick no massive stars.
      EXPECT_EQ(b[r][at("msr")], "nan");
      EXPECT_EQ(b[r][at("dmsr")], "nan");
    }
  }
  std::string plain, with;
  tablerun(q, {}, '\t', [&](std::string_view s, double) { plain += s; });
  tablerun(
      q, {}, '\t', [&](std::string_view s, double) { with += s; }, structureopts{});
  EXPECT_TRUE(plain == with) << "structure options that are off change nothing";
}

TEST(StructureColumns, FractionsNameTheirColumns) {
  struct cas {
    double f;
    const char* label;
  };
  const cas cases[] = {{0.01, "1"}, {0.07, "7"},  {0.005, "0p5"},
                       {0.9, "90"}, {1.0, "100"}, {0.123456, "12p3456"}};
  for (const cas& c : cases) EXPECT_EQ(fractionlabel(c.f), c.label) << c.f;

  structureopts so;
  so.fractions = {0.005, 0.5};
  so.on = true;
  EXPECT_EQ(structureheader(so, ','),
            ",xd,yd,zd,rd,rc,rhoc,mc,nc,rlag0p5,rlag50,rhd,rhcm,nesc,mesc,sig0p5,sig50,beta0p5,"
            "beta50,msr,dmsr");

  const std::vector<std::vector<double>> refused = {
      {}, {0}, {0.5, 1.5}, {0.5, 0.2}, {0.3, 0.3}, {0.1, 0.1 + 1e-9}, {std::nan("")}};
  for (const auto& f : refused) EXPECT_NE(checkfractions(f), nullptr) << f.size();
  EXPECT_EQ(checkfractions(std::vector<double>{0.01, 0.5, 1}), nullptr);
}

// A diverged state (a position that is not finite) has no neighbours: its row is not numbers,
// and the run goes on to write it rather than stopping.
TEST(StructureColumns, ADivergedStateIsNotNumbers) {
  syncstate s;
  s.pos = clusters::uniformsphere(50, 1.0, 3);
  s.vel.assign(50, vec3{0, 0, 0});
  s.mass.assign(50, 0.02);
  s.n = 50;
  const std::vector<double> phi(50, -1.0);
  structureopts so;
  so.on = true;
  const structurerow fine = measurestructure(s, phi, so);
  EXPECT_TRUE(std::isfinite(fine.core.rcore));
  EXPECT_EQ(fine.escaped.n, 0u);
  s.pos[17][1] = std::numeric_limits<double>::infinity();
  const structurerow r = measurestructure(s, phi, so);
  EXPECT_TRUE(r.present);
  EXPECT_TRUE(std::isnan(r.core.centre[0]) && std::isnan(r.core.rcore) && std::isnan(r.rhalfd));
  ASSERT_EQ(r.lagrangian.size(), so.fractions.size());
  ASSERT_EQ(r.shells.size(), so.fractions.size());
  EXPECT_TRUE(std::isnan(r.lagrangian[4]) && std::isnan(r.shells[4].sigma));
  std::string row;
  appendstructure(row, r, '\t');
  EXPECT_EQ(row.substr(0, 9), "\tnan\tnan\t");
}

std::vector<double> unequalmasses(std::size_t n, std::int32_t seed) {
  clusters::deviates d(seed);
  std::vector<double> m(n);
  for (double& x : m) x = 0.1 + 9.9 * d.uniform();
  return m;
}

// The column is the library's ratio of the same stars, bit for bit on any team, and not a number
// wherever the masses do not pick the massive stars.
TEST(StructureColumns, SegregationIsTheLibrarysRatio) {
  syncstate s;
  s.pos = clusters::plummersphere(1500, 1.0, 41);
  s.vel.assign(s.pos.size(), vec3{0, 0, 0});
  s.mass = unequalmasses(s.pos.size(), 43);
  s.n = static_cast<int>(s.pos.size());
  const std::vector<double> phi(s.pos.size(), -1.0);
  structureopts so;
  so.on = true;
  so.segregation = {15, 40, 1};
  const structure::segregation want = structure::masssegregation(s.pos, s.mass, so.segregation);
  ASSERT_TRUE(std::isfinite(want.lambda) && want.dlambda > 0);
  for (int threads : {1, 3}) {
    team crew(threads);
    const structurerow r = measurestructure(s, phi, so, crew);
    EXPECT_TRUE(bits::same(r.segregated.lambda, want.lambda)) << threads;
    EXPECT_TRUE(bits::same(r.segregated.dlambda, want.dlambda)) << threads;
    const std::vector<double> v = structurevalues(r);
    ASSERT_EQ(v.size(), structurenames(so).size());
    EXPECT_TRUE(bits::same(v[v.size() - 2], want.lambda));
    EXPECT_TRUE(bits::same(v.back(), want.dlambda));
    std::string row;
    appendstructure(row, r, ',');
    EXPECT_TRUE(row.ends_with("," + shortest(want.lambda) + "," + shortest(want.dlambda)));
    // The centre alone (the HDF5 files' measures) carries the same ratio.
    EXPECT_TRUE(bits::same(measurecentre(s, so, crew).segregated.lambda, want.lambda));
  }

  // Where the set of the 15 heaviest is not fixed by mass.
  std::vector<std::size_t> heaviest(s.mass.size());
  for (std::size_t i = 0; i < heaviest.size(); ++i) heaviest[i] = i;
  std::sort(heaviest.begin(), heaviest.end(),
            [&](std::size_t a, std::size_t b) { return s.mass[a] > s.mass[b]; });
  std::vector<double> tie = s.mass, inside = s.mass;
  tie[heaviest[15]] = tie[heaviest[14]];       // the next star weighs as the set's lightest
  inside[heaviest[13]] = inside[heaviest[14]]; // a tie inside the set still picks it
  const struct {
    const char* what;
    std::vector<vec3> pos;
    std::vector<double> mass;
    bool number;
  } cases[] = {
      {"equal masses", s.pos, std::vector<double>(s.pos.size(), 1.0 / 1500), false},
      {"a tie across the set's edge", s.pos, tie, false},
      {"a tie within the set", s.pos, inside, true},
      {"no star outside the set", std::vector<vec3>(s.pos.begin(), s.pos.begin() + 15),
       std::vector<double>(s.mass.begin(), s.mass.begin() + 15), false},
      {"one star outside the set", std::vector<vec3>(s.pos.begin(), s.pos.begin() + 16),
       std::vector<double>(s.mass.begin(), s.mass.begin() + 16), true},
  };
  for (const auto& c : cases) {
    const structure::segregation g = structure::segregationbymass(c.pos, c.mass, so.segregation);
    EXPECT_EQ(std::isfinite(g.lambda), c.number) << c.what;
    EXPECT_EQ(std::isfinite(g.dlambda), c.number) << c.what;
  }
}

// A run of 1,000 stars given at rest in a uniform sphere, its masses at random or with the 20
// heaviest innermost: the first row's msr is within the random sets' spread of 1, or well above
// it, as the table and CSV give it.
TEST(StructureColumns, SegregationThroughTheTable) {
  const std::size_t n = 1000;
  givenstate g;
  g.pos = clusters::uniformsphere(n, 1.0, 61);
  g.vel.assign(n, vec3{0, 0, 0});
  const std::vector<double> random = unequalmasses(n, 67);
  std::vector<double> inner(n, 1.0);
  const structure::radialorder order = structure::byradius(g.pos, inner, {0, 0, 0});
  for (std::size_t p = 0; p < 20; ++p) inner[order.star[p]] = 10;
  const struct {
    const char* what;
    std::vector<double> mass;
    bool segregated;
  } cases[] = {{"masses at random", random, false}, {"heavy stars innermost", inner, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g.mass = c.mass;
    double total = 0;
    for (double m : g.mass) total += m;
    for (double& m : g.mass) m /= total;
    runparams q{1, 0.01, 0, 7};
    q.stars = static_cast<std::int32_t>(n);
    q.interval = 0.01;
    q.given = &g;
    structureopts so;
    so.on = true;
    so.segregation = {20, 100, 1};
    std::string text;
    tablerun(
        q, {}, ',', [&](std::string_view t, double) { text += t; }, so);
    const auto rows = fields(text, ',');
    ASSERT_GE(rows.size(), 2u);
    const auto& head = rows[0];
    const auto msr = std::find(head.begin(), head.end(), "msr") - head.begin();
    ASSERT_EQ(head.end() - head.begin() - msr, 2) << "msr and dmsr come last";
    const double lambda = std::stod(rows[1][static_cast<std::size_t>(msr)]);
    const double dlambda = std::stod(rows[1][static_cast<std::size_t>(msr) + 1]);
    EXPECT_GT(dlambda, 0);
    if (c.segregated) {
      EXPECT_GT(lambda, 3);
      EXPECT_GT(lambda - 1, 5 * dlambda);
    } else {
      EXPECT_LT(std::fabs(lambda - 1), 4 * dlambda);
    }
  }
}

} // namespace
} // namespace cloudcollapse
