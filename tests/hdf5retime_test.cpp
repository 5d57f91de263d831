// A snapshot file given another final time is, byte for byte, the file the run writes with that
// final time, with or without its /Structure group; what is no snapshot file of ours gives none.
#include "snapio/hdf5retime.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snapio/crc32.hpp"
#include "snapio/hdf5snap.hpp"
#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

std::vector<unsigned char> bytesof(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(Hdf5Retime, GivesTheFileWrittenWithThatFinalTime) {
  const std::vector<vec3> pos{{1, 2, 3}, {-0.5, 0.25, 0.125}, {0, 0, 1e-300}};
  const std::vector<vec3> vel{{0.1, 0.2, 0.3}, {0, -1, 2}, {3, 4, 5}};
  const std::vector<double> mass{0.25, 0.5, 0.25}, step{0.125, 0.0625, 0.125};
  const std::vector<hdf5measure> measures{{"DensityCentre", {0.5, 0.25, 0}}, {"CoreRadius", {2}}};
  runparams q{1.0, 2.0, 0.1, 12345};
  q.stars = 3;
  const process::scratchdir dir;
  for (const bool structure : {false, true}) {
    SCOPED_TRACE(structure);
    const hdf5snapshot s{
        0.75, pos,
        vel,  mass,
        step, structure ? std::span<const hdf5measure>(measures) : std::span<const hdf5measure>()};
    // An earlier final time to a later one and back, and one of another width in decimal.
    for (const double from : {2.0, 6.0}) {
      for (const double to : {6.0, 2.0, 1e9 + 0.1}) {
        std::string error;
        int err = 0;
        runparams a = q, b = q;
        a.tfinal = from;
        b.tfinal = to;
        filemark mark;
        ASSERT_TRUE(writehdf5(dir.file("a.hdf5"), s, a, error, err, &mark)) << error;
        ASSERT_TRUE(writehdf5(dir.file("b.hdf5"), s, b, error, err)) << error;
        const std::string made = scenes::readfile(dir.file("a.hdf5"));
        EXPECT_EQ(mark, (filemark{made.size(), crc32(0, made.data(), made.size())}));
        const std::vector<unsigned char> got = retimedhdf5(bytesof(made), to);
        EXPECT_TRUE(got == bytesof(scenes::readfile(dir.file("b.hdf5")))) << from << " to " << to;
      }
    }
  }
  EXPECT_TRUE(retimedhdf5(bytesof("not a snapshot file"), 6).empty());
  EXPECT_TRUE(retimedhdf5({}, 6).empty());
}

} // namespace
} // namespace cloudcollapse
