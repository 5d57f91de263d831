# Turns a text file of the repository (the viewer page's template, style and script) into a C++
# source that defines `std::string_view cloudcollapse::NAME()`, the file's bytes. The sources stay
# readable files; the program carries them without reading anything at run time.
#
#   cmake -DIN=viewer.js -DOUT=viewer.js.cpp -DNAME=viewerscript -P embed.cmake
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" body "${body}")
file(WRITE "${OUT}.new"
  "// Made by cmake/embed.cmake from ${IN}; do not edit.\n"
  "#include <string_view>\n"
  "namespace cloudcollapse {\n"
  "namespace {\n"
  "const unsigned char bytes[${bytes} + 1] = {\n${body}0};\n"
  "} // namespace\n"
  "std::string_view ${NAME}() {\n"
  "  return {reinterpret_cast<const char*>(bytes), ${bytes}};\n"
  "}\n"
  "} // namespace cloudcollapse\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
