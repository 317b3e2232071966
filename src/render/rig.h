// The embedded rig of the 27 built-in models: shared triangle geometry and, per model,
// a list of nodes that form a transform hierarchy.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "render/matrix.h"

struct node {
  int64_t P = 0;   // parent within the same model, -1 for the root; parents come first
  int64_t K = 0;   // animation kind 0 to 9, -1 for a node that is never animated
  int64_t G = 0;   // offset in Mesh of the geometry block, -1 for a transform only
  int64_t C = 0;   // colour 0xRRGGBB
  bool D = false;  // translucent glass
  Matrix M;        // transform relative to the parent
};

// Mesh is a run of geometry blocks: vertex count nv, index count ni, nv vertices of
// position and unit normal (6 floats), then ni vertex numbers, three per triangle,
// counter-clockwise seen from the side the normals face.
struct Rig {
  std::vector<float> Mesh;
  std::vector<std::vector<node>> Models;  // species * 9 + outfit
};

inline constexpr size_t rigModels = 27;

// The process-wide rig, written by loadRig and read-only afterwards.
extern Rig rig;

// Decodes a gzip-compressed rig document. The error is the decompressor's text for a bad
// gzip header, and "rig" for anything else that is not one rig document of 27 models
// that the renderer can draw: whole geometry blocks of at most 40,000 vertices whose
// triangles index their own block, geometry offsets that name a block, colours of 24
// bits, and no more than 8 MiB of text.
std::expected<Rig, std::string> decodeRig(std::span<const uint8_t> gz);

// The compressed document compiled into the program.
std::span<const uint8_t> embeddedRig();

// Decodes the embedded rig into `rig`; returns an error text when it cannot be decoded.
std::optional<std::string> loadRig();
