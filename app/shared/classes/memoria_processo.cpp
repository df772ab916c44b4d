// The process's allocator policy, set as the application library loads, so the program, its tests
// and its benches all run under it.
//
// Lists are read whole again on every search and freed when the next one arrives. With glibc's
// defaults the freed pages go back to the system at once (the trim threshold follows the largest
// block freed, 128 KB at start) and the next read faults every page in again; on a virtual machine
// those faults cost as much as the read itself. Keeping up to 256 MB of freed memory for reuse, and
// blocks up to 32 MB (glibc's ceiling) in the heap instead of their own mappings, lets a repeated
// read reuse the memory of the one before.
#include "shared/classes/memoria_processo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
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

namespace memoria_processo {

void prepararAlocador()
{
#if defined(__GLIBC__) && defined(__linux__)
    // Pool threads would each fault a fresh arena in for the same kind of read.
    mallopt(M_ARENA_MAX, 1);
    // Small blocks freed by a worker are merged as they are freed, not left in fast bins for
    // whichever thread asks next for a large block: in one shared arena that was the UI thread,
    // which then sorted a whole catalogue's leftovers (about 90 ms at 200,000 products).
    mallopt(M_MXFAST, 0);
    // A 200,000-product catalogue on the sale screen touches about 500 MB. The reserve stays under
    // the trim threshold, so freeing into it never gives it back; what a small shop never touches
    // never becomes memory.
    constexpr int kLimiteDoPrograma = 768 * 1024 * 1024;
    constexpr std::size_t kReserva = std::size_t(kLimiteDoPrograma) - (16u << 20);
    mallopt(M_TRIM_THRESHOLD, kLimiteDoPrograma);
    constexpr std::uintptr_t kPaginaGrande = 2u << 20;
    const auto antes = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, int(kReserva));
    // One block below the mmap threshold grows the heap by itself plus the pad.
    void* volatile bloco = std::malloc(4u << 20);
    std::free(bloco);
    mallopt(M_TOP_PAD, 128 * 1024);
    const auto depois = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t inicio = (antes + kPaginaGrande - 1) & ~(kPaginaGrande - 1);
    const std::uintptr_t fim = depois & ~(kPaginaGrande - 1);
    if (bloco != nullptr && fim > inicio)
        madvise(reinterpret_cast<void*>(inicio), fim - inicio, MADV_HUGEPAGE);
#endif
}

}  // namespace memoria_processo
