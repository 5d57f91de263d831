// read_sal and write_sal: the snapshot file to arrays and back. Reading takes the viewer's strict
// reader for the file's structure and its faults, then the values of the records it accepted.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "cloudview/salfile.hpp"
#include "output/snapshot.hpp"
#include "salrecord.hpp"
#include "snaparrays.hpp"

namespace cloudcollapse::py {

namespace pb = pybind11;

namespace {

[[noreturn]] void oserror(const std::string& path) {
  PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  throw pb::error_already_set();
}

// time (S), mass (N), pos and vel (S, N, 3), step (S, N), and `notice`: why the end of the file
// was left out (a run that was cut short), or None.
pb::dict readsalfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) oserror(path);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) oserror(path);
  salfile f;
  std::string error;
  if (!readsal(text, path, f, error)) throw pb::value_error(error);

  std::vector<std::size_t> starts{0}; // where each line begins
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    starts.push_back(at + 1);
  const std::size_t n = f.stars, s = f.snaps.size();
  std::vector<double> time, mass, pos, vel, step;
  for (const salsnap& snap : f.snaps) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = starts[snap.line - 1 + i];
      const salvalues v = readrecord(std::string_view(text).substr(at, linebytes - 1));
      if (i == 0) time.push_back(v[0]);
      if (time.size() == 1) mass.push_back(v[1]);
      pos.insert(pos.end(), {v[2], v[3], v[4]});
      vel.insert(vel.end(), {v[5], v[6], v[7]});
      step.push_back(v[8]);
    }
  }
  const auto ss = static_cast<pb::ssize_t>(s), nn = static_cast<pb::ssize_t>(n);
  pb::dict d;
  d["time"] = ownedarray(std::move(time), {ss});
  d["pos"] = ownedarray(std::move(pos), {ss, nn, 3});
  d["vel"] = ownedarray(std::move(vel), {ss, nn, 3});
  d["step"] = ownedarray(std::move(step), {ss, nn});
  d["mass"] = ownedarray(std::move(mass), {nn});
  d["notice"] = f.notice.empty() ? pb::object(pb::none()) : pb::object(pb::str(f.notice));
  return d;
}

using reals = pb::array_t<double, pb::array::c_style | pb::array::forcecast>;

void writesalfile(const reals& time, const reals& mass, const reals& pos, const reals& vel,
                  const reals& step, const std::string& path) {
  if (pos.ndim() != 3 || pos.shape(2) != 3 || time.ndim() != 1 || pos.shape(0) != time.shape(0))
    throw pb::value_error("pos must have the shape (snapshots, stars, 3)");
  const auto s = static_cast<std::size_t>(pos.shape(0));
  const auto n = static_cast<std::size_t>(pos.shape(1));
  if (static_cast<std::size_t>(vel.size()) != s * n * 3 ||
      static_cast<std::size_t>(step.size()) != s * n || static_cast<std::size_t>(mass.size()) != n)
    throw pb::value_error("vel, step and mass must match pos");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) oserror(path);
  std::vector<char> line(linebytes);
  bool ok = true;
  for (std::size_t k = 0; k < s && ok; ++k) {
    for (std::size_t i = 0; i < n && ok; ++i) {
      const std::size_t v = (k * n + i) * 3;
      const salvalues values{time.at(k),        mass.at(i),        pos.data()[v],
                             pos.data()[v + 1], pos.data()[v + 2], vel.data()[v],
                             vel.data()[v + 1], vel.data()[v + 2], step.data()[k * n + i]};
      writerecord(values, line.data());
      ok = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    }
  }
  const int err = errno;
  ok = std::fflush(file) == 0 && ok;
  if (std::fclose(file) != 0 || !ok) {
    errno = ok ? errno : err;
    oserror(path);
  }
}

} // namespace

void bindsal(pb::module_& m) {
  m.def("read_sal", &readsalfile, pb::arg("path"), "A snapshot file as arrays.");
  m.def("write_sal", &writesalfile, pb::arg("time"), pb::arg("mass"), pb::arg("pos"),
        pb::arg("vel"), pb::arg("step"), pb::arg("path"), "Arrays as a snapshot file.");
}

} // namespace cloudcollapse::py
