// The outputs of a resumed run that its checkpoint fixes beyond the table's kind: the HDF5
// series, which goes on under the checkpoint's prefix unless another is given, and the table's
// structure columns, which a resumed table must keep as its header named them.
#pragma once

#include <string>

#include "clouddiag/options.hpp"
#include "snapio/checkpoint.hpp"

namespace cloudcollapse {

// Takes into `o` the HDF5 prefix (when none is given) and the structure columns of the
// checkpoint `c`, read from the file `from`. False with a message when an option given
// contradicts them (--structure, --lagrange, --density-neighbours) or this build cannot make
// them.
bool resumeoutputs(diagoptions& o, const checkpoint& c, const std::string& from,
                   std::string& error);

// The structure columns of `o`, as a checkpoint keeps them.
columnsmark columnsof(const diagoptions& o);

} // namespace cloudcollapse
