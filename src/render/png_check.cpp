#include "render/png_check.h"

#include <zlib.h>

#include <array>
#include <vector>

namespace {

constexpr std::string_view signature = "\x89PNG\r\n\x1a\n";
constexpr uint32_t maxChunkLength = 0x7FFFFFFF;
constexpr int64_t maxSide = int64_t{1} << 24;

uint32_t get32(std::string_view s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

uint32_t crcOf(std::string_view typeAndData) {
  uLong crc = crc32(0, nullptr, 0);
  // zlib takes at most UINT_MAX bytes per call; a chunk is below 2^31.
  return static_cast<uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size())));
}

void putChunk(std::string& out, std::string_view type, std::string_view data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type);
  out.append(data);
  put32(out, crcOf(std::string_view(out).substr(start)));
}

struct Chunk {
  std::string_view type, data;
};

// Walks the chunks after the signature; each is whole and its checksum matches.
class ChunkReader {
 public:
  explicit ChunkReader(std::string_view bytes) : bytes_(bytes), at_(signature.size()) {}

  // False at a chunk that is cut short, too long, misnamed or damaged, and at the end.
  bool next(Chunk& chunk) {
    if (bytes_.size() - at_ < 12) return false;
    const uint32_t length = get32(bytes_, at_);
    if (length > maxChunkLength || length > bytes_.size() - at_ - 12) return false;
    const std::string_view body = bytes_.substr(at_ + 4, 4 + size_t{length});
    for (size_t i = 0; i < 4; ++i) {
      const char c = body[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    if (crcOf(body) != get32(bytes_, at_ + 8 + length)) return false;
    chunk = {body.substr(0, 4), body.substr(4)};
    at_ += 12 + size_t{length};
    return true;
  }

 private:
  std::string_view bytes_;
  size_t at_;
};

// Bit depths each colour type allows.
bool allowedDepth(int32_t colour, int32_t depth) {
  switch (colour) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

std::optional<PngHeader> readHeader(const Chunk& chunk) {
  if (chunk.type != "IHDR" || chunk.data.size() != 13) return std::nullopt;
  PngHeader h;
  h.width = get32(chunk.data, 0);
  h.height = get32(chunk.data, 4);
  h.depth = static_cast<uint8_t>(chunk.data[8]);
  h.colour = static_cast<uint8_t>(chunk.data[9]);
  const auto compression = static_cast<uint8_t>(chunk.data[10]);
  const auto filter = static_cast<uint8_t>(chunk.data[11]);
  const auto interlace = static_cast<uint8_t>(chunk.data[12]);
  h.interlaced = interlace == 1;
  if (h.width == 0 || h.height == 0 || h.width > maxChunkLength || h.height > maxChunkLength ||
      !allowedDepth(h.colour, h.depth) || compression != 0 || filter != 0 || interlace > 1)
    return std::nullopt;
  return h;
}

// Inflates the image data as one zlib stream into a scratch buffer, only to count it:
// true when it is complete, its checksum matches, it yields exactly `expected` bytes
// and no compressed byte follows its end. Stops as soon as it yields more.
bool inflatesTo(const std::vector<std::string_view>& parts, uint64_t expected) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  std::array<Bytef, 1 << 15> scratch;
  uint64_t produced = 0;
  bool ok = true, finished = false;
  for (size_t part = 0; part < parts.size() && ok && !finished; ++part) {
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(parts[part].data()));
    zs.avail_in = static_cast<uInt>(parts[part].size());
    for (;;) {
      zs.next_out = scratch.data();
      zs.avail_out = static_cast<uInt>(scratch.size());
      const int status = inflate(&zs, Z_NO_FLUSH);
      produced += scratch.size() - zs.avail_out;
      if (produced > expected) ok = false;
      if (status == Z_STREAM_END) {
        // The stream must end in the last byte of the last part.
        finished = true;
        if (zs.avail_in > 0 || part + 1 < parts.size()) ok = false;
      } else if (status != Z_OK && !(status == Z_BUF_ERROR && zs.avail_in == 0)) {
        ok = false;  // damaged data, a preset dictionary, a wrong checksum
      }
      if (!ok || finished) break;
      if (zs.avail_in == 0 && zs.avail_out > 0) break;  // this part is used up
    }
  }
  inflateEnd(&zs);
  return ok && finished && produced == expected;
}

}  // namespace

int32_t pngSamples(int32_t colour) {
  switch (colour) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

std::optional<PngHeader> pngHeader(std::string_view bytes) {
  if (!bytes.starts_with(signature)) return std::nullopt;
  ChunkReader reader(bytes);
  Chunk first;
  if (!reader.next(first)) return std::nullopt;
  return readHeader(first);
}

uint64_t pngDataSize(const PngHeader& h) {
  const auto rowBytes = [&](uint64_t width) {
    return (width * static_cast<uint64_t>(pngSamples(h.colour)) * static_cast<uint64_t>(h.depth) + 7) / 8;
  };
  const auto w = static_cast<uint64_t>(h.width), ht = static_cast<uint64_t>(h.height);
  if (!h.interlaced) return ht * (1 + rowBytes(w));
  // Adam7: each pass's first column and row, and its steps.
  static constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  uint64_t total = 0;
  for (const auto& p : passes) {
    const uint64_t pw = (w + static_cast<uint64_t>(p[2] - p[0] - 1)) / static_cast<uint64_t>(p[2]);
    const uint64_t ph = (ht + static_cast<uint64_t>(p[3] - p[1] - 1)) / static_cast<uint64_t>(p[3]);
    if (pw > 0 && ph > 0) total += ph * (1 + rowBytes(pw));
  }
  return total;
}

std::optional<std::string> checkPng(std::string_view bytes) {
  if (!bytes.starts_with(signature)) return std::nullopt;
  ChunkReader reader(bytes);
  Chunk chunk;
  if (!reader.next(chunk)) return std::nullopt;
  const auto header = readHeader(chunk);
  // The decoder takes no side above 2^24, which also keeps pngDataSize far from overflow.
  if (!header || header->width > maxSide || header->height > maxSide) return std::nullopt;
  const std::string_view headerData = chunk.data;
  const bool paletted = header->colour == 3;

  std::string_view palette, alphas;
  bool havePalette = false, haveAlphas = false;
  std::vector<std::string_view> data;
  bool sawData = false;
  bool dataEnded = false;  // a chunk other than IDAT followed the image data
  bool ended = false;
  while (!ended && reader.next(chunk)) {
    const std::string_view type = chunk.type;
    if (type == "IDAT") {
      if (dataEnded || (paletted && !havePalette)) return std::nullopt;
      sawData = true;
      if (!chunk.data.empty()) data.push_back(chunk.data);
      continue;
    }
    if (sawData) dataEnded = true;
    if (type == "IEND") {
      if (!chunk.data.empty()) return std::nullopt;
      ended = true;
    } else if (type == "PLTE") {
      const size_t n = chunk.data.size();
      if (havePalette || dataEnded || header->colour == 0 || header->colour == 4 || n == 0 || n % 3 != 0 ||
          n > 256 * 3)
        return std::nullopt;
      havePalette = true;
      palette = chunk.data;
    } else if (type == "tRNS") {
      const size_t n = chunk.data.size();
      const bool fits = paletted   ? havePalette && n >= 1 && n <= palette.size() / 3
                        : header->colour == 0 ? n == 2
                        : header->colour == 2 ? n == 6
                                              : false;
      if (haveAlphas || dataEnded || !fits) return std::nullopt;
      haveAlphas = true;
      alphas = chunk.data;
    } else if (type == "IHDR" || (static_cast<uint8_t>(type[0]) & 0x20) == 0) {
      return std::nullopt;  // a second header, or a critical chunk this reader does not know
    }
  }
  // The data chunks must have been seen in one run, and the end chunk reached whole.
  if (!ended || data.empty()) return std::nullopt;
  if (!inflatesTo(data, pngDataSize(*header))) return std::nullopt;

  std::string out(signature);
  putChunk(out, "IHDR", headerData);
  if (paletted) {
    std::string fullPalette(palette);
    fullPalette.resize(256 * 3, '\0');
    std::string fullAlphas(alphas);
    fullAlphas.resize(palette.size() / 3, '\xFF');
    fullAlphas.resize(256, '\0');
    putChunk(out, "PLTE", fullPalette);
    putChunk(out, "tRNS", fullAlphas);
  } else if (haveAlphas) {
    putChunk(out, "tRNS", alphas);
  }
  constexpr size_t piece = 1 << 20;
  for (std::string_view part : data)
    for (size_t at = 0; at < part.size(); at += piece) putChunk(out, "IDAT", part.substr(at, piece));
  putChunk(out, "IEND", "");
  return out;
}
