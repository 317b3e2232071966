// The readable description of the pets (pets.rig) as the generator reads it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

enum class Paint { Fixed, Coat, Accent };

struct PartSpec {
  std::string name;
  std::string parent;  // a joint or an earlier part
  std::string shape;   // a shape of meshes.h, or "group" for a transform only
  Paint paint = Paint::Fixed;
  int64_t colour = 0;  // 0xRRGGBB when paint is Fixed
  std::array<double, 3> at{0, 0, 0};
  std::array<double, 3> size{1, 1, 1};
  double tilt = 0, turn = 0, pitch = 0;  // degrees
  bool glass = false;
  bool mirror = false;  // also made on the other side, reflected across x = 0
  int line = 0;
};

// One block of the file: the parts of one species in every outfit (`pet toast`), of one
// outfit for every species (`outfit 6`), or of one outfit of one species
// (`pet toast outfit 0`).
struct Section {
  std::optional<int64_t> species;
  std::optional<int64_t> outfit;
  std::vector<PartSpec> parts;
  std::vector<std::string> drops;  // species parts this outfit leaves out
  int line = 0;
};

struct Description {
  std::vector<Section> sections;
};

// Reads the description; the error names the line and what is wrong with it.
std::expected<Description, std::string> readDescription(const std::string& text);
