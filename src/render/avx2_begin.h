// Everything defined between this header and avx2_end.h is compiled for processors
// with AVX2; callers reach it only when the processor has it. GCC takes the
// instruction set as a pragma, clang as an attribute of every function.
// No include guard: each file that includes it includes avx2_end.h after it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
