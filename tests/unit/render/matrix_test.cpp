#include <gtest/gtest.h>

#include <cmath>

#include "render/matrix.h"

namespace {

Matrix translation(float x, float y, float z) {
  Matrix m = Matrix::identity();
  m[3] = x;
  m[7] = y;
  m[11] = z;
  return m;
}

std::array<float, 3> apply(const Matrix& m, float x, float y, float z) {
  return {m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
          m[8] * x + m[9] * y + m[10] * z + m[11]};
}

TEST(Matrix, RotationsByZeroAreTheIdentity) {
  EXPECT_EQ(rz(0), Matrix::identity());
  EXPECT_EQ(ry(0), Matrix::identity());
  EXPECT_EQ(Matrix::identity().m, (std::array<float, 12>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
}

TEST(Matrix, RotationsStoreSineAndCosineRoundedOnceFromDouble) {
  // Angles of the pose; the cosines of 1.97, 2.04 and 3/2 pi come out one bit apart
  // when taken from the angle rounded to single precision.
  for (const double angle : {0.45, 1.97, 2.04, 1.5 * std::acos(-1.0)}) {
    const float s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
    EXPECT_EQ(rz(angle).m, (std::array<float, 12>{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0})) << angle;
    EXPECT_EQ(ry(angle).m, (std::array<float, 12>{c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0})) << angle;
  }
  const double a = 0.45;
  // The joint table's ear at rest: rows (0.900447, -0.434966, 0), (0.434966, 0.900447, 0).
  EXPECT_NEAR(rz(a)[0], 0.900447, 5e-7);
  EXPECT_NEAR(rz(a)[1], -0.434966, 5e-7);
  // A quarter turn about z takes x to y; about y it takes z to x.
  auto q = apply(rz(std::acos(-1.0) / 2), 1, 0, 0);
  EXPECT_NEAR(q[0], 0, 1e-7);
  EXPECT_FLOAT_EQ(q[1], 1);
  q = apply(ry(std::acos(-1.0) / 2), 0, 0, 1);
  EXPECT_FLOAT_EQ(q[0], 1);
}

TEST(Matrix, ScaleRoundsItsFactorsToSingle) {
  EXPECT_EQ(scale(0.1, 2, 1.0 / 3).m,
            (std::array<float, 12>{0.1f, 0, 0, 0, 0, 2, 0, 0, 0, 0, static_cast<float>(1.0 / 3), 0}));
}

TEST(Matrix, RotOfAScaledMatrixIsAPureRotationKeepingTheTranslation) {
  Matrix m = scale(2, 3, 4);
  m[1] = 0.5f;  // a shear too: all of the linear part goes
  m[3] = 1;
  m[7] = -2;
  m[11] = 7;
  Matrix expected = rz(0.3);
  expected[3] = 1;
  expected[7] = -2;
  expected[11] = 7;
  EXPECT_EQ(m.rot(0.3), expected);
}

TEST(Matrix, MulAppliesTheRightHandSideFirst) {
  const Matrix a = translation(1, 2, 3), b = scale(2, 2, 2);
  EXPECT_EQ(apply(a.mul(b), 1, 1, 1), (std::array<float, 3>{3, 4, 5}));
  EXPECT_EQ(apply(b.mul(a), 1, 1, 1), (std::array<float, 3>{4, 6, 8}));
  // Translations compose: the left translation is added after the right one is turned.
  EXPECT_EQ(rz(std::acos(-1.0)).mul(translation(1, 0, 0))[3], -1);
}

TEST(Matrix, MulSumsTheFirstTwoProductsBeforeTheThirdInSingle) {
  Matrix a{}, b{};
  a[0] = a[1] = a[2] = 1;
  b[0] = 1e8f;   // a[0] * b[0]
  b[4] = 1;      // a[1] * b[4]: lost against 1e8 in single precision
  b[8] = -1e8f;  // a[2] * b[8]
  // (1e8 + 1) rounds to 1e8 in single, so the sum is 0; adding the first and third
  // products first, or summing in double, gives 1.
  EXPECT_EQ(a.mul(b)[0], 0);
}

}  // namespace
