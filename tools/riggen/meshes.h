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
//   lobe      the shell's shape, smooth-shaded: cloth ears and ear covers
//   hoop      a thin ring of radius 1 round the y axis, tube radius 0.07
//   band      the unit sphere's surface between heights 0.15 and 0.38, open at both edges
//   globe     radius 1, 21 rings of 37 vertices: the sphere with finer facets
//   drape     a cape: a bell in soft folds from a point at y 1 to a waving hem of
//             radius about 1 at y 0
const std::vector<Shape>& shapes();
