/*
 * Builds geometry and draw lists as two flat float arrays. The shape makers compute corners and
 * indices and hand them to Scene::block, which appends them to mesh and returns an offset; the
 * caller then passes that offset to Scene::draw with a colour, a glass flag and a matrix. One
 * block can therefore be drawn many times. The random makers advance the caller's generator, so a
 * seed repeats a scene only if the calls come in the same order.
 */
#include "scene.h"

#include <cmath>
#include <numbers>

// The offset is taken before anything is appended. Indices count from the block's own first
// corner: a lone triangle fills 2 + 18 + 3 = 23 floats, and the next block starts at 23 with
// indices from 0 again.
int32_t Scene::block(const std::vector<Corner>& corners, const std::vector<int32_t>& indices) {
  auto offset = static_cast<int32_t>(mesh.size());
  mesh.push_back(static_cast<float>(corners.size()));
  mesh.push_back(static_cast<float>(indices.size()));
  for (const Corner& c : corners) mesh.insert(mesh.end(), {c.x, c.y, c.z, c.nx, c.ny, c.nz});
  for (int32_t i : indices) mesh.push_back(static_cast<float>(i));
  return offset;
}

// Writes 3 + 12 = 15 floats, the stride that entries() divides by. A 24-bit colour survives the
// conversion to float exactly.
void Scene::draw(int32_t offset, int32_t colour, bool glass, const Matrix12& m) {
  draws.push_back(static_cast<float>(offset));
  draws.push_back(static_cast<float>(colour));
  draws.push_back(glass ? 1.0f : 0.0f);
  draws.insert(draws.end(), m.begin(), m.end());
}

Matrix12 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; }

Matrix12 translation(float x, float y, float z) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z}; }

int32_t sphere(Scene& scene, int32_t rings, int32_t segments) {
  std::vector<Corner> corners;
  for (int32_t r = 0; r < rings; ++r) {
    // Dividing by rings - 1 puts the first and last ring on the poles, so both counts must be at
    // least 2.
    double polar = std::numbers::pi * r / (rings - 1);
    for (int32_t s = 0; s < segments; ++s) {
      double around = 2 * std::numbers::pi * s / (segments - 1);
      auto x = static_cast<float>(std::sin(polar) * std::cos(around));
      auto y = static_cast<float>(std::cos(polar));
      auto z = static_cast<float>(std::sin(polar) * std::sin(around));
      corners.push_back({x, y, z, x, y, z});
    }
  }
  std::vector<int32_t> indices;
  for (int32_t r = 0; r + 1 < rings; ++r) {
    for (int32_t s = 0; s + 1 < segments; ++s) {
      int32_t a = r * segments + s, b = a + 1, c = a + segments, d = c + 1;
      // At each pole one triangle per quad has no area and is kept all the same: 13 rings of 19
      // give 12 * 18 * 6 = 1296 indices.
      indices.insert(indices.end(), {a, b, c, b, d, c});
    }
  }
  return scene.block(corners, indices);
}

int32_t shards(Scene& scene, std::mt19937& random, int32_t triangles) {
  std::uniform_real_distribution<float> any(-1, 1);
  std::vector<Corner> corners;
  std::vector<int32_t> indices;
  for (int32_t t = 0; t < triangles; ++t) {
    float nx = any(random), ny = any(random), nz = any(random);
    for (int k = 0; k < 3; ++k) {
      corners.push_back({any(random), any(random), any(random), nx, ny, nz});
      indices.push_back(t * 3 + k);
    }
  }
  return scene.block(corners, indices);
}

int32_t slivers(Scene& scene, std::mt19937& random, int32_t triangles) {
  std::uniform_real_distribution<float> any(-1, 1), along(0, 1), off(-0.004f, 0.004f);
  std::vector<Corner> corners;
  std::vector<int32_t> indices;
  for (int32_t t = 0; t < triangles; ++t) {
    float ax = any(random), ay = any(random), bx = any(random), by = any(random);
    float k = along(random), o = off(random);
    // The third corner lies at fraction k along the line from a to b, then moves sideways by o
    // times its length; the sign of o picks the winding. With a = (0, 0), b = (1, 0), k = 0.5 and
    // o = 0.004 it is (0.5, 0.004).
    float cx = ax + k * (bx - ax) - o * (by - ay), cy = ay + k * (by - ay) + o * (bx - ax);
    corners.push_back({ax, ay, 0.5f, 0, 0, 1});
    corners.push_back({bx, by, 0.5f, 0, 0, 1});
    corners.push_back({cx, cy, 0.6f, 0, 0, 1});
    indices.insert(indices.end(), {t * 3, t * 3 + 1, t * 3 + 2});
  }
  return scene.block(corners, indices);
}

Matrix12 randomPlacement(std::mt19937& random, float reach) {
  std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
  std::uniform_real_distribution<float> factor(0.1f, 1.2f), place(-reach, reach);
  double a = angle(random), b = angle(random);
  // rz(a) * ry(b), then each column scaled.
  double r[9] = {std::cos(a) * std::cos(b), -std::sin(a), std::cos(a) * std::sin(b),
                 std::sin(a) * std::cos(b), std::cos(a),  std::sin(a) * std::sin(b),
                 -std::sin(b),              0,            std::cos(b)};
  float f[3] = {factor(random), factor(random), factor(random)};
  Matrix12 m{};
  for (int row = 0; row < 3; ++row) {
    // Scaling whole columns keeps them perpendicular, which scaling rows would not. Every factor
    // is positive, so the matrix neither mirrors nor flattens.
    for (int col = 0; col < 3; ++col) m[row * 4 + col] = static_cast<float>(r[row * 3 + col]) * f[col];
    m[row * 4 + 3] = place(random);
  }
  return m;
}
