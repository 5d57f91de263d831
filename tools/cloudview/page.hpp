// The viewer page: one self-contained HTML file (style, script and data inline, a content policy
// that forbids every fetch), so it opens offline from anywhere.
#pragma once

#include <string>

#include "cloudview/salfile.hpp"
#include "cloudview/viewdata.hpp"

namespace cloudcollapse {

// The page for the snapshot file `f` read from `name`.
std::string pagehtml(const salfile& f, const viewdata& v, const std::string& name);

// Text made safe inside HTML elements and attribute values.
std::string htmlescape(const std::string& s);

} // namespace cloudcollapse
