// Standard base64 (RFC 4648 alphabet with "=" padding) decoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The bytes of `text`, or nothing unless it is canonical standard base64: a multiple of
// four characters of the standard alphabet, "=" only as the last one or two, no white
// space, no line breaks, no URL-safe letters.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text);
