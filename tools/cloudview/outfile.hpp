// Writing a whole file so that it is never seen half written: the text goes to a new file beside
// the target, which then replaces it in one rename. On any fault the target is left as it was.
#pragma once

#include <string>
#include <string_view>

namespace cloudcollapse {

// Writes `text` as the file `path`. On a fault returns false with a message naming the file.
bool writewhole(const std::string& path, std::string_view text, std::string& error);

// Whether the two names lead to the same existing file.
bool samefile(const std::string& a, const std::string& b);

} // namespace cloudcollapse
