#include "snapio/hdf5retime.hpp"

#include <hdf5.h>

#include <new>

#include "snapio/hdf5handle.hpp"

namespace cloudcollapse {

namespace {

std::vector<unsigned char> retime(std::span<const unsigned char> image, double tfinal) {
  using h5::handle;
  const handle fapl(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
  // The file is opened from the bytes in memory (the library copies them) and never touches the
  // disk.
  if (!fapl.ok() || H5Pset_fapl_core(fapl, 64 << 10, false) < 0 ||
      H5Pset_file_image(fapl, const_cast<unsigned char*>(image.data()), image.size()) < 0) {
    return {};
  }
  std::vector<unsigned char> bytes;
  {
    const handle file(H5Fopen("snapshot", H5F_ACC_RDWR, fapl), H5Fclose);
    if (!file.ok()) return {};
    {
      // (The attribute is opened through its group: one opened by its path alone is not found
      // again when it is written.)
      const handle g(H5Gopen2(file, "Parameters", H5P_DEFAULT), H5Gclose);
      if (!g.ok()) return {};
      const handle a(H5Aopen(g, "tfinal", H5P_DEFAULT), H5Aclose);
      if (!a.ok()) return {};
      const handle type(H5Aget_type(a), H5Tclose);
      const handle space(H5Aget_space(a), H5Sclose);
      if (!type.ok() || !space.ok() || H5Tget_class(type) != H5T_FLOAT || H5Tget_size(type) != 8 ||
          H5Sget_simple_extent_type(space) != H5S_SCALAR ||
          H5Awrite(a, H5T_NATIVE_DOUBLE, &tfinal) < 0) {
        return {};
      }
    }
    if (H5Fflush(file, H5F_SCOPE_GLOBAL) < 0) return {};
    const ssize_t size = H5Fget_file_image(file, nullptr, 0);
    if (size <= 0) return {};
    bytes.resize(static_cast<std::size_t>(size));
    if (H5Fget_file_image(file, bytes.data(), bytes.size()) != size) return {};
  }
  // A value rewritten where it lies leaves the length as it was; a file that grew was laid out
  // anew, and would not be the file a run writes.
  if (bytes.size() != image.size()) return {};
  return bytes;
}

} // namespace

std::vector<unsigned char> retimedhdf5(std::span<const unsigned char> image, double tfinal) {
  const h5::quiet q;
  try {
    return retime(image, tfinal);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

} // namespace cloudcollapse
