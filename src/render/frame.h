// Drawing one picture of one pet into the process-wide frameBuffer.
#pragma once

#include <cstdint>

struct Pet;

// One 4 MiB image: a square of side `size` from the start, rows from the top, bytes
// blue, green, red, alpha, colour premultiplied by alpha.
extern uint8_t frameBuffer[1024 * 1024 * 4];

// Draws pet as a size x size image at time t; span is the reference length in pixels.
void frame(const Pet& pet, int64_t size, int64_t span, double t);
