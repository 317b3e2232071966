// Hand-made geometry and draw lists for rasteriser tests, in the rig's layout.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

using Matrix12 = std::array<float, 12>;

struct Corner {
  float x, y, z;     // model position
  float nx, ny, nz;  // normal
};

struct Scene {
  std::vector<float> mesh;
  std::vector<float> draws;

  // Appends a geometry block and returns its offset in mesh.
  int32_t block(const std::vector<Corner>& corners, const std::vector<int32_t>& indices);
  // Appends a draw entry.
  void draw(int32_t offset, int32_t colour, bool glass, const Matrix12& m);
  int32_t entries() const { return static_cast<int32_t>(draws.size() / 15); }
};

Matrix12 identity();
Matrix12 translation(float x, float y, float z);

// A closed sphere of radius 1 whose normals equal its positions, counter-clockwise
// seen from outside: rings x segments vertices, the first and last of a ring equal.
int32_t sphere(Scene& scene, int32_t rings, int32_t segments);

// A block of separate triangles (three vertices each) with random normals, like a
// flat-shaded part.
int32_t shards(Scene& scene, std::mt19937& random, int32_t triangles);

// Long thin triangles, the third corner a hair off the line through the other two,
// both windings.
int32_t slivers(Scene& scene, std::mt19937& random, int32_t triangles);

// A random rotation with a random positive scale per axis and a translation, columns
// perpendicular as in the rig.
Matrix12 randomPlacement(std::mt19937& random, float reach);

// A square BGRA image.
struct Image {
  int32_t size;
  std::vector<uint8_t> bytes;

  explicit Image(int32_t side, uint8_t fill = 0)
      : size(side), bytes(static_cast<size_t>(side) * side * 4, fill) {}
  uint8_t* at(int32_t col, int32_t row) { return bytes.data() + (static_cast<size_t>(row) * size + col) * 4; }
  std::array<uint8_t, 4> pixel(int32_t col, int32_t row) {
    uint8_t* p = at(col, row);
    return {p[0], p[1], p[2], p[3]};
  }
};
