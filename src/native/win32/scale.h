// Shrinking a rendered frame into a window's bitmap.
#pragma once

#include <cstdint>

// Writes a side x side image into `dst` (rows of dstWidth BGRA pixels) with its top-left
// at (left, top). Output pixel (i, j) averages, byte by byte with rounding, the 2 x 2
// source pixels starting at (i * src / side, j * src / side) of the src x src image
// `pixels`. Premultiplied colour stays premultiplied. Requires side < src <= 2 * side,
// since the average reads one row and column past the sampled one.
void shrink(const uint8_t* pixels, int32_t src, int32_t side, uint8_t* dst, int32_t dstWidth,
            int32_t left, int32_t top);
