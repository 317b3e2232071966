// The ten joints every model carries, with the places the pose code relies on.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "render/matrix.h"

struct Joint {
  std::string_view name;  // as parts name their parent in pets.rig
  int64_t parent;         // kind of the parent joint, -1 for the body
  float x, y, z;          // translation from the parent
  double rest;            // rotation about z at rest, radians
};

// Position = kind. "L" is the viewer's left, the -x side.
inline constexpr std::array<Joint, 10> joints = {{
    {"body", -1, 0, 0, 0, 0},
    {"head", 0, 0, 0.39f, 0.05f, 0},
    {"eyeL", 1, -0.618f, -0.037f, 0.93f, 0},
    {"eyeR", 1, 0.618f, -0.037f, 0.93f, 0},
    {"earL", 1, -0.82f, 0.66f, -0.14f, 0.45},
    {"earR", 1, 0.82f, 0.66f, -0.14f, -0.45},
    {"armL", 0, -0.769f, -0.86f, 0.428f, -0.32},
    {"armR", 0, 0.769f, -0.86f, 0.428f, 1.97},  // the raised, waving arm
    {"footL", 0, -0.57f, -1.423f, 0.41f, 0},
    {"footR", 0, 0.57f, -1.423f, 0.41f, 0},
}};

// The joint's matrix as every model must hold it: its rest rotation and translation.
inline Matrix jointMatrix(size_t kind) {
  const Joint& j = joints[kind];
  Matrix m = rz(j.rest);
  m[3] = j.x;
  m[7] = j.y;
  m[11] = j.z;
  return m;
}
