/*
 * Builds PNG files in memory from a PngLayout, with zlib supplying the compression and the
 * checksums. makePng joins the signature and header, the optional palette and transparency chunks,
 * one compressed data chunk and the end chunk, in that order. The pieces can also be called
 * singly, so a test can assemble a file with one part altered. The layout is not checked for
 * consistency: pixels must hold at least height packed rows.
 */
#include "png_maker.h"

#include <zlib.h>

#include "render/png_check.h"

namespace {

// Most significant byte first, as PNG stores its numbers: 0x0102 becomes 00 00 01 02.
void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void chunk(std::string& out, const char* type, const std::string& data) { out += pngChunk(type, data); }

}  // namespace

std::string pngChunk(const std::string& type, const std::string& data) {
  std::string out;
  put32(out, static_cast<uint32_t>(data.size()));
  // The checksum covers type and data but not the length, and the length counts the data alone.
  std::string body = type + data;
  out += body;
  put32(out, static_cast<uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  return out;
}

std::string pngStart(const PngLayout& layout) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, static_cast<uint32_t>(layout.width));
  put32(header, static_cast<uint32_t>(layout.height));
  // The two zeros are the compression and filter methods.
  header += {static_cast<char>(layout.depth), static_cast<char>(layout.colour), 0, 0,
             static_cast<char>(layout.interlaced ? 1 : 0)};
  chunk(out, "IHDR", header);
  return out;
}

std::string pngRawData(const PngLayout& layout) {
  const size_t bits = static_cast<size_t>(pngSamples(layout.colour)) * layout.depth;
  // Rows start on a byte boundary, so the bits are rounded up: 5 pixels of 1 bit take 1 byte.
  const size_t rowBytes = (static_cast<size_t>(layout.width) * bits + 7) / 8;
  std::string raw;
  if (!layout.interlaced) {
    for (int32_t row = 0; row < layout.height; ++row) {
      raw.push_back(0);  // filter: none
      raw.append(reinterpret_cast<const char*>(layout.pixels.data()) + row * rowBytes, rowBytes);
    }
    return raw;
  }
  // Adam7 passes: first column, first row, column step, row step.
  const int32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const size_t pixelBytes = bits / 8;
  for (const auto& p : passes) {
    // A pass without columns writes nothing, not even filter bytes: an image 4 wide skips the
    // second pass, which starts at column 4.
    if (p[0] >= layout.width) continue;
    for (int32_t row = p[1]; row < layout.height; row += p[3]) {
      raw.push_back(0);
      for (int32_t col = p[0]; col < layout.width; col += p[2])
        raw.append(reinterpret_cast<const char*>(layout.pixels.data()) + row * rowBytes + col * pixelBytes,
                   pixelBytes);
    }
  }
  return raw;
}

std::string zlibOf(const std::string& raw) {
  // This is the worst case; compress2 replaces it with the size really used.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 1);
  packed.resize(size);
  return packed;
}

std::string makePng(const PngLayout& layout) {
  std::string out = pngStart(layout);
  if (!layout.palette.empty()) chunk(out, "PLTE", std::string(layout.palette.begin(), layout.palette.end()));
  if (!layout.alphas.empty()) chunk(out, "tRNS", std::string(layout.alphas.begin(), layout.alphas.end()));
  chunk(out, "IDAT", zlibOf(pngRawData(layout)));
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
  const size_t bits = static_cast<size_t>(pngSamples(colour)) * depth;
  const size_t rowBytes = (static_cast<size_t>(width) * bits + 7) / 8;
  // Here the sample is one whole pixel, so its length must be bits / 8.
  if (bits >= 8) {
    for (int32_t row = 0; row < height; ++row)
      for (int32_t col = 0; col < width; ++col) layout.pixels.insert(layout.pixels.end(), sample.begin(), sample.end());
  } else {
    // Sub-byte samples: `sample` is one byte already packed with the repeated value.
    layout.pixels.assign(rowBytes * height, sample.at(0));
  }
  return layout;
}
