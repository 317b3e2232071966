/*
 * Composes an RGBA sheet in memory and writes it as PNG. A caller makes a sheet, lays pets and
 * text over it in stacking order, since later drawing covers earlier, then saves it. Each pet
 * passes through the shared frameBuffer, which the next place call draws over. Both drawing
 * functions clip pixel by pixel, so a pet or label may hang over an edge.
 */
#include "picture.h"

#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>

#include <cstdio>

#include "main/catalogue.h"
#include "render/frame.h"
#include "render/rig.h"

Picture sheet(int width, int height) {
  Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Squares are 16 pixels wide: at (20, 5) the sum is 1 + 0, odd, hence 226.
      const uint8_t grey = ((x / 16 + y / 16) % 2) ? 226 : 240;
      uint8_t* px = &p.rgba[(static_cast<size_t>(y) * width + x) * 4];
      px[0] = px[1] = px[2] = grey;
      px[3] = 255;
    }
  return p;
}

void place(Picture& p, const Pet& pet, int64_t size, int64_t span, double t, int x, int y, bool halve) {
  frame(pet, size, span, t);
  // Halving a frame of side 176 covers 88 sheet pixels each way, every one the mean of four.
  const int step = halve ? 2 : 1, side = static_cast<int>(size) / step;
  for (int row = 0; row < side; ++row)
    for (int col = 0; col < side; ++col) {
      const int px = x + col, py = y + row;
      if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
      // Premultiplied blue, green, red, alpha, averaged over the box.
      int sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < step; ++dy)
        for (int dx = 0; dx < step; ++dx) {
          const uint8_t* s = &frameBuffer[((static_cast<size_t>(row) * step + dy) * size + col * step + dx) * 4];
          for (int c = 0; c < 4; ++c) sum[c] += s[c];
        }
      const int n = step * step;
      uint8_t* d = &p.rgba[(static_cast<size_t>(py) * p.width + px) * 4];
      const int alpha = sum[3] / n;
      // 2 - c turns blue-first into red-first. Premultiplied colour is added unscaled: 100 at
      // alpha 128 over 240 gives 100 + 119 = 219. Sheet alpha stays 255.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(sum[2 - c] / n + d[c] * (255 - alpha) / 255);
    }
}

void label(Picture& p, int x, int y, const std::string& text, int zoom) {
  // Room for 1024 quads of 64 bytes; each call overwrites the last one's.
  static char buffer[64 * 1024];
  const int quads = stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), nullptr, buffer, sizeof buffer);
  for (int q = 0; q < quads; ++q) {
    // Four vertices of 16 bytes each: x, y, z as floats, then a colour.
    const float* v0 = reinterpret_cast<const float*>(buffer + q * 64);
    // Vertices 0 and 2 are opposite corners, enough to fill the rectangle.
    const float* v2 = reinterpret_cast<const float*>(buffer + q * 64 + 32);
    for (int py = static_cast<int>(v0[1]) * zoom; py < static_cast<int>(v2[1]) * zoom; ++py)
      for (int px = static_cast<int>(v0[0]) * zoom; px < static_cast<int>(v2[0]) * zoom; ++px) {
        const int ax = x + px, ay = y + py;
        if (ax < 0 || ay < 0 || ax >= p.width || ay >= p.height) continue;
        uint8_t* d = &p.rgba[(static_cast<size_t>(ay) * p.width + ax) * 4];
        d[0] = d[1] = d[2] = 40;
      }
  }
}

Pet builtinPet(int64_t species, int64_t outfit) {
  Pet pet;
  // species must be a valid index into petIds.
  pet.ID = std::string(petIds[static_cast<size_t>(species)]);
  pet.Suit = outfit;
  pet.Size = 176;
  pet.Walk = pet.Voice = pet.Top = true;
  pet.Moves = pet.Defaults = {1, 2, 3, 4};
  return pet;
}

bool loadRigOrSay() {
  if (auto err = loadRig()) {
    std::fprintf(stderr, "%s\n", err->c_str());
    return false;
  }
  return true;
}

bool save(const Picture& p, const std::filesystem::path& path) {
  // Rows are packed without padding, so the stride is width * 4.
  if (stbi_write_png(path.string().c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
  return false;
}
