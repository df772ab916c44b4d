// The process's allocator policy, set as the application library loads, so the program, its tests
// and its benches all run under it.
//
// Lists are read whole again on every search and freed when the next one arrives. With glibc's
// defaults the freed pages go back to the system at once (the trim threshold follows the largest
// block freed, 128 KB at start) and the next read faults every page in again; on a virtual machine
// those faults cost as much as the read itself. Keeping up to 256 MB of freed memory for reuse, and
// blocks up to 32 MB (glibc's ceiling) in the heap instead of their own mappings, lets a repeated
// read reuse the memory of the one before.
#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kReservaLiberada = 256 * 1024 * 1024;
constexpr int kBlocoProprio = 32 * 1024 * 1024;

bool configurarMemoria()
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, kReservaLiberada);
    mallopt(M_MMAP_THRESHOLD, kBlocoProprio);
#endif
    return true;
}

[[maybe_unused]] const bool memoriaConfigurada = configurarMemoria();

}  // namespace
