// Pictures for people to look at: frames laid out on a checked background with labels,
// written as PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "main/pet.h"

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // opaque
};

// A sheet of the given size, checked in two light greys so that the pets' transparency
// and the astronaut's glass show.
Picture sheet(int width, int height);

// Draws pet into frameBuffer as the desktop does (frame of side size, span) and lays it
// onto the sheet with its top-left corner at x, y, shrunk by 2 x 2 boxes when halve.
void place(Picture& p, const Pet& pet, int64_t size, int64_t span, double t, int x, int y, bool halve);

// Writes dark text with its top-left corner at x, y, each font pixel zoom pixels wide.
void label(Picture& p, int x, int y, const std::string& text, int zoom = 2);

// A built-in pet as newPet makes it, without the program's clock and work area.
Pet builtinPet(int64_t species, int64_t outfit);

// Loads the embedded rig, or says why it cannot and returns false.
bool loadRigOrSay();

bool save(const Picture& p, const std::filesystem::path& path);

// English names of the outfits, for labels the font can write.
inline const char* const outfitWords[9] = {"plain",      "sailor", "raincoat",  "tailcoat", "strawberry",
                                           "wizard",     "astronaut", "bee",    "knit"};
