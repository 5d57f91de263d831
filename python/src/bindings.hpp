// The bindings of the module, one function per file that defines them.
#pragma once

#include <pybind11/pybind11.h>

namespace cloudcollapse::py {

void bindruns(pybind11::module_& m);        // run, Stream (runs.cpp)
void binddiagnostics(pybind11::module_& m); // diagnostics, ensemble (diagnostics.cpp)
void bindsal(pybind11::module_& m);         // read_sal, write_sal (salfiles.cpp)
void bindhdf5(pybind11::module_& m);        // write_hdf5 (hdf5files.cpp)

} // namespace cloudcollapse::py
