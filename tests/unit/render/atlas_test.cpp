// atlas: size limits, every PNG colour type, premultiplication, order of bytes, and
// what is not a usable picture.
#include "render/atlas.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <array>
#include <cstdlib>

#include "png_maker.h"

namespace {

using Pixel = std::array<uint8_t, 4>;

Pixel at(const Atlas& sheet, int64_t col, int64_t row) {
  const uint8_t* p = sheet.data.data() + (row * sheet.side + col) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(Atlas, AcceptsEvenSquaresFrom128To1536) {
  struct Case {
    int32_t width, height;
    bool accepted;
  };
  const Case cases[] = {
      {128, 128, true},   {1536, 1536, true}, {130, 130, true},  {127, 127, false},
      {126, 126, false},   {1538, 1538, false}, {513, 513, false}, {256, 255, false},
      {255, 256, false},  {1537, 1537, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    auto sheet = atlas(makePng(uniform(c.width, c.height, 0, 8, {77})));
    if (!c.accepted) {
      EXPECT_EQ(sheet, nullptr);
      continue;
    }
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->side, c.width);
    ASSERT_EQ(sheet->data.size(), static_cast<size_t>(c.width) * c.width * 4);
    EXPECT_EQ(at(*sheet, c.width - 1, c.width - 1), (Pixel{77, 77, 77, 255}));
  }
}

TEST(Atlas, ConvertsEveryColourTypeToPremultipliedBgra) {
  struct Case {
    const char* name;
    PngLayout layout;
    Pixel expected;  // blue, green, red, alpha
  };
  PngLayout palette = uniform(128, 128, 3, 8, {1});
  palette.palette = {0, 0, 0, 255, 0, 40};  // entry 1: red 255, blue 40
  palette.alphas = {255, 128};              // entry 1 at alpha 128
  PngLayout small = uniform(128, 128, 3, 4, {0x11});  // every 4-bit index is 1
  small.palette = {9, 9, 9, 10, 200, 30};
  PngLayout keyed = uniform(128, 128, 2, 8, {1, 2, 3});
  keyed.alphas = {0, 1, 0, 2, 0, 3};  // tRNS colour key: this very colour is transparent
  const Case cases[] = {
      {"grey 8", uniform(128, 128, 0, 8, {200}), {200, 200, 200, 255}},
      {"grey 16", uniform(128, 128, 0, 16, {200, 99}), {200, 200, 200, 255}},
      {"grey 1", uniform(128, 128, 0, 1, {0xFF}), {255, 255, 255, 255}},
      {"grey and alpha", uniform(128, 128, 4, 8, {255, 128}), {128, 128, 128, 128}},
      {"rgb 8", uniform(128, 128, 2, 8, {255, 0, 10}), {10, 0, 255, 255}},
      {"rgb 16", uniform(128, 128, 2, 16, {0, 0, 20, 0, 30, 0}), {30, 20, 0, 255}},
      {"rgba half red", uniform(128, 128, 6, 8, {255, 0, 0, 128}), {0, 0, 128, 128}},
      {"rgba 16", uniform(128, 128, 6, 16, {255, 0, 0, 0, 100, 0, 128, 0}), {50, 0, 128, 128}},
      {"rgba clear", uniform(128, 128, 6, 8, {90, 80, 70, 0}), {0, 0, 0, 0}},
      {"palette with alpha", palette, {20, 0, 128, 128}},
      {"palette 4-bit", small, {30, 200, 10, 255}},
      {"rgb colour key", keyed, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = atlas(makePng(c.layout));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(at(*sheet, 0, 0), c.expected);
    EXPECT_EQ(at(*sheet, 127, 127), c.expected);
    EXPECT_EQ(at(*sheet, 5, 100), c.expected);
  }
}

TEST(Atlas, KeepsEveryPixelInPlace) {
  // Red = column, green = row, blue = column ^ row: any reordering shows.
  PngLayout layout;
  layout.width = layout.height = 256;
  for (int row = 0; row < 256; ++row)
    for (int col = 0; col < 256; ++col)
      layout.pixels.insert(layout.pixels.end(), {static_cast<uint8_t>(col), static_cast<uint8_t>(row),
                                             static_cast<uint8_t>(col ^ row), 255});
  auto sheet = atlas(makePng(layout));
  ASSERT_NE(sheet, nullptr);
  for (int row = 0; row < 256; row += 5)
    for (int col = 0; col < 256; col += 3)
      ASSERT_EQ(at(*sheet, col, row), (Pixel{static_cast<uint8_t>(col ^ row),
                                             static_cast<uint8_t>(row), static_cast<uint8_t>(col), 255}));
}

TEST(Atlas, PremultipliesRoundedToNearest) {
  // Row a holds alpha a; column c holds red c. Premultiplied red = c * a / 255, rounded.
  PngLayout layout;
  layout.width = layout.height = 256;
  for (int row = 0; row < 256; ++row)
    for (int col = 0; col < 256; ++col)
      layout.pixels.insert(layout.pixels.end(), {static_cast<uint8_t>(col), 0, 0, static_cast<uint8_t>(row)});
  auto sheet = atlas(makePng(layout));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(at(*sheet, 255, 128)[2], 128);  // straight red 255 at alpha 128
  EXPECT_EQ(at(*sheet, 100, 128)[2], 50);   // 50.2
  EXPECT_EQ(at(*sheet, 101, 128)[2], 51);   // 50.7
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      Pixel p = at(*sheet, c, a);
      ASSERT_EQ(p[3], a);
      ASSERT_LE(p[2], a);
      ASSERT_LE(std::abs(p[2] * 255 - c * a), 127) << c << " at alpha " << a;
    }
  }
}

std::string bmp(int side) {
  std::string out;
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 3, 128);
  stbi_write_bmp_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
      },
      &out, side, side, 3, pixels.data());
  return out;
}

TEST(Atlas, RefusesWhatIsNotADecodablePng) {
  std::string good = makePng(uniform(128, 128, 2, 8, {1, 2, 3}));
  ASSERT_NE(atlas(good), nullptr);
  std::string damaged = good;
  size_t idat = damaged.find("IDAT");
  for (size_t i = idat + 4; i < idat + 40; ++i) damaged[i] = static_cast<char>(0xFF);
  std::string wrongSignature = good;
  wrongSignature[1] = 'Q';
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "this is not a picture at all"},
      {"signature only", good.substr(0, 8)},
      {"header cut short", good.substr(0, 20)},
      {"wrong signature", wrongSignature},
      {"pixel data cut off", good.substr(0, idat + 10)},
      {"pixel data damaged", damaged},
      {"a bitmap, not a png", bmp(128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(atlas(c.bytes), nullptr);
  }
}

}  // namespace
