// Everything defined between this header and eight_lanes_end.h is compiled for the
// eight-lane stages: with AVX2, or, where RASTER_AVX512 is defined, with AVX2 in
// AVX-512's encodings (the same 256-bit arithmetic with 32 registers, mask registers and
// three-operand logic). Callers reach each only when the processor has it. GCC takes
// the instruction set as a pragma, clang as an attribute of every function.
// RASTER_EIGHT names the namespace the file's entry points go in.
// No include guard: each file that includes it includes eight_lanes_end.h after it.
#if defined(RASTER_AVX512)
#define RASTER_EIGHT avx512
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=256")
#endif
#else
#define RASTER_EIGHT avx2
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#endif
