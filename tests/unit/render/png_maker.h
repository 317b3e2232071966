// Builds PNG files of any colour type and bit depth for decoder tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngLayout {
  int32_t width = 0, height = 0;
  int32_t depth = 8;    // bits per sample: 1, 2, 4, 8 or 16
  int32_t colour = 6;   // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  std::vector<uint8_t> pixels;   // packed rows as PNG stores them, without filter bytes
  std::vector<uint8_t> palette;  // red, green, blue per entry (colour type 3)
  std::vector<uint8_t> alphas;   // tRNS chunk, when not empty
  bool interlaced = false;       // Adam7; only for samples of 8 bits or more
};

std::string makePng(const PngLayout& layout);

// The pieces of a PNG file, for files that break a rule on purpose.
std::string pngChunk(const std::string& type, const std::string& data);
// The image data of the layout before compression: filter bytes and packed rows.
std::string pngRawData(const PngLayout& layout);
std::string zlibOf(const std::string& raw);
// The signature and the header chunk of the layout.
std::string pngStart(const PngLayout& layout);

// A uniform picture: every pixel holds the same samples (`sample` bytes as stored).
PngLayout uniform(int32_t width, int32_t height, int32_t colour, int32_t depth,
                const std::vector<uint8_t>& sample);
