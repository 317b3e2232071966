// UTF-8 and UTF-16 at the edge of the system calls.
#pragma once

#include <cstdint>
#include <string>

// Converts a NUL-terminated UTF-8 string into `out`, a buffer of `units` UTF-16 units.
// A string that does not fit with its terminator, or fails to convert, becomes the
// empty string. Returns false in that case.
bool widen(const char* text, wchar_t* out, int32_t units);

// As widen, but ill-formed UTF-8 also fails instead of becoming U+FFFD: for text whose
// every unit goes on the wire, such as URLs and headers.
bool widenExact(const char* text, wchar_t* out, int32_t units);

// A NUL-terminated UTF-16 string as UTF-8.
std::string narrow(const wchar_t* text);
