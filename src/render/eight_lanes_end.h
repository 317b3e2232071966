// Ends what eight_lanes_begin.h started.
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#undef RASTER_EIGHT
