// UTF-8 repair and UTF-16 to UTF-8 conversion, for text that crosses into file names.
#pragma once

#include <string>
#include <string_view>

// The text with every ill-formed UTF-8 sequence (stray or truncated bytes, overlong
// forms, surrogates, values above U+10FFFF) replaced by U+FFFD. A truncated sequence
// becomes one U+FFFD; the byte that broke it is read again on its own.
std::string fixUtf8(std::string_view text);

// UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16To8(std::u16string_view text);
