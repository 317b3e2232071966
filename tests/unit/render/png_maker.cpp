#include "png_maker.h"

#include <zlib.h>

namespace {

void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, static_cast<uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

int32_t samplesPerPixel(int32_t colour) {
  switch (colour) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

}  // namespace

std::string makePng(const PngLayout& layout) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, static_cast<uint32_t>(layout.width));
  put32(header, static_cast<uint32_t>(layout.height));
  header += {static_cast<char>(layout.depth), static_cast<char>(layout.colour), 0, 0, 0};
  chunk(out, "IHDR", header);
  if (!layout.palette.empty()) chunk(out, "PLTE", std::string(layout.palette.begin(), layout.palette.end()));
  if (!layout.alphas.empty()) chunk(out, "tRNS", std::string(layout.alphas.begin(), layout.alphas.end()));

  const size_t rowBytes =
      (static_cast<size_t>(layout.width) * samplesPerPixel(layout.colour) * layout.depth + 7) / 8;
  std::string raw;
  for (int32_t row = 0; row < layout.height; ++row) {
    raw.push_back(0);  // filter: none
    raw.append(reinterpret_cast<const char*>(layout.pixels.data()) + row * rowBytes, rowBytes);
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 1);
  packed.resize(size);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", "");
  return out;
}

PngLayout uniform(int32_t width, int32_t height, int32_t colour, int32_t depth,
                const std::vector<uint8_t>& sample) {
  PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.colour = colour;
  layout.depth = depth;
  const size_t bits = static_cast<size_t>(samplesPerPixel(colour)) * depth;
  const size_t rowBytes = (static_cast<size_t>(width) * bits + 7) / 8;
  if (bits >= 8) {
    for (int32_t row = 0; row < height; ++row)
      for (int32_t col = 0; col < width; ++col) layout.pixels.insert(layout.pixels.end(), sample.begin(), sample.end());
  } else {
    // Sub-byte samples: `sample` is one byte already packed with the repeated value.
    layout.pixels.assign(rowBytes * height, sample.at(0));
  }
  return layout;
}
