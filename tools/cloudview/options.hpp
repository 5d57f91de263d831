// cloudview's command line: [-o OUTPUT] [FILE], or --help.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cloudcollapse {

struct viewoptions {
  bool help = false;
  std::string input = "evol.sal";
  std::string output = "evol.html";
};

// Fills `o` from the arguments after the program's name. On a fault returns false with a message.
bool parseview(std::span<const std::string_view> args, viewoptions& o, std::string& error);

extern const char* const viewusage; // the text of --help

} // namespace cloudcollapse
