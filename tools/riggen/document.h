// Writing the rig as the program reads it: gzip-compressed JSON in a C++ byte array.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "render/rig.h"

// {"mesh": [...], "models": [[{"p", "k", "g", "c", "d", "m"}, ...], ...]}, every float
// in the shortest decimal that reads back as the same float.
std::string rigJson(const Rig& rig);

// gzip with the best compression and no time stamp, so that a build is reproducible.
std::vector<uint8_t> gzip(const std::string& text);

// A C++ source that defines embeddedRig() over the given bytes.
std::string embeddedSource(const std::vector<uint8_t>& bytes, const std::string& origin);

// Writes the file through a temporary one beside it, so that a failed run leaves nothing
// behind; returns an error text.
std::optional<std::string> writeFile(const std::filesystem::path& path, const std::string& content);
