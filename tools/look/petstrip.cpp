// petstrip SPECIES OUTFIT OUT.png [--frames N] [--size S] [--pic SHEET.png]
//
// Strips of frames, one row each: idle, the eight actions from start to end, napping,
// patrolling on each of the four screen edges, and being held. SPECIES is toast, mochi,
// mint or 0 to 2; OUTFIT is 0 to 8; S is the pet's Size (96 to 320, default 128). With
// --pic the pet is a picture pet drawn from that sprite sheet instead.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "main/catalogue.h"
#include "picture.h"
#include "render/atlas.h"

namespace {

struct Row {
  std::string name;
  void (*setUp)(Pet&, int64_t arg);
  int64_t arg;           // the action or the edge of the row
  double start, length;  // seconds covered by the row's frames
  bool closed;           // the frames run from the first moment to the last, both drawn
};

constexpr double pi = std::numbers::pi;

// English names of the actions, for labels the font can write.
const char* const actionWords[9] = {"",          "jump",   "squash", "shake", "somersault",
                                    "signature", "wiggle", "bow",    "mid-air turn"};

int64_t parse(const char* s, int64_t lo, int64_t hi) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  return end && *end == 0 && v >= lo && v <= hi ? v : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (argc - 4) % 2 != 0) {
    std::fprintf(stderr, "usage: petstrip SPECIES OUTFIT OUT.png [--frames N] [--size S] [--pic SHEET.png]\n");
    return 2;
  }
  int64_t species = parse(argv[1], 0, 2);
  for (size_t i = 0; i < petIds.size(); ++i)
    if (petIds[i] == argv[1]) species = static_cast<int64_t>(i);
  const int64_t outfit = parse(argv[2], 0, 8);
  int64_t frames = 10, petSize = 128;
  std::string pic;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--frames") frames = parse(argv[i + 1], 2, 60);
    else if (option == "--size") petSize = parse(argv[i + 1], 96, 320);
    else if (option == "--pic") pic = argv[i + 1];
    else frames = -1;
  }
  if (species < 0 || outfit < 0 || frames < 0 || petSize < 0) {
    std::fprintf(stderr, "petstrip: SPECIES is toast, mochi, mint or 0 to 2; OUTFIT 0 to 8; "
                         "--frames 2 to 60; --size 96 to 320\n");
    return 2;
  }
  if (!loadRigOrSay()) return 1;

  Pet base = builtinPet(species, outfit);
  base.Size = petSize;
  if (!pic.empty()) {
    std::ifstream in(pic, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    base.pic = atlas(bytes.str());
    if (!base.pic) {
      std::fprintf(stderr, "petstrip: %s is not a square PNG sprite sheet of 128 to 1536 pixels\n", pic.c_str());
      return 1;
    }
    base.ID = "custom";
  }

  // Frame sizes as the tick draws a pet of this Size.
  const int64_t side = petSize * 3 / 2, size = std::min<int64_t>(2 * side, 840), span = size * 2 / 3;
  const int cell = static_cast<int>(size / 2), left = 130, caption = 22;

  std::vector<Row> rows = {{"idle", [](Pet&, int64_t) {}, 0, 10.15, 3.7, false}};
  for (int64_t a = 1; a <= 8; ++a)
    rows.push_back({std::to_string(a) + " " + actionWords[a],
                    [](Pet& p, int64_t n) {
                      p.action = n;
                      p.started = 20;
                    },
                    a, 20, moveDurations[static_cast<size_t>(a)], true});
  rows.push_back({"napping", [](Pet& p, int64_t) { p.Sleep = true; }, 0, 30, pi, false});
  for (int64_t e = 0; e < 4; ++e)
    rows.push_back({"walk, edge " + std::to_string(e),
                    [](Pet& p, int64_t n) {
                      p.walking = true;
                      p.Edge = n;
                    },
                    e, 40, 2 * pi / 9, false});
  rows.push_back({"held (edge 2)",
                  [](Pet& p, int64_t) {
                    p.down = true;
                    p.Edge = 2;
                  },
                  0, 50, 3, false});

  Picture p = sheet(left + static_cast<int>(frames) * cell, 34 + static_cast<int>(rows.size()) * (cell + caption));
  label(p, 8, 8, std::string(petIds[static_cast<size_t>(species)]) + " in outfit " + std::to_string(outfit) +
                     " (" + outfitWords[outfit] + "), Size " + std::to_string(petSize) +
                     (pic.empty() ? "" : ", picture " + pic) + ": frames left to right");
  for (size_t r = 0; r < rows.size(); ++r) {
    const int y = 34 + static_cast<int>(r) * (cell + caption);
    label(p, 8, y + cell / 2 - 6, rows[r].name);
    const Row& row = rows[r];
    for (int64_t i = 0; i < frames; ++i) {
      Pet pet = base;
      row.setUp(pet, row.arg);
      const double t = row.start + row.length * static_cast<double>(i) /
                                       static_cast<double>(row.closed ? frames - 1 : frames);
      place(p, pet, size, span, t, left + static_cast<int>(i) * cell, y, true);
      char when[32];
      std::snprintf(when, sizeof when, "%.2f s", t - row.start);
      label(p, left + static_cast<int>(i) * cell + 4, y + cell + 2, when, 1);
    }
  }
  return save(p, argv[3]) ? 0 : 1;
}
