// Colours and a few shape parameters of the built-in species, one row per species.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tuning {
  std::string ID;      // species id, as in petIds
  int64_t Coat = 0;    // 0xRRGGBB
  int64_t Accent = 0;  // 0xRRGGBB
  double Tilt = 0;     // head tilt at rest, radians about the view axis
  double Waving = 0;   // swing amplitude of the raised arm, radians
  double Ear = 0;      // swing amplitude of the ears, radians

  bool operator==(const tuning&) const = default;
};

// The live table, row i for species i: starts as the built-in one, and a tuning pack
// replaces it whole.
extern std::vector<tuning> tunings;
// The built-in table as it was at start. The rig paints retintable parts exactly in these
// colours, so this is what recognises them; it never changes.
extern const std::vector<tuning> baseTunings;
