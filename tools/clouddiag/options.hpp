// clouddiag's command line: the options are exactly the words "--help", "--csv" and "--state";
// every other word is one of the four values, read as the dialogue reads its answers (so "-1" is
// a value). A word beginning with "--" is never a number and is refused as an unknown option.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "run/driver.hpp"

namespace cloudcollapse {

struct diagoptions {
  bool help = false;
  bool csv = false;   // commas between the table's fields instead of tabs
  bool state = false; // the full-precision state instead of the table
  bool given = false; // the four values came as arguments (otherwise: standard input)
  runparams q;
};

// Fills `o` from the arguments after the program's name. On a fault returns false with a message.
bool parsediag(std::span<const std::string_view> args, diagoptions& o, std::string& error);

extern const char* const diagusage; // the text of --help

} // namespace cloudcollapse
