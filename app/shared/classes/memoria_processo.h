#pragma once

#include <cstddef>

namespace memoria_processo {

// The allocator policy of a whole program run, for the first thing main() does, before any thread
// starts (the program and the benches call it; the library's own load-time policy applies anyway).
//
// A screen's first read of a large catalogue faults every page of its records in; on a virtual
// machine a fault costs about 20 us, so a first opening paid several times its warm cost. All
// threads share one arena, so memory a worker frees serves the next read on any thread (small
// blocks are merged as they are freed), and the heap keeps a reserve the kernel may back with
// 2 MB pages (one fault where there were 512).
// No effect but under glibc on Linux; the reserve is address space until touched.
void prepararAlocador();

// Makes the next `bytes` of that reserve (above the heap's blocks in use) memory now, for work off
// the user's path (a worker at start-up): the blocks a large read takes there afterwards cost no
// page faults. Nothing is written and no block is taken, so nothing can be stale; the pages count
// in the process's memory from now on. Returns the bytes made (0 without the reserve, or off
// glibc on Linux 5.14 and later); at most up to the reserve's end.
std::size_t povoarReserva(std::size_t bytes);

}  // namespace memoria_processo
