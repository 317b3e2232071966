// Replaces the global allocation functions of the test program. A file of its own, so that
// nothing here is inlined into code that allocates.
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

bool countAllocations = false;
size_t allocationCount = 0;

void* operator new(std::size_t n) {
  if (countAllocations) ++allocationCount;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
