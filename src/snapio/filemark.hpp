// How a file stood when a run wrote it: its length and the CRC-32 of its bytes (crc32.hpp), by
// which a run that goes on from a checkpoint knows the file still holds what was written.
#pragma once

#include <cstdint>

namespace cloudcollapse {

struct filemark {
  std::uint64_t bytes = 0;
  std::uint32_t crc = 0;
  bool operator==(const filemark&) const = default;
};

} // namespace cloudcollapse
