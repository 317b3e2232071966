// The rasteriser written plainly, one vertex and one pixel at a time, as the yardstick
// that paint is checked against byte for byte. Not used to draw pets.
#pragma once

#include <cstdint>

// Same contract as paint; keeps depth buffer and vertex table of its own.
void paintReference(const float* mesh, const float* draws, int32_t entries, uint8_t* pixels,
                    int32_t size, int32_t span, int32_t cx, int32_t cy);
