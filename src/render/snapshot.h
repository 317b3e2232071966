// Writing one pet as a 512 x 512 PNG picture.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct Pet;

// Returns an error text, or nothing when the picture was written.
std::optional<std::string> snapshot(const Pet& pet, const std::filesystem::path& path);
