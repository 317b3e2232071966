/*
 * Builds a repeatable test model from one sphere mesh and a list of scaled, moved copies of it.
 * The mesh is a flat float array: vertex count, index count, six floats per vertex, then the
 * indices. Each draw entry is 15 floats that refer to the mesh by offset 0.
 */
#include "synthetic_model.h"

#include <cmath>
#include <numbers>
#include <random>

namespace {

// The rig's workhorse shape: 13 rings of 19 vertices, normals equal to positions.
void sphere(std::vector<float>& mesh) {
  const int rings = 13, segments = 19;
  mesh.push_back(rings * segments);
  mesh.push_back(0);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // Dividing by segments - 1 makes the last vertex of a ring repeat the first one's place, so
      // the index loop needs no wrap-around.
      double polar = std::numbers::pi * r / (rings - 1), around = 2 * std::numbers::pi * s / (segments - 1);
      auto x = static_cast<float>(std::sin(polar) * std::cos(around));
      auto y = static_cast<float>(std::cos(polar));
      auto z = static_cast<float>(std::sin(polar) * std::sin(around));
      mesh.insert(mesh.end(), {x, y, z, x, y, z});
    }
  int count = 0;
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s + 1 < segments; ++s) {
      // With r = 0 and s = 0 the two triangles are 0, 1, 19 and 1, 20, 19.
      int a = r * segments + s, b = a + 1, c = a + segments, d = c + 1;
      for (int i : {a, b, c, b, d, c}) mesh.push_back(static_cast<float>(i)), ++count;
    }
  // Fills the placeholder pushed above: 12 * 18 * 6 = 1296.
  mesh[1] = static_cast<float>(count);
}

void part(SyntheticModel& m, float sx, float sy, float sz, float x, float y, float z, int colour,
          bool glass = false) {
  m.draws.insert(m.draws.end(), {0, static_cast<float>(colour), glass ? 1.0f : 0.0f, sx, 0, 0, x, 0,
                                 sy, 0, y, 0, 0, sz, z});
}

}  // namespace

SyntheticModel syntheticModel() {
  SyntheticModel m;
  sphere(m.mesh);
  part(m, 1.0f, 1.1f, 0.9f, 0, -0.9f, 0, 0xF69B45);    // body
  part(m, 1.35f, 1.12f, 1.05f, 0, 0.43f, 0.05f, 0xF69B45);  // head
  std::mt19937 random(5);
  std::uniform_real_distribution<float> spread(-0.9f, 0.9f), size(0.06f, 0.35f);
  for (int k = 0; k < 62; ++k) {
    float s = size(random);
    part(m, s, s, s * 0.8f, spread(random), spread(random) - 0.3f, 0.7f + 0.3f * spread(random),
         static_cast<int>(random() & 0xFFFFFF));
  }
  part(m, 1.527f, 1.333f, 1.451f, 0, 0.447f, 0.05f, 0xA6EAFF, true);  // helmet
  return m;
}
