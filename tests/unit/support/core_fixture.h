// A clean pet core for each test: empty roster, a 1920 x 1040 work area, a clock and a
// random source that the test sets, and a fresh recording shell.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_shell.h"
#include "main/pet.h"

struct CoreTest : ::testing::Test {
  static double time;            // what now() returns
  static std::vector<double> draws;  // what random01() returns, in order (then 0)

  std::filesystem::path dir;  // a fresh, empty dataDir

  void SetUp() override;
  void TearDown() override;

  // Sets the work area in the fake shell and the core.
  void setScreen(int64_t w, int64_t h);
  // Puts a new built-in pet into slot i at x, y.
  PetRef place(size_t i, const std::string& id, int64_t x, int64_t y, int64_t size = 176);
};
