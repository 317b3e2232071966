// Counts the allocations of the test program while a test asks for it.
#pragma once

#include <cstddef>

extern bool countAllocations;
extern size_t allocationCount;
