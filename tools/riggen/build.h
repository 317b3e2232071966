// Turns the description into the 27 models over the shared shapes.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "description.h"
#include "render/rig.h"

// Names of the nodes of each model, for messages about them.
using NodeNames = std::vector<std::vector<std::string>>;

struct BuiltRig {
  Rig rig;
  NodeNames names;
};

std::expected<BuiltRig, std::string> buildRig(const Description& description);
