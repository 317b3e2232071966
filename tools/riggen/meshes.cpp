#include "meshes.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

struct Vec {
  double x, y, z;
};

Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec unit(Vec a) {
  const double l = std::sqrt(dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

uint32_t addVertex(Shape& s, Vec p, Vec n) {
  for (double v : {p.x, p.y, p.z, n.x, n.y, n.z}) s.vertices.push_back(static_cast<float>(v));
  return static_cast<uint32_t>(s.vertexCount() - 1);
}

Vec position(const Shape& s, uint32_t i) {
  const float* v = &s.vertices[i * 6];
  return {v[0], v[1], v[2]};
}

Vec normal(const Shape& s, uint32_t i) {
  const float* v = &s.vertices[i * 6 + 3];
  return {v[0], v[1], v[2]};
}

// Adds a smooth triangle, turned so that its corners run counter-clockwise seen from the
// side its normals face.
void triangle(Shape& s, uint32_t a, uint32_t b, uint32_t c) {
  const Vec face = cross(sub(position(s, b), position(s, a)), sub(position(s, c), position(s, a)));
  const Vec n0 = normal(s, a), n1 = normal(s, b), n2 = normal(s, c);
  const Vec n = {n0.x + n1.x + n2.x, n0.y + n1.y + n2.y, n0.z + n1.z + n2.z};
  if (dot(face, n) < 0) std::swap(b, c);
  s.indices.insert(s.indices.end(), {a, b, c});
}

// Adds a flat-shaded triangle with corners of its own, facing away from `inside`.
void facet(Shape& s, Vec a, Vec b, Vec c, Vec inside) {
  Vec n = cross(sub(b, a), sub(c, a));
  const Vec middle = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
  if (dot(n, sub(middle, inside)) < 0) {
    std::swap(b, c);
    n = {-n.x, -n.y, -n.z};
  }
  n = unit(n);
  for (Vec p : {a, b, c}) s.indices.push_back(addVertex(s, p, n));
}

Shape sphere() {
  Shape s{"sphere", {}, {}};
  constexpr int rings = 13, ringSize = 19, segments = ringSize - 1;
  for (int i = 0; i < rings; ++i) {
    const double theta = pi * i / (rings - 1);
    for (int j = 0; j < ringSize; ++j) {
      const double phi = 2 * pi * j / segments;
      const Vec p = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      addVertex(s, p, p);
    }
  }
  auto at = [](int i, int j) { return static_cast<uint32_t>(i * ringSize + j); };
  for (int i = 0; i < rings - 1; ++i)
    for (int j = 0; j < segments; ++j) {
      // The pole bands have one triangle per segment; the others two.
      if (i != rings - 2) triangle(s, at(i, j), at(i + 1, j + 1), at(i + 1, j));
      if (i != 0) triangle(s, at(i, j), at(i, j + 1), at(i + 1, j + 1));
    }
  return s;
}

// A lump swept along y: `rings` rings of points from surface(s, angle) for s from 0 up to
// just below 1, closed by a flat base and by the point surface(1, 0) at the tip.
// Flat-shaded, so its facets show.
Shape sweep(std::string name, int rings, int segments,
            const std::function<Vec(double s, double angle)>& surface) {
  Shape out{std::move(name), {}, {}};
  std::vector<std::vector<Vec>> grid;
  std::vector<Vec> centres;  // middle of each ring, to tell inside from outside
  for (int i = 0; i < rings; ++i) {
    std::vector<Vec> ring;
    Vec c{0, 0, 0};
    for (int j = 0; j < segments; ++j) {
      ring.push_back(surface(static_cast<double>(i) / rings, 2 * pi * j / segments));
      c = {c.x + ring.back().x / segments, c.y + ring.back().y / segments, c.z + ring.back().z / segments};
    }
    grid.push_back(ring);
    centres.push_back(c);
  }
  const Vec tip = surface(1, 0);
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const int k = (j + 1) % segments;
      if (i + 1 < rings) {
        const Vec inside = {(centres[i].x + centres[i + 1].x) / 2, (centres[i].y + centres[i + 1].y) / 2,
                            (centres[i].z + centres[i + 1].z) / 2};
        facet(out, grid[i][j], grid[i][k], grid[i + 1][k], inside);
        facet(out, grid[i][j], grid[i + 1][k], grid[i + 1][j], inside);
      } else {
        facet(out, grid[i][j], grid[i][k], tip, centres[i]);
      }
    }
  const Vec base = centres[0];
  const Vec above = {base.x, base.y + 1, base.z};
  for (int j = 0; j < segments; ++j) facet(out, base, grid[0][(j + 1) % segments], grid[0][j], above);
  return out;
}

Shape shell() {
  constexpr double bottom = -0.25, top = 1.05;
  return sweep("shell", 9, 18, [](double s, double angle) {
    // Widest a third of the way up, rounded to a point; the back bulges more than the
    // front and the whole ear leans back a little toward its tip.
    const double width = 0.62 * std::pow(std::sin(pi * (0.12 + 0.88 * s)), 0.75) * (1 - 0.25 * s);
    const double depth = 0.16 * std::pow(std::sin(pi * (0.12 + 0.88 * s)), 0.6);
    const double back = std::sin(angle) < 0 ? 1.35 : 1.0;
    const Vec p = {width * std::cos(angle), bottom + (top - bottom) * s,
                   depth * std::sin(angle) * back - 0.12 * s * s};
    return s >= 1 ? Vec{0, top, -0.12} : p;
  });
}

Shape cone() {
  Shape s{"cone", {}, {}};
  constexpr int segments = 24;
  const Vec down = {0, -1, 0};
  const uint32_t centre = addVertex(s, {0, 0, 0}, down);
  for (int j = 0; j < segments; ++j) {
    const double a0 = 2 * pi * j / segments, a1 = 2 * pi * (j + 1) / segments, am = (a0 + a1) / 2;
    // Side normals lean up by 45 degrees: the cone is as tall as it is wide across half.
    const Vec p0 = {std::cos(a0), 0, std::sin(a0)}, p1 = {std::cos(a1), 0, std::sin(a1)};
    const uint32_t b0 = addVertex(s, p0, unit({p0.x, 1, p0.z}));
    const uint32_t b1 = addVertex(s, p1, unit({p1.x, 1, p1.z}));
    const uint32_t tip = addVertex(s, {0, 1, 0}, unit({std::cos(am), 1, std::sin(am)}));
    triangle(s, b0, b1, tip);
    const uint32_t c0 = addVertex(s, p0, down), c1 = addVertex(s, p1, down);
    triangle(s, centre, c0, c1);
  }
  return s;
}

Shape cylinder() {
  Shape s{"cylinder", {}, {}};
  constexpr int segments = 24;
  const uint32_t topCentre = addVertex(s, {0, 1, 0}, {0, 1, 0});
  const uint32_t bottomCentre = addVertex(s, {0, -1, 0}, {0, -1, 0});
  auto rim = [](int j) { return Vec{std::cos(2 * pi * j / segments), 0, std::sin(2 * pi * j / segments)}; };
  for (int j = 0; j < segments; ++j) {
    const Vec r0 = rim(j), r1 = rim(j + 1);
    const uint32_t a = addVertex(s, {r0.x, 1, r0.z}, r0), b = addVertex(s, {r1.x, 1, r1.z}, r1);
    const uint32_t c = addVertex(s, {r1.x, -1, r1.z}, r1), d = addVertex(s, {r0.x, -1, r0.z}, r0);
    triangle(s, a, b, c);
    triangle(s, a, c, d);
    triangle(s, topCentre, addVertex(s, {r0.x, 1, r0.z}, {0, 1, 0}), addVertex(s, {r1.x, 1, r1.z}, {0, 1, 0}));
    triangle(s, bottomCentre, addVertex(s, {r0.x, -1, r0.z}, {0, -1, 0}),
             addVertex(s, {r1.x, -1, r1.z}, {0, -1, 0}));
  }
  return s;
}

Shape torus() {
  Shape s{"torus", {}, {}};
  constexpr int around = 28, tube = 12;
  constexpr double radius = 1, thickness = 0.3;
  for (int i = 0; i <= around; ++i)
    for (int j = 0; j <= tube; ++j) {
      const double a = 2 * pi * i / around, b = 2 * pi * j / tube;
      const Vec n = {std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)};
      addVertex(s, {radius * std::cos(a) + thickness * n.x, thickness * n.y, radius * std::sin(a) + thickness * n.z}, n);
    }
  auto at = [](int i, int j) { return static_cast<uint32_t>(i * (tube + 1) + j); };
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < tube; ++j) {
      triangle(s, at(i, j), at(i + 1, j), at(i + 1, j + 1));
      triangle(s, at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return s;
}

// A five-pointed star facing +z, bevelled front and back so its facets catch the light.
Shape star() {
  Shape s{"star", {}, {}};
  constexpr int points = 5;
  constexpr double inner = 0.45, rim = 0.14, crown = 0.32;
  std::vector<Vec> outline;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = pi / 2 + pi * i / points, r = i % 2 == 0 ? 1 : inner;
    outline.push_back({r * std::cos(a), r * std::sin(a), 0});
  }
  const Vec middle = {0, 0, 0};
  for (size_t i = 0; i < outline.size(); ++i) {
    const Vec a = outline[i], b = outline[(i + 1) % outline.size()];
    const Vec af = {a.x, a.y, rim}, bf = {b.x, b.y, rim}, ab = {a.x, a.y, -rim}, bb = {b.x, b.y, -rim};
    facet(s, {0, 0, crown}, af, bf, middle);
    facet(s, {0, 0, -crown}, ab, bb, middle);
    facet(s, af, ab, bb, middle);
    facet(s, af, bb, bf, middle);
  }
  return s;
}

}  // namespace

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {sphere(), shell(), cone(), cylinder(), torus(), star()};
  return all;
}
