// Reading the dialogue's values from standard input.
#pragma once

#include <cstdint>

namespace cloudcollapse {

// One real value from the next non-empty line; the rest of that line is discarded.
double readreal();

// One integer value, the same way.
std::int32_t readint();

} // namespace cloudcollapse
