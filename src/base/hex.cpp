/*
 * Tests text for hexadecimal digits and turns pairs of them into bytes; the conversion runs the
 * test first, so a bad character is refused before any byte is built.
 */
#include "base/hex.h"

#include <algorithm>

bool isHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

bool isID(std::string_view id) { return id.size() == 32 && isHex(id); }

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text) {
  if (text.size() % 2 != 0 || !isHex(text)) return std::nullopt;
  std::vector<std::uint8_t> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The first digit is the high half: "3f" gives 3 * 16 + 15 = 63. isHex has passed by now, so
    // digitValue cannot return -1.
    bytes[i] = static_cast<std::uint8_t>(digitValue(text[2 * i]) * 16 + digitValue(text[2 * i + 1]));
  }
  return bytes;
}
