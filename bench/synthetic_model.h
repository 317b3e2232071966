// A stand-in for a posed built-in pet: about the rig's part count and geometry, for
// timing paint apart from the pose.
#pragma once

#include <vector>

struct SyntheticModel {
  std::vector<float> mesh;
  std::vector<float> draws;
  int entries() const { return static_cast<int>(draws.size() / 15); }
};

// 66 parts: a big head and body, ears and limbs, and many small round details, all
// on a 247-vertex sphere, one of them glass.
SyntheticModel syntheticModel();
