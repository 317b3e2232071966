// The embedded rig of the 27 built-in models.
#pragma once

#include <optional>
#include <string>

// Decodes the embedded rig once; returns an error text when it cannot be decoded.
std::optional<std::string> loadRig();
