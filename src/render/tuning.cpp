#include "render/tuning.h"

// Defined together so that tunings is copied from a table that already exists.
const std::vector<tuning> baseTunings = {
    {"toast", 0xF69B45, 0x35BAA0, 0.095, 0.15, 0.042},
    {"mochi", 0xFFEEE0, 0xAC91F2, -0.09, 0.11, 0.092},
    {"mint", 0x8A9EAB, 0xFF7157, 0.045, 0.18, 0.038},
};

std::vector<tuning> tunings = baseTunings;
