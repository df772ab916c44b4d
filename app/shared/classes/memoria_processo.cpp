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

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__GLIBC__) && defined(__linux__)
// The end of the heap reserve prepararAlocador made; 0 without one.
std::atomic<std::uintptr_t> fimDaReserva{0};
#endif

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
    if (bloco != nullptr && fim > inicio) {
        madvise(reinterpret_cast<void*>(inicio), fim - inicio, MADV_HUGEPAGE);
        fimDaReserva.store(fim);
    }
#endif
}

std::size_t povoarReserva(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const std::uintptr_t fim = fimDaReserva.load(std::memory_order_relaxed);
    if (fim == 0 || bytes == 0) return 0;
    // The free top of the heap, where the next blocks are carved, from the page it starts in (on
    // the heap's first page, while the heap is small: a 2 MB boundary below could be unmapped).
    const auto pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto topo = reinterpret_cast<std::uintptr_t>(sbrk(0)) - mallinfo2().keepcost;
    std::uintptr_t de = topo & ~(pagina - 1);
    if (de >= fim) return 0;
    const std::uintptr_t ate = std::min(fim, de + ((bytes + pagina - 1) & ~(pagina - 1)));
    std::size_t feitos = 0;
    // The kernel makes the pages without writing to them (nothing of malloc's is touched), in
    // steps, so that page faults of other threads are not held behind one long call.
    constexpr std::uintptr_t kPasso = 16u << 20;
    for (; de < ate; de += kPasso) {
        const std::uintptr_t n = std::min(kPasso, ate - de);
        if (madvise(reinterpret_cast<void*>(de), n, MADV_POPULATE_WRITE) != 0) break;  // a kernel before 5.14
        feitos += n;
    }
    return feitos;
#else
    (void)bytes;
    return 0;
#endif
}

}  // namespace memoria_processo
