// A downloaded custom pet, ready to be worn by a Pet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Atlas;

struct Asset {
  std::shared_ptr<const Atlas> pic;  // the decoded sprite sheet
  std::string name;                  // becomes the pet's Title
  std::string hash;                  // lower-case hex SHA-256 of the picture file
  std::vector<int64_t> steps;        // default action order
  bool adopted = false;              // adopted from the community
  std::string raw;                   // the decrypted picture file, as cached
};
