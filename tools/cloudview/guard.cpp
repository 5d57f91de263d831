#include "cloudview/guard.hpp"

#include <exception>
#include <new>

namespace cloudcollapse {

int guarded(const std::function<int()>& body, std::FILE* err) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fputs("cloudview: out of memory; nothing written\n", err);
  } catch (const std::exception& e) {
    std::fprintf(err, "cloudview: %s; nothing written\n", e.what());
  } catch (...) {
    std::fputs("cloudview: an unknown failure; nothing written\n", err);
  }
  return 1;
}

} // namespace cloudcollapse
