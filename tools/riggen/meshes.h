// The geometry blocks the pets are built from. Every shape is centred on its own
// origin and is shaped into heads, bodies, ears and clothes by the node matrices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Shape {
  std::string name;
  std::vector<float> vertices;   // per vertex: x, y, z, nx, ny, nz
  std::vector<uint32_t> indices;  // three per triangle, counter-clockwise from outside

  size_t vertexCount() const { return vertices.size() / 6; }
};

// The shapes in the order they are stored; the sphere comes first, at offset 0.
//   sphere    radius 1, 13 rings of 19 vertices, normals equal to positions
//   shell     an ear: a tapered, slightly cupped lump, base at y -0.25, tip at y 1.05
//   cone      base of radius 1 at y 0, tip at y 1
//   cylinder  radius 1, from y -1 to y 1, closed
//   torus     a ring of radius 1 round the y axis, tube radius 0.3
//   star      five points of radius 1 in the xy plane, facing +z, 0.64 thick at the middle
const std::vector<Shape>& shapes();
