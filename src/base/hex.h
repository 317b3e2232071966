// Hexadecimal text checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Every character is a hexadecimal digit, either case (true for empty text).
bool isHex(std::string_view text);

// A custom pet's id: the id of a work on the account service, exactly 32 hexadecimal
// digits in either case. Built-in ids never qualify.
bool isID(std::string_view id);

// The bytes written as `text` (two digits a byte, either case), or nothing for an odd
// length or a character that is not a hexadecimal digit.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);
