// Hexadecimal text checks.
#pragma once

#include <string_view>

// Every character is a hexadecimal digit, either case (true for empty text).
bool isHex(std::string_view text);

// A custom pet's id: the id of a work on the account service, exactly 32 hexadecimal
// digits in either case. Built-in ids never qualify.
bool isID(std::string_view id);
