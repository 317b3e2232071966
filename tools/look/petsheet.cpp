// petsheet OUT.png [--full]
//
// A contact sheet of the 27 preview pictures, species by row and outfit by column, each
// drawn as the preview mode draws it (512 x 512 at 1.1 s) and shown at half size, or
// full size with --full.
#include <cstdio>
#include <string>

#include "main/catalogue.h"
#include "picture.h"

int main(int argc, char** argv) {
  const bool full = argc == 3 && std::string(argv[2]) == "--full";
  if (argc != 2 && !full) {
    std::fprintf(stderr, "usage: petsheet OUT.png [--full]\n");
    return 2;
  }
  if (!loadRigOrSay()) return 1;
  const int cell = full ? 512 : 256, caption = 28, margin = 8;
  Picture p = sheet(9 * (cell + margin) + margin, 3 * (cell + caption + margin) + margin + 30);
  label(p, margin, margin, "Tovimere Lite: the built-in pets, preview pictures (512 x 512 at 1.1 s)");
  for (int64_t species = 0; species < 3; ++species)
    for (int64_t outfit = 0; outfit < 9; ++outfit) {
      const int x = margin + static_cast<int>(outfit) * (cell + margin);
      const int y = 30 + margin + static_cast<int>(species) * (cell + caption + margin);
      place(p, builtinPet(species, outfit), 512, 512, 1.1, x, y, !full);
      const std::string name = std::to_string(species) + std::to_string(outfit) + "  " +
                               std::string(petIds[static_cast<size_t>(species)]) + " " + outfitWords[outfit];
      label(p, x + 4, y + cell + 4, name);
    }
  return save(p, argv[1]) ? 0 : 1;
}
