// riggen DESCRIPTION OUTPUT.cpp [--json FILE]
//
// Builds the rig of the 27 built-in models from the description, checks every rule the
// program relies on, and writes it gzip-compressed as a C++ source for the program (and,
// with --json, the plain document for people to read). A rig that breaks a rule is not
// written.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "build.h"
#include "document.h"
#include "rules.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--json")) {
    std::fprintf(stderr, "usage: riggen DESCRIPTION OUTPUT.cpp [--json FILE]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in.is_open()) {
    std::fprintf(stderr, "riggen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto description = readDescription(text.str());
  if (!description) {
    std::fprintf(stderr, "%s: %s\n", argv[1], description.error().c_str());
    return 1;
  }
  auto built = buildRig(*description);
  if (!built) {
    std::fprintf(stderr, "%s: %s\n", argv[1], built.error().c_str());
    return 1;
  }
  if (auto problems = checkRig(built->rig, &built->names); !problems.empty()) {
    for (const auto& p : problems) std::fprintf(stderr, "%s: %s\n", argv[1], p.c_str());
    std::fprintf(stderr, "riggen: the rig breaks %zu rule(s); nothing written\n", problems.size());
    return 1;
  }
  const std::string json = rigJson(built->rig);
  const std::string origin = std::filesystem::path(argv[1]).filename().string();
  if (auto err = writeFile(argv[2], embeddedSource(gzip(json), origin))) {
    std::fprintf(stderr, "riggen: %s\n", err->c_str());
    return 1;
  }
  if (argc == 5) {
    if (auto err = writeFile(argv[4], json)) {
      std::fprintf(stderr, "riggen: %s\n", err->c_str());
      return 1;
    }
  }
  return 0;
}
