// The page's template, style and script, compiled into the program from tools/cloudview/
// page.html, viewer.css and viewer.js (see cmake/embed.cmake).
#pragma once

#include <string_view>

namespace cloudcollapse {

std::string_view pagetemplate();
std::string_view pagestyle();
std::string_view pagescript();

} // namespace cloudcollapse
