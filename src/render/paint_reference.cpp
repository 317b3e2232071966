// The rasteriser in its plainest form: every formula spelled out in the order it is
// evaluated, no vectors, no hoisting.
#include "render/paint_reference.h"

#include <algorithm>
#include <cmath>

#include "render/raster.h"

namespace {

// Turns a draw list into pixels by brute force. For each entry, paintReference lights the block's
// vertices into the shared table, then fill tests every pixel in each triangle's clipped box. The
// table is overwritten by the next block, so a block's triangles must be filled before another is
// lit. The depth buffer carries over between entries, so their order decides ties and what glass
// tints. Both arrays are static, so two calls must not overlap.
struct Lit {
  float x, y, depth, shade, glow;
};

// Larger is nearer. Rows are packed at the frame's size, not at maxSide, and a pixel whose depth
// is 0 or less never shows.
float depthBuffer[raster::maxSide * raster::maxSide];
Lit table[raster::maxVertices];

Lit light(const float* m, const float* p, float s, float cx, float cy) {
  float X = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
  float Y = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
  float Z = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
  // Divides each column by its squared length, so normals stay perpendicular under uneven scaling:
  // a column of length 2 gives q = 1/4 and contributes at length 0.5. The tiny term keeps a zero
  // column from dividing by zero.
  float q0 = 1.0f / (m[0] * m[0] + m[4] * m[4] + m[8] * m[8] + 1e-15f);
  float q1 = 1.0f / (m[1] * m[1] + m[5] * m[5] + m[9] * m[9] + 1e-15f);
  float q2 = 1.0f / (m[2] * m[2] + m[6] * m[6] + m[10] * m[10] + 1e-15f);
  float nx = p[3], ny = p[4], nz = p[5];
  float Nx = m[0] * q0 * nx + m[1] * q1 * ny + m[2] * q2 * nz;
  float Ny = m[4] * q0 * nx + m[5] * q1 * ny + m[6] * q2 * nz;
  float Nz = m[8] * q0 * nx + m[9] * q1 * ny + m[10] * q2 * nz;
  float length = std::sqrt(Nx * Nx + Ny * Ny + Nz * Nz + 1e-10f);
  float ux = Nx / length, uy = Ny / length, uz = Nz / length;
  float key = std::max(0.0f, 0.62f * ux + 0.62f * uy - 0.49f * uz);
  float fill = std::max(0.0f, -0.45f * ux + 0.63f * uy + 0.62f * uz);
  float h = std::max(0.0f, -0.25f * ux + 0.38f * uy + 0.89f * uz);
  float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, highlight = h8 * h8;
  // Screen rows grow downwards, hence the minus for y. Adding 5 lifts depths above the cleared 0.
  return {cx + s * X, cy - s * (Y - 0.15f), Z + 5.0f,
          0.77f + 0.13f * uy + 0.31f * key + 0.29f * fill,
          6.0f + 17.0f * key + 14.0f * highlight};
}

// Converting to an integer truncates toward zero.
uint8_t channel(float f) { return static_cast<uint8_t>(std::min(255.0f, f)); }

void fill(const Lit& a, const Lit& b, const Lit& c, int32_t colour, bool glass, uint8_t* pixels,
          int32_t size) {
  // Twice the signed area; only negative ones are drawn. Corners (0,0), (0,4), (4,0) give -16, and
  // swapping the last two gives 16, which is dropped. The negated test also drops NaN.
  float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (!(area < -0.000001f)) return;
  int32_t xs[3] = {raster::truncate(a.x), raster::truncate(b.x), raster::truncate(c.x)};
  int32_t ys[3] = {raster::truncate(a.y), raster::truncate(b.y), raster::truncate(c.y)};
  int32_t row0 = std::max(0, std::min({ys[0], ys[1], ys[2]}));
  int32_t row1 = std::min(size - 1, std::max({ys[0], ys[1], ys[2]}));
  int32_t col0 = std::max(0, std::min({xs[0], xs[1], xs[2]}));
  int32_t col1 = std::min(size - 1, std::max({xs[0], xs[1], xs[2]}));
  int32_t red = colour >> 16, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
  for (int32_t row = row0; row <= row1; ++row) {
    for (int32_t col = col0; col <= col1; ++col) {
      float dx = static_cast<float>(col) + 0.5f - a.x;
      float dy = static_cast<float>(row) + 0.5f - a.y;
      // u, v and w weigh b, c and a. In the triangle above, pixel (0,0) has its centre at (0.5,
      // 0.5): u = v = -2 / -16 = 0.125 and w = 0.75.
      float u = (dx * (c.y - a.y) - dy * (c.x - a.x)) / area;
      float v = (dy * (b.x - a.x) - dx * (b.y - a.y)) / area;
      float w = 1.0f - u - v;
      if (u < 0 || v < 0 || w < 0) continue;
      float z = u * b.depth + w * a.depth + v * c.depth;
      size_t at = static_cast<size_t>(row) * size + col;
      // On equal depth the earlier triangle stays. Glass writes depth too, so it hides later
      // surfaces behind it.
      if (depthBuffer[at] >= z) continue;
      depthBuffer[at] = z;
      uint8_t* p = pixels + at * 4;
      if (glass) {
        if (p[3] != 0) {
          // About nine tenths of the old byte plus a tenth of the tint: 100 becomes (1155 * 6554)
          // >> 16 = 115. Alpha stays as it was.
          p[0] = static_cast<uint8_t>(((9 * p[0] + 255) * 6554) >> 16);
          p[1] = static_cast<uint8_t>(((9 * p[1] + 241) * 6554) >> 16);
          p[2] = static_cast<uint8_t>(((9 * p[2] + 174) * 6554) >> 16);
        } else {
          p[0] = 45, p[1] = 39, p[2] = 27, p[3] = 50;
        }
        continue;
      }
      float sh = w * a.shade + u * b.shade + v * c.shade;
      float gl = w * a.glow + u * b.glow + v * c.glow;
      p[0] = channel(sh * static_cast<float>(blue) * 0.96f + gl);
      p[1] = channel(sh * static_cast<float>(green) + gl);
      p[2] = channel(sh * static_cast<float>(red) * 1.04f + gl);
      p[3] = 255;
    }
  }
}

}  // namespace

void paintReference(const float* mesh, const float* draws, int32_t entries, uint8_t* pixels,
                    int32_t size, int32_t span, int32_t cx, int32_t cy) {
  if (size < 1 || size > raster::maxSide) return;
  std::fill_n(depthBuffer, static_cast<size_t>(size) * size, 0.0f);
  float s = static_cast<float>(span) * 0.25f;
  for (int32_t e = 0; e < entries; ++e) {
    const float* entry = draws + static_cast<size_t>(e) * raster::drawFloats;
    int32_t g = static_cast<int32_t>(entry[0]);
    int32_t nv = static_cast<int32_t>(mesh[g]);
    int32_t ni = static_cast<int32_t>(mesh[g + 1]);
    // A larger block would overrun the table, so it is skipped whole.
    if (nv > raster::maxVertices) continue;
    int32_t colour = static_cast<int32_t>(entry[1]);
    bool glass = entry[2] != 0.0f;
    const float* m = entry + 3;
    for (int32_t i = 0; i < nv; ++i)
      table[i] = light(m, mesh + g + 2 + i * 6, s, static_cast<float>(cx), static_cast<float>(cy));
    // The indices follow the vertices; a negative count is taken as none.
    const float* index = mesh + g + 2 + std::max(nv, 0) * 6;
    for (int32_t t = 0; t < ni / 3; ++t) {
      const Lit& a = table[static_cast<int32_t>(index[t * 3])];
      const Lit& b = table[static_cast<int32_t>(index[t * 3 + 1])];
      const Lit& c = table[static_cast<int32_t>(index[t * 3 + 2])];
      fill(a, b, c, colour, glass, pixels, size);
    }
  }
}
