// What the rest of the program relies on in a rig. The generator refuses to write a rig
// that breaks any of these, and the tests hold the embedded rig to them.
#pragma once

#include <string>
#include <vector>

#include "build.h"
#include "render/rig.h"

inline constexpr size_t maxNodes = 256;         // world-matrix table of the pose
inline constexpr size_t maxDrawn = 256;         // entries of drawList
inline constexpr size_t maxBlockVertices = 40000;  // vertex table of the rasteriser

// Every broken rule, one line each; empty when the rig is sound. Names, when given, make
// the messages point at parts by name.
std::vector<std::string> checkRig(const Rig& rig, const NodeNames* names = nullptr);
