// Drawing one picture of one pet into the process-wide frameBuffer.
#pragma once

#include <cstdint>

#include "native/tovi.h"
#include "render/matrix.h"

struct Pet;

// One 4 MiB image: a square of side `size` from the start, rows from the top, bytes
// blue, green, red, alpha, colour premultiplied by alpha. Only frame writes it: each
// frame clears just the part that the one before may have drawn.
extern uint8_t frameBuffer[1024 * 1024 * 4];

// Scratch tables of the model being drawn, reused by every frame: the world transform of
// each node, and the draw entries handed to paint, 15 floats each: geometry offset,
// colour 0xRRGGBB, 1 for glass, then the world matrix.
inline constexpr int64_t maxPosedNodes = 256;
inline constexpr int64_t maxDrawEntries = 256;
inline constexpr int64_t drawEntryFloats = 15;
extern Matrix worldMatrices[maxPosedNodes];
extern float drawList[maxDrawEntries * drawEntryFloats];

// Draws pet as a size x size image at time t; span is the reference length in pixels.
// A size outside 1 to 1024 draws nothing.
void frame(const Pet& pet, int64_t size, int64_t span, double t);

// Where frame hands its finished work: the rasteriser and the sprite blit. Tests put
// recorders here to see exactly what a frame asks for.
using PaintFn = decltype(&::paint);
using BlitFn = decltype(&::blit);
struct FrameTargets {
  PaintFn paint = ::paint;
  BlitFn blit = ::blit;
};
extern FrameTargets frameTargets;
