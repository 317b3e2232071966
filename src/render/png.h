// PNG encoding of frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Encodes a side x side premultiplied BGRA image as an 8-bit truecolour PNG with
// straight alpha, the encoder's default settings; nothing when encoding fails.
std::optional<std::string> encodePng(const uint8_t* bgra, int32_t side);

// Compresses `length` bytes into a zlib stream in a buffer from malloc, for the PNG
// writer, which frees it; writes its length to `outLength`. Null on failure. `quality`
// is the writer's compression level, which zlib's own default replaces.
unsigned char* deflateForPng(unsigned char* data, int length, int* outLength, int quality);
