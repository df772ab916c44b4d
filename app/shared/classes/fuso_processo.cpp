// Set as the application library loads, before any thread or time conversion, so the program,
// its tests and its benches all run under it.
#include "shared/classes/fuso_processo.h"

#include <cstdlib>
#include <ctime>

namespace fuso_processo {

bool fixarFusoDoSistema()
{
#if defined(__GLIBC__)
    if (std::getenv("TZ") != nullptr) return false;
    // The process then keeps the zone it started in, as Qt's own local time does.
    if (setenv("TZ", ":/etc/localtime", 0) != 0) return false;
    tzset();
    return true;
#else
    return false;
#endif
}

}  // namespace fuso_processo

namespace {
[[maybe_unused]] const bool fusoFixado = fuso_processo::fixarFusoDoSistema();
}  // namespace
