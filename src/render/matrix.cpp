#include "render/matrix.h"

#include <cmath>

namespace {

// Sine and cosine are taken together in double precision and rounded once each as
// they are stored, so every build gets the same floats for the same angle.
struct SinCos {
  float s, c;
};

SinCos sincos(double a) { return {static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a))}; }

}  // namespace

Matrix Matrix::identity() { return scale(1, 1, 1); }

Matrix rz(double a) {
  const auto [s, c] = sincos(a);
  return {{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0}};
}

Matrix ry(double a) {
  const auto [s, c] = sincos(a);
  return {{c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0}};
}

Matrix scale(double x, double y, double z) {
  return {{static_cast<float>(x), 0, 0, 0, 0, static_cast<float>(y), 0, 0, 0, 0,
           static_cast<float>(z), 0}};
}

Matrix Matrix::rot(double a) const {
  Matrix r = rz(a);
  r.m[3] = m[3];
  r.m[7] = m[7];
  r.m[11] = m[11];
  return r;
}

Matrix Matrix::mul(const Matrix& b) const {
  Matrix out;
  for (size_t r = 0; r < 12; r += 4) {
    for (size_t c = 0; c < 4; ++c) {
      // The first two products are summed before the third is added, in float.
      const float ab = m[r] * b.m[c] + m[r + 1] * b.m[c + 4];
      out.m[r + c] = ab + m[r + 2] * b.m[c + 8];
    }
    out.m[r + 3] += m[r + 3];
  }
  return out;
}
