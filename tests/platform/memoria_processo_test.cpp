#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "shared/classes/memoria_processo.h"

// A list read whole and freed leaves its memory with the process, so the next read of the same
// list reuses it instead of faulting fresh pages in.
TEST(MemoriaProcessoTest, MemoryFreedByOneReadStaysForTheNext)
{
    std::vector<std::unique_ptr<char[]>> registros;
    for (int i = 0; i < 40000; ++i) registros.emplace_back(new char[1000]);
    auto lista = std::make_unique<char[]>(8u << 20);
    lista[0] = 1;
    const size_t livreAntes = mallinfo2().fordblks;
    registros.clear();
    registros.shrink_to_fit();
    lista.reset();
    const size_t livre = mallinfo2().fordblks;
    EXPECT_GT(livre, livreAntes + (40u << 20)) << "freed bytes held: " << livre;
}

namespace {

long residenteEmBytes()
{
    long paginas = 0, residentes = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &paginas, &residentes) != 2) residentes = 0;
        std::fclose(f);
    }
    return residentes * sysconf(_SC_PAGESIZE);
}

// What the child process below found; 0 is all well.
enum Resultado : int { ok = 0, semReserva = 2, naoPovoou = 3, blocosFizeramPaginas = 4, vivoMudou = 5, blocoErrado = 6 };

// In a process of its own (the allocator policy is the whole process's): the reserve made
// beforehand holds the blocks taken afterwards with no new pages, and neither the block in use
// near the heap's top nor the new blocks' contents are touched by it.
int povoarEAlocar()
{
#if defined(MADV_POPULATE_WRITE)
    void* teste = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool kernelPovoa = teste != MAP_FAILED && madvise(teste, 4096, MADV_POPULATE_WRITE) == 0;
    if (teste != MAP_FAILED) munmap(teste, 4096);
    if (!kernelPovoa) return semReserva;
#else
    return semReserva;
#endif
    // A heap as small as at a program's start, where prepararAlocador runs: the earlier tests'
    // freed memory would serve its first block without growing the heap, and no reserve be made.
    malloc_trim(0);
    memoria_processo::prepararAlocador();
    constexpr std::size_t kVivo = 100000;
    auto* vivo = static_cast<unsigned char*>(std::malloc(kVivo));
    std::memset(vivo, 0x5A, kVivo);
    const long antes = residenteEmBytes();
    const std::size_t feitos = memoria_processo::povoarReserva(64u << 20);
    const long povoado = residenteEmBytes();
    if (feitos < (64u << 20) || povoado < antes + (60l << 20)) return naoPovoou;
    std::vector<unsigned char*> blocos;
    for (int i = 0; i < 50000; ++i) {
        blocos.push_back(static_cast<unsigned char*>(std::malloc(1000)));
        std::memset(blocos.back(), i & 0xFF, 1000);
    }
    // 50 MB written: without the reserve made they would be as many new megabytes.
    if (residenteEmBytes() > povoado + (8l << 20)) return blocosFizeramPaginas;
    for (std::size_t k = 0; k < kVivo; ++k)
        if (vivo[k] != 0x5A) return vivoMudou;
    for (int i = 0; i < 50000; ++i)
        if (blocos[std::size_t(i)][0] != (i & 0xFF) || blocos[std::size_t(i)][999] != (i & 0xFF)) return blocoErrado;
    return ok;
}

}  // namespace

TEST(MemoriaProcessoTest, ReserveMadeAheadHoldsTheNextBlocksUntouched)
{
    // This process never prepared the allocator: there is no reserve to make.
    EXPECT_EQ(memoria_processo::povoarReserva(64u << 20), 0u);

    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) _exit(povoarEAlocar());
    int status = 0;
    ASSERT_EQ(waitpid(filho, &status, 0), filho);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == semReserva) GTEST_SKIP() << "the kernel cannot make pages ahead (before 5.14)";
    EXPECT_EQ(WEXITSTATUS(status), ok) << "3 not made, 4 blocks took new pages, 5 the block in use changed, 6 a block changed";
}
