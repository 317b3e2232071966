// PNG encoding of frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Encodes a side x side premultiplied BGRA image as an 8-bit truecolour PNG with
// straight alpha, the encoder's default settings; nothing when encoding fails.
std::optional<std::string> encodePng(const uint8_t* bgra, int32_t side);
