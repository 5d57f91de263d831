#include "snapio/hdf5snap.hpp"

#include <hdf5.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <new>
#include <vector>

#include "snapio/crc32.hpp"
#include "snapio/wholefile.hpp"

namespace cloudcollapse {

namespace {

// An HDF5 identifier closed by its own close function when it goes out of scope.
class handle {
public:
  handle(hid_t id, herr_t (*closer)(hid_t)) : id_(id), close_(closer) {}
  handle(const handle&) = delete;
  handle& operator=(const handle&) = delete;
  ~handle() {
    if (id_ >= 0) close_(id_);
  }
  // Closes now, as the file must be before it is renamed; false when that fails.
  bool close() {
    const herr_t r = id_ >= 0 ? close_(id_) : -1;
    id_ = -1;
    return r >= 0;
  }
  bool ok() const { return id_ >= 0; }
  operator hid_t() const { return id_; }

private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

// Objects are made without their creation and modification times (HDF5 records them by
// default), so that the same run makes the same files, byte for byte.
handle untimed(hid_t cls) {
  const hid_t p = H5Pcreate(cls);
  if (p >= 0 && H5Pset_obj_track_times(p, false) < 0) {
    H5Pclose(p);
    return {-1, H5Pclose};
  }
  return {p, H5Pclose};
}

handle group(hid_t parent, const char* name) {
  const handle gcpl = untimed(H5P_GROUP_CREATE);
  if (!gcpl.ok()) return {-1, H5Gclose};
  return {H5Gcreate2(parent, name, H5P_DEFAULT, gcpl, H5P_DEFAULT), H5Gclose};
}

// An attribute of `count` values (a scalar when count is 0) of the file type `filetype`, from
// memory of type `memtype`.
bool attribute(hid_t at, const char* name, hid_t filetype, hid_t memtype, const void* data,
               hsize_t count = 0) {
  const handle space(count == 0 ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &count, nullptr),
                     H5Sclose);
  if (!space.ok()) return false;
  const handle a(H5Acreate2(at, name, filetype, space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
  return a.ok() && H5Awrite(a, memtype, data) >= 0;
}
bool attribute(hid_t at, const char* name, double x) {
  return attribute(at, name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, &x);
}
bool attribute(hid_t at, const char* name, std::int32_t x) {
  return attribute(at, name, H5T_STD_I32LE, H5T_NATIVE_INT32, &x);
}

// A dataset of rows x columns values (a vector when columns is 0).
bool dataset(hid_t at, const char* name, hid_t filetype, hid_t memtype, const void* data,
             hsize_t rows, hsize_t columns = 0) {
  const hsize_t dims[2] = {rows, columns};
  const handle space(H5Screate_simple(columns == 0 ? 1 : 2, dims, nullptr), H5Sclose);
  if (!space.ok()) return false;
  const handle dcpl = untimed(H5P_DATASET_CREATE);
  if (!dcpl.ok()) return false;
  const handle d(H5Dcreate2(at, name, filetype, space, H5P_DEFAULT, dcpl, H5P_DEFAULT), H5Dclose);
  return d.ok() && H5Dwrite(d, memtype, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) >= 0;
}

bool header(hid_t file, const hdf5snapshot& s) {
  const handle h = group(file, "Header");
  if (!h.ok()) return false;
  const auto n = static_cast<std::uint32_t>(s.pos.size());
  const std::array<std::uint32_t, 6> counts{0, n, 0, 0, 0, 0};
  const std::array<std::uint32_t, 6> highword{};
  const std::array<double, 6> masstable{};
  return attribute(h, "Time", s.time) && attribute(h, "Redshift", 0.0) &&
         attribute(h, "BoxSize", 0.0) && attribute(h, "NumFilesPerSnapshot", std::int32_t{1}) &&
         attribute(h, "NumPart_ThisFile", H5T_STD_U32LE, H5T_NATIVE_UINT32, counts.data(), 6) &&
         attribute(h, "NumPart_Total", H5T_STD_U32LE, H5T_NATIVE_UINT32, counts.data(), 6) &&
         attribute(h, "NumPart_Total_HighWord", H5T_STD_U32LE, H5T_NATIVE_UINT32, highword.data(),
                   6) &&
         attribute(h, "MassTable", H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, masstable.data(), 6);
}

bool stars(hid_t file, const hdf5snapshot& s) {
  const handle g = group(file, "PartType1");
  if (!g.ok()) return false;
  const hsize_t n = s.pos.size();
  std::vector<std::uint64_t> ids(s.pos.size());
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = i + 1;
  const auto f64 = H5T_IEEE_F64LE;
  const auto d = H5T_NATIVE_DOUBLE;
  return dataset(g, "Coordinates", f64, d, s.pos.data(), n, 3) &&
         dataset(g, "Velocities", f64, d, s.vel.data(), n, 3) &&
         dataset(g, "ParticleIDs", H5T_STD_U64LE, H5T_NATIVE_UINT64, ids.data(), n) &&
         dataset(g, "Masses", f64, d, s.mass.data(), n) &&
         dataset(g, "TimeStep", f64, d, s.step.data(), n) &&
         (s.bound.empty() ||
          dataset(g, "Bound", H5T_STD_U8LE, H5T_NATIVE_UINT8, s.bound.data(), n)) &&
         (s.unboundsince.empty() || dataset(g, "UnboundSince", f64, d, s.unboundsince.data(), n));
}

// The step rules, when they are not the program's (whose files carry no such attributes): the
// rule's name, a string attribute, and the start-up coefficient.
bool steps(hid_t g, const runparams& q) {
  if (q.steps == steprule::program) return true;
  const char name[] = "aarseth";
  const handle type(H5Tcopy(H5T_C_S1), H5Tclose);
  if (!type.ok() || H5Tset_size(type, sizeof name - 1) < 0) return false;
  return attribute(g, "steps", type, type, name) && attribute(g, "etas", q.etas);
}

bool parameters(hid_t file, const runparams& q) {
  const handle g = group(file, "Parameters");
  return g.ok() && attribute(g, "radius", q.radius) && attribute(g, "tfinal", q.tfinal) &&
         attribute(g, "vmax", q.vmax) && attribute(g, "seed", q.seed) &&
         attribute(g, "stars", q.stars) && attribute(g, "eps2", q.eps2) &&
         attribute(g, "eta", q.eta) && attribute(g, "interval", q.interval) &&
         attribute(g, "smax", q.smax) && (!q.virial || attribute(g, "virial", *q.virial)) &&
         steps(g, q);
}

bool structure(hid_t file, const hdf5snapshot& s) {
  if (s.structure.empty()) return true;
  const handle g = group(file, "Structure");
  if (!g.ok()) return false;
  for (const hdf5measure& m : s.structure) {
    const auto count = static_cast<hsize_t>(m.values.size());
    if (!attribute(g, m.name.c_str(), H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, m.values.data(),
                   count == 1 ? 0 : count))
      return false;
  }
  return true;
}

// The bytes of the snapshot's file, made in memory: the library never touches the disk, so a
// full disk or a file-size limit is met by a write of this program's own, with the system's
// reason, and never inside the library (after a close that failed to write, the library keeps
// the file open and closes it again when the process ends, and that second close crashes).
// Empty when the library fails (out of memory, say).
std::vector<unsigned char> image(const hdf5snapshot& s, const runparams& q) {
  // Room for the datasets at once, so that the memory file grows in one step.
  const std::size_t room = s.pos.size() * (2 * sizeof(vec3) + 3 * sizeof(double)) + (64 << 10);
  const handle fapl(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
  if (!fapl.ok() || H5Pset_fapl_core(fapl, room, false) < 0) return {};
  handle file(H5Fcreate("snapshot", H5F_ACC_TRUNC, H5P_DEFAULT, fapl), H5Fclose);
  if (!file.ok() || !header(file, s) || !stars(file, s) || !parameters(file, q) ||
      !structure(file, s))
    return {};
  // Everything the library holds back goes into the memory file before its bytes are taken.
  if (H5Fflush(file, H5F_SCOPE_GLOBAL) < 0) return {};
  const ssize_t size = H5Fget_file_image(file, nullptr, 0);
  if (size <= 0) return {};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  if (H5Fget_file_image(file, bytes.data(), bytes.size()) != size || !file.close()) return {};
  return bytes;
}

} // namespace

bool hdf5available() {
  return true;
}

bool writehdf5(const std::string& path, const hdf5snapshot& s, const runparams& q,
               std::string& error, int& err, filemark* mark) {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); // faults are reported here, not on stderr
  std::vector<unsigned char> bytes;
  try {
    bytes = image(s, q);
  } catch (const std::bad_alloc&) {
  }
  if (bytes.empty()) {
    err = ENOMEM;
    error = "cannot make " + path + ": out of memory";
    return false;
  }
  if (mark) *mark = {bytes.size(), crc32(0, bytes.data(), bytes.size())};
  return writewhole(path, bytes.data(), bytes.size(), error, err);
}

} // namespace cloudcollapse
