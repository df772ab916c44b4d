#include <malloc.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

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
