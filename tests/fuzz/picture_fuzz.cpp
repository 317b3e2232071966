// The picture decoder: any bytes are refused or give a sheet of the promised size, and
// decoding never takes much more memory than the picture (scripts/fuzz caps each
// allocation). The first byte picks the input's form: odd, every chunk checksum and the
// image data's Adler-32 are put right before decoding, so the fuzzer gets past them to
// the structure and the pixels; even, the rest is decoded as it is.
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/atlas.h"

namespace {

uint32_t get32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 | static_cast<uint8_t>(s[at + 3]);
}

void set32(std::string& s, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

struct Span {
  size_t at, size;
};

// Writes the Adler-32 of what the image data inflates to where the zlib stream ends.
void fixAdler(std::string& png, const std::vector<Span>& data) {
  std::string stream;
  for (const Span& d : data) stream.append(png, d.at, d.size);
  if (stream.size() < 2) return;
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return;
  zs.next_in = reinterpret_cast<Bytef*>(stream.data() + 2);
  zs.avail_in = static_cast<uInt>(stream.size() - 2);
  std::array<Bytef, 1 << 15> out;
  uLong adler = adler32(0, nullptr, 0);
  int status = Z_OK;
  for (size_t total = 0; status == Z_OK && total < (size_t{64} << 20);) {
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    status = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = out.size() - zs.avail_out;
    adler = adler32(adler, out.data(), static_cast<uInt>(produced));
    total += produced;
  }
  const size_t end = stream.size() - zs.avail_in;
  inflateEnd(&zs);
  if (status != Z_STREAM_END || end + 4 > stream.size()) return;
  // Map the four bytes after the stream back into the chunks.
  std::string sum(4, '\0');
  set32(sum, 0, static_cast<uint32_t>(adler));
  size_t offset = 0;
  for (const Span& d : data) {
    for (size_t i = 0; i < 4; ++i)
      if (end + i >= offset && end + i < offset + d.size) png[d.at + end + i - offset] = sum[i];
    offset += d.size;
  }
}

void fixChecksums(std::string& png) {
  std::vector<Span> chunks, data;
  for (size_t at = 8; png.size() >= 12 && at <= png.size() - 12;) {
    const uint32_t length = get32(png, at);
    if (length > png.size() - at - 12) break;
    chunks.push_back({at, length});
    if (png.compare(at + 4, 4, "IDAT") == 0) data.push_back({at + 8, length});
    at += 12 + size_t{length};
  }
  fixAdler(png, data);
  for (const Span& c : chunks)
    set32(png, c.at + 8 + c.size,
          static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + c.at + 4),
                                      static_cast<uInt>(c.size + 4))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string png(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) fixChecksums(png);
  auto sheet = atlas(png);
  if (sheet && (sheet->side < minAtlasSide || sheet->side > maxAtlasSide ||
                sheet->data.size() != static_cast<size_t>(sheet->side * sheet->side * 4)))
    std::abort();
  return 0;
}
