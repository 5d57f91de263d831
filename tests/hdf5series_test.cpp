// The HDF5 series with the structure diagnostics: each star's unbinding time runs over the
// snapshots, so a series that goes on from a checkpoint's times writes the files the continuous
// series writes, byte for byte, and one that starts afresh does not.
#include "frontend/hdf5series.hpp"

#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/cloudrun.hpp"
#include "snapio/checkpoint.hpp"
#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

// The classroom cloud of 100 stars through its collapse, the bounce ejecting stars: the
// snapshot states, each written by `each`.
template <class Each>
void snapshots(const runparams& q, Each&& each) {
  particles p(static_cast<std::size_t>(q.stars));
  cloudrun r(p, q, {});
  for (int k = 0;; ++k) {
    each(r.state(), k);
    if (r.finished()) return;
    r.next();
  }
}

// The UnboundSince dataset of a file.
std::vector<double> unboundsince(const std::string& path) {
  const hid_t f = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  const hid_t d = H5Dopen2(f, "PartType1/UnboundSince", H5P_DEFAULT);
  const hid_t space = H5Dget_space(d);
  std::vector<double> v(
      static_cast<std::size_t>(std::max<hssize_t>(0, H5Sget_simple_extent_npoints(space))));
  if (!v.empty()) H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
  H5Sclose(space);
  H5Dclose(d);
  H5Fclose(f);
  return v;
}

TEST(HDF5Series, UnbindingTimesGoOnFromACheckpoint) {
  const process::scratchdir dir;
  runparams q{1, 3, 0.1, 12345};
  structureopts so;
  so.on = true;
  std::string error;
  hdf5series whole(dir.file("whole"), q.stars, so, team(2));
  ASSERT_TRUE(whole.open(error)) << error;
  int files = 0;
  snapshots(q, [&](const particles& s, int) {
    ASSERT_TRUE(whole.write(s, q, error)) << error;
    ++files;
  });
  // The checkpoint after snapshot `cut`, once some star has been unbound for a while.
  const int cut = files - 4;
  const std::vector<double> last = unboundsince(hdf5name(dir.file("whole"), files - 1));
  const std::vector<double> before = unboundsince(hdf5name(dir.file("whole"), cut));
  int carried = 0;
  for (std::size_t i = 0; i < last.size(); ++i)
    carried += !std::isnan(before[i]) && last[i] == before[i];
  ASSERT_GT(carried, 0) << "no star unbound from before the checkpoint to the end";

  hdf5series first(dir.file("first"), q.stars, so);
  ASSERT_TRUE(first.open(error)) << error;
  checkpoint c;
  c.q = q;
  const std::string ckpt = dir.file("run.ckpt");
  hdf5series resumed(dir.file("resumed"), q.stars, so), fresh(dir.file("fresh"), q.stars, so);
  ASSERT_TRUE(resumed.open(error) && fresh.open(error)) << error;
  snapshots(q, [&](const particles& s, int k) {
    if (k <= cut) {
      ASSERT_TRUE(first.write(s, q, error)) << error;
      if (k < cut) return;
      c.unboundsince = first.unboundsince();
      ASSERT_TRUE(writecheckpoint(ckpt, s, c, error)) << error;
      particles back;
      checkpoint read;
      ASSERT_TRUE(readcheckpoint(ckpt, back, read, error)) << error;
      ASSERT_TRUE(resumed.resumeunbinding(read.unboundsince));
      return;
    }
    ASSERT_TRUE(resumed.write(s, q, error) && fresh.write(s, q, error)) << error;
  });
  for (int k = cut + 1; k < files; ++k) {
    const std::string want = scenes::readfile(hdf5name(dir.file("whole"), k));
    EXPECT_EQ(scenes::readfile(hdf5name(dir.file("resumed"), k - cut - 1)), want) << k;
    EXPECT_NE(scenes::readfile(hdf5name(dir.file("fresh"), k - cut - 1)), want) << k;
  }
  EXPECT_FALSE(resumed.resumeunbinding(std::vector<double>(7, 0.0))) << "times of 7 stars";
  hdf5series plain(dir.file("plain"), q.stars);
  EXPECT_TRUE(plain.unboundsince().empty());
  EXPECT_FALSE(plain.resumeunbinding(c.unboundsince)) << "a series without the structure";
}

} // namespace
} // namespace cloudcollapse
