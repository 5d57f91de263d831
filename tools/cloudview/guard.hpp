// The viewer's last word on an exception: memory running out, or any other failure the code
// below did not expect, ends the program with a message and status 1, never with the runtime's
// abort. The page is then not written (a half-made one is removed on the way out).
#pragma once

#include <cstdio>
#include <functional>

namespace cloudcollapse {

// Runs `body` and returns its status; on an exception writes "cloudview: out of memory;
// nothing written" (or the exception's text in place of "out of memory") to `err` and returns 1.
int guarded(const std::function<int()>& body, std::FILE* err = stderr);

} // namespace cloudcollapse
