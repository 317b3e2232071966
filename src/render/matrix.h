// 3 x 4 affine transforms in single precision, as the rig stores them.
#pragma once

#include <array>
#include <cstddef>

// Twelve floats, row by row: a point (x, y, z) maps to
// (m0 x + m1 y + m2 z + m3, m4 x + m5 y + m6 z + m7, m8 x + m9 y + m10 z + m11).
struct Matrix {
  std::array<float, 12> m{};

  float& operator[](int i) { return m[static_cast<size_t>(i)]; }
  float operator[](int i) const { return m[static_cast<size_t>(i)]; }
  bool operator==(const Matrix&) const = default;

  static Matrix identity();
  // rz(a) carrying this matrix's translation; the linear part is dropped.
  Matrix rot(double a) const;
  // The composition that applies b first, then this matrix.
  Matrix mul(const Matrix& b) const;
};

// Rotation by a radians about z (counter-clockwise seen from the viewer, y up).
Matrix rz(double a);
// Rotation by a radians about y.
Matrix ry(double a);
Matrix scale(double x, double y, double z);
