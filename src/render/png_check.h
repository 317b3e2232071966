// Strict checking of a PNG file's structure before its pixels are decoded.
//
// The pixel decoder trusts what it reads: chunk lengths, checksums, the amount of image
// data and palette indices. Every picture therefore passes checkPng first, which holds
// no more than the file and a small scratch buffer, and hands the decoder a rebuilt
// copy that keeps only what decoding needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct PngHeader {
  int64_t width = 0, height = 0;
  int32_t depth = 0;   // bits per sample
  int32_t colour = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  bool interlaced = false;
};

// Samples per pixel of a PNG colour type: 3 for RGB, 2 for grey and alpha, 4 for RGBA,
// else 1.
int32_t pngSamples(int32_t colour);

// The header chunk, which must come first and be well formed (its checksum included);
// nothing otherwise. Looks at nothing after it.
std::optional<PngHeader> pngHeader(std::string_view bytes);

// The bytes of the inflated image data for the header: one filter byte and the packed
// samples of every row, of every interlace pass.
uint64_t pngDataSize(const PngHeader& header);

// Checks the whole file: a side of at most 2^24 pixels, the signature, every chunk's length and checksum, the order and
// form of the header, palette, transparency and data chunks, that no unknown critical
// chunk is present, and that the image data is one zlib stream (its Adler-32 included)
// that inflates to exactly pngDataSize bytes with nothing after it. Bytes after the end
// chunk are not looked at.
//
// Returns the same picture as a canonical file: the header, a palette padded to 256
// entries with a transparency table that makes entries beyond the file's palette clear
// black (so an index past the palette gives a defined pixel), the transparency chunk of
// grey and truecolour pictures, the image data in non-empty chunks, and the end chunk.
// Ancillary chunks that do not change pixels are left out. Nothing when any rule fails.
std::optional<std::string> checkPng(std::string_view bytes);
