// The vertex stage: world transform, orthographic projection, normal transform and
// three fixed lights, per vertex (Gouraud shading).
#include "render/lanes_narrow.h"
#include "render/raster.h"
#include "render/shading.h"

namespace raster {
namespace {

float positive(float f) { return f > 0.0f ? f : 0.0f; }

// Sixteenth power as four squarings: the same on every C library.
float pow16(float f) {
  f = f * f;
  f = f * f;
  f = f * f;
  return f * f;
}

}  // namespace

Transform transformOf(const float* matrix, float s, float cx, float cy) {
  Transform t{};
  for (int k = 0; k < 12; ++k) t.m[k] = matrix[k];
  const float* m = t.m;
  // For a matrix with perpendicular columns, the inverse transpose of the linear part
  // is the linear part with each column divided by its squared length.
  float q[3];
  for (int c = 0; c < 3; ++c)
    q[c] = 1.0f / (m[c] * m[c] + m[c + 4] * m[c + 4] + m[c + 8] * m[c + 8] + 1e-15f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t.n[r * 3 + c] = m[r * 4 + c] * q[c];
  t.s = s;
  t.cx = cx;
  t.cy = cy;
  return t;
}

void lightOne(const Transform& t, const float* vertex, VertexTable& out, int32_t i) {
  const float* m = t.m;
  const float* n = t.n;
  float px = vertex[0], py = vertex[1], pz = vertex[2];
  float nx = vertex[3], ny = vertex[4], nz = vertex[5];

  float X = m[0] * px + m[1] * py + m[2] * pz + m[3];
  float Y = m[4] * px + m[5] * py + m[6] * pz + m[7];
  float Z = m[8] * px + m[9] * py + m[10] * pz + m[11];

  float Nx = n[0] * nx + n[1] * ny + n[2] * nz;
  float Ny = n[3] * nx + n[4] * ny + n[5] * nz;
  float Nz = n[6] * nx + n[7] * ny + n[8] * nz;
  // sqrtss directly: correctly rounded, and no C library call on any platform.
  float length = _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(Nx * Nx + Ny * Ny + Nz * Nz + 1e-10f)));
  Nx = Nx / length;
  Ny = Ny / length;
  Nz = Nz / length;

  float key = positive(keyX * Nx + keyY * Ny - keyZ * Nz);
  float fill = positive(-fillX * Nx + fillY * Ny + fillZ * Nz);
  float high = pow16(positive(-highX * Nx + highY * Ny + highZ * Nz));

  out.point[2 * i] = t.cx + t.s * X;
  out.point[2 * i + 1] = t.cy - t.s * (Y - 0.15f);
  out.depth[i] = Z + 5.0f;
  out.shade[i] = 0.77f + 0.13f * Ny + 0.31f * key + 0.29f * fill;
  out.glow[i] = 6.0f + 17.0f * key + 14.0f * high;
}

void lightFour(const Transform& t, const float* vertices, VertexTable& out, int32_t i) {
  // Four vertices of six floats: two overlapping 4 x 4 transposes give the six columns.
  __m128 px = _mm_loadu_ps(vertices + 0), py = _mm_loadu_ps(vertices + 6);
  __m128 pz = _mm_loadu_ps(vertices + 12), nx = _mm_loadu_ps(vertices + 18);
  _MM_TRANSPOSE4_PS(px, py, pz, nx);
  __m128 z2 = _mm_loadu_ps(vertices + 2), n2 = _mm_loadu_ps(vertices + 8);
  __m128 ny = _mm_loadu_ps(vertices + 14), nz = _mm_loadu_ps(vertices + 20);
  _MM_TRANSPOSE4_PS(z2, n2, ny, nz);
  lightLanes<Narrow>(t, px, py, pz, nx, ny, nz, out, i);
}

void lightBlock(const Transform& t, const float* vertices, int32_t nv, VertexTable& out) {
  int32_t i = 0;
  for (; i + 4 <= nv; i += 4) lightFour(t, vertices + i * vertexFloats, out, i);
  for (; i < nv; ++i) lightOne(t, vertices + i * vertexFloats, out, i);
  out.shadesAreNumbers = allNumbers<Narrow>(out.shade, nv);
}

}  // namespace raster
