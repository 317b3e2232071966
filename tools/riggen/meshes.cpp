#include "meshes.h"

#include <algorithm>
#include <array>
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

// A unit sphere of `rings` rings of `ringSize` vertices, normals equal to positions.
Shape ball(std::string name, int rings, int ringSize) {
  Shape s{std::move(name), {}, {}};
  const int segments = ringSize - 1;
  for (int i = 0; i < rings; ++i) {
    const double theta = pi * i / (rings - 1);
    for (int j = 0; j < ringSize; ++j) {
      const double phi = 2 * pi * j / segments;
      const Vec p = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      addVertex(s, p, p);
    }
  }
  auto at = [ringSize](int i, int j) { return static_cast<uint32_t>(i * ringSize + j); };
  for (int i = 0; i < rings - 1; ++i)
    for (int j = 0; j < segments; ++j) {
      // The pole bands have one triangle per segment; the others two.
      if (i != rings - 2) triangle(s, at(i, j), at(i + 1, j + 1), at(i + 1, j));
      if (i != 0) triangle(s, at(i, j), at(i, j + 1), at(i + 1, j + 1));
    }
  return s;
}

Shape sphere() { return ball("sphere", 13, 19); }

// A finer sphere for the large parts seen close up, whose outline the plain sphere
// would show as corners.
Shape globe() { return ball("globe", 21, 37); }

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

// The same kind of lump with normals shared between neighbouring faces, so that it
// shades smoothly instead of showing its facets; the base stays flat.
Shape smoothSweep(std::string name, int rings, int segments,
                  const std::function<Vec(double s, double angle)>& surface) {
  Shape out{std::move(name), {}, {}};
  std::vector<Vec> points, centres;
  for (int i = 0; i < rings; ++i) {
    Vec c{0, 0, 0};
    for (int j = 0; j < segments; ++j) {
      points.push_back(surface(static_cast<double>(i) / rings, 2 * pi * j / segments));
      c = {c.x + points.back().x / segments, c.y + points.back().y / segments, c.z + points.back().z / segments};
    }
    centres.push_back(c);
  }
  points.push_back(surface(1, 0));
  const auto tip = static_cast<uint32_t>(points.size() - 1);
  auto at = [segments](int i, int j) { return static_cast<uint32_t>(i * segments + j % segments); };

  struct Face {
    std::array<uint32_t, 3> corners;
    Vec inside;
  };
  std::vector<Face> faces;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      if (i + 1 < rings) {
        const Vec inside = {(centres[i].x + centres[i + 1].x) / 2, (centres[i].y + centres[i + 1].y) / 2,
                            (centres[i].z + centres[i + 1].z) / 2};
        faces.push_back({{at(i, j), at(i, j + 1), at(i + 1, j + 1)}, inside});
        faces.push_back({{at(i, j), at(i + 1, j + 1), at(i + 1, j)}, inside});
      } else {
        faces.push_back({{at(i, j), at(i, j + 1), tip}, centres[i]});
      }
    }
  // A vertex's normal is the sum of its faces' outward normals, each weighted by its area.
  std::vector<Vec> normals(points.size(), Vec{0, 0, 0});
  for (const Face& f : faces) {
    const Vec a = points[f.corners[0]], b = points[f.corners[1]], c = points[f.corners[2]];
    Vec n = cross(sub(b, a), sub(c, a));
    const Vec middle = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    if (dot(n, sub(middle, f.inside)) < 0) n = {-n.x, -n.y, -n.z};
    for (uint32_t v : f.corners) normals[v] = {normals[v].x + n.x, normals[v].y + n.y, normals[v].z + n.z};
  }
  for (size_t v = 0; v < points.size(); ++v) addVertex(out, points[v], unit(normals[v]));
  for (const Face& f : faces) triangle(out, f.corners[0], f.corners[1], f.corners[2]);
  const Vec above = {centres[0].x, centres[0].y + 1, centres[0].z};
  for (int j = 0; j < segments; ++j) facet(out, centres[0], points[at(0, j + 1)], points[at(0, j)], above);
  return out;
}

// Widest a third of the way up, rounded to a point; the back bulges more than the front
// and the whole ear leans back a little toward its tip.
Vec earSurface(double s, double angle) {
  constexpr double bottom = -0.25, top = 1.05;
  if (s >= 1) return {0, top, -0.12};
  const double width = 0.62 * std::pow(std::sin(pi * (0.12 + 0.88 * s)), 0.75) * (1 - 0.25 * s);
  const double depth = 0.16 * std::pow(std::sin(pi * (0.12 + 0.88 * s)), 0.6);
  const double back = std::sin(angle) < 0 ? 1.35 : 1.0;
  return {width * std::cos(angle), bottom + (top - bottom) * s, depth * std::sin(angle) * back - 0.12 * s * s};
}

Shape shell() { return sweep("shell", 9, 18, earSurface); }

// Cloth ears and ear covers: the shell's shape, smooth, with finer rings.
Shape lobe() { return smoothSweep("lobe", 12, 20, earSurface); }

// A cape: a bell that narrows to a point at the top, hangs in soft folds and ends in a
// gently waving hem.
Shape drape() {
  constexpr int folds = 7;
  return smoothSweep("drape", 16, 56, [](double s, double angle) {
    if (s >= 1) return Vec{0, 1, 0};
    const double hang = 1 - s;  // 1 at the hem, 0 at the top
    const double fold = 1 + 0.07 * hang * std::cos(folds * angle);
    // The last stretch above the hem curls in a little, as heavy cloth does.
    const double curl = 1 - 0.06 * std::pow(std::max(0.0, 1 - s / 0.12), 2);
    const double r = std::pow(hang, 0.85) * fold * curl;
    const double hem = 0.04 * std::cos(folds * angle) * std::max(0.0, 1 - s / 0.12);
    return Vec{r * std::cos(angle), s + hem, r * std::sin(angle)};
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

// A ring of radius 1 round the y axis with a tube of radius `thickness`.
Shape ring(std::string name, double thickness, int around, int tube) {
  Shape s{std::move(name), {}, {}};
  for (int i = 0; i <= around; ++i)
    for (int j = 0; j <= tube; ++j) {
      const double a = 2 * pi * i / around, b = 2 * pi * j / tube;
      const Vec n = {std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)};
      addVertex(s, {std::cos(a) + thickness * n.x, thickness * n.y, std::sin(a) + thickness * n.z}, n);
    }
  auto at = [tube](int i, int j) { return static_cast<uint32_t>(i * (tube + 1) + j); };
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < tube; ++j) {
      triangle(s, at(i, j), at(i + 1, j), at(i + 1, j + 1));
      triangle(s, at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return s;
}

Shape torus() { return ring("torus", 0.3, 28, 12); }

// Trims and rims that a torus would make too thick.
Shape hoop() { return ring("hoop", 0.07, 48, 6); }

// A stripe of the unit sphere's surface between the heights 0.15 and 0.38, open at both
// edges. Laid on a sphere of the same size just a little larger, it paints a stripe
// with clean edges; pitched by 180 degrees it lies as far below the middle.
Shape band() {
  Shape s{"band", {}, {}};
  constexpr int rings = 5, segments = 56;
  constexpr double low = 0.15, high = 0.38;
  for (int i = 0; i < rings; ++i) {
    const double y = low + (high - low) * i / (rings - 1), r = std::sqrt(1 - y * y);
    for (int j = 0; j <= segments; ++j) {
      const double a = 2 * pi * j / segments;
      const Vec p = {r * std::cos(a), y, r * std::sin(a)};
      addVertex(s, p, p);
    }
  }
  auto at = [](int i, int j) { return static_cast<uint32_t>(i * (segments + 1) + j); };
  for (int i = 0; i + 1 < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      triangle(s, at(i, j), at(i + 1, j + 1), at(i + 1, j));
      triangle(s, at(i, j), at(i, j + 1), at(i + 1, j + 1));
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
  static const std::vector<Shape> all = {sphere(), shell(), cone(), cylinder(), torus(),
                                         star(),   lobe(),  hoop(), band(),     drape(), globe()};
  return all;
}
