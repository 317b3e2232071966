#include "base/hex.h"

#include <algorithm>

bool isHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

bool isID(std::string_view id) { return id.size() == 32 && isHex(id); }
