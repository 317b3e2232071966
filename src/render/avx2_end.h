// Ends what avx2_begin.h started.
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
