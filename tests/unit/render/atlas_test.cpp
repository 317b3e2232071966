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

// Pixels lie row by row, four bytes each in the order blue, green, red, alpha. Nothing checks the
// range, so col and row must stay below side.
Pixel at(const Atlas& sheet, int64_t col, int64_t row) {
  const uint8_t* p = sheet.data.data() + (row * sheet.side + col) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(Atlas, AcceptsEvenSquaresFrom128To1536) {
  struct Case {
    int32_t width, height;
    bool accepted;
  };
  // Each refused size breaks a rule near its edge: 126 is even but too small, 1538 is even but too
  // large, 513 is in range but odd, and 256 x 255 is not square.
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
      // A refused picture has no sheet, so the checks below must not run for it.
      continue;
    }
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->side, c.width);
    // Has to hold before the last pixel is read, or a short buffer would be read past its end.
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
  // Red 255 at alpha 128 becomes 128, and blue 40 becomes 40 * 128 / 255 = 20.08, so 20.
  palette.alphas = {255, 128};              // entry 1 at alpha 128
  PngLayout small = uniform(128, 128, 3, 4, {0x11});  // every 4-bit index is 1
  small.palette = {9, 9, 9, 10, 200, 30};
  PngLayout keyed = uniform(128, 128, 2, 8, {1, 2, 3});
  // The key is stored as one 16-bit number per channel, high byte first, even for 8-bit pictures:
  // 0, 1, 0, 2, 0, 3 reads as 1, 2, 3.
  keyed.alphas = {0, 1, 0, 2, 0, 3};  // tRNS colour key: this very colour is transparent
  PngLayout greyKeyed = uniform(128, 128, 0, 8, {77});
  greyKeyed.alphas = {0, 77};
  PngLayout full = uniform(128, 128, 3, 8, {255});  // the last of 256 entries
  // All entries but the last are black, so a palette cut short or an index off by one gives a
  // different colour.
  full.palette.assign(256 * 3, 0);
  full.palette[255 * 3] = 60, full.palette[255 * 3 + 1] = 70, full.palette[255 * 3 + 2] = 80;
  // Samples of 16 bits are written high byte first and come out as 8 bits: 200, 99 gives 200. In
  // "rgba 16" the samples are red 255, green 0, blue 100 and alpha 128, so blue becomes 100 * 128
  // / 255 = 50.2, stored as 50. Source colours are listed red first and expected ones blue first.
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
      {"grey colour key", greyKeyed, {0, 0, 0, 0}},
      {"palette of 256 entries", full, {80, 70, 60, 255}},
      // Rows of 260 bits: the last byte holds one pixel and four bits of padding.
      {"grey 2 at 130 across", uniform(130, 130, 0, 2, {0xFF}), {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = atlas(makePng(c.layout));
    ASSERT_NE(sheet, nullptr);
    // One colour fills the picture, so the three places must agree; they lie in the first row, far
    // down the diagonal and away from it.
    EXPECT_EQ(at(*sheet, 0, 0), c.expected);
    EXPECT_EQ(at(*sheet, 127, 127), c.expected);
    EXPECT_EQ(at(*sheet, 5, 100), c.expected);
  }
}

TEST(Atlas, KeepsEveryPixelInPlace) {
  // Red = column, green = row, blue = column ^ row: any reordering shows.
  PngLayout layout;
  // At a side of 256, every column and row number fits a byte and none occurs twice. Column 3 of
  // row 5 is stored as red 3, green 5, blue 6.
  layout.width = layout.height = 256;
  for (int row = 0; row < 256; ++row)
    for (int col = 0; col < 256; ++col)
      layout.pixels.insert(layout.pixels.end(), {static_cast<uint8_t>(col), static_cast<uint8_t>(row),
                                             static_cast<uint8_t>(col ^ row), 255});
  auto sheet = atlas(makePng(layout));
  ASSERT_NE(sheet, nullptr);
  // The steps of 5 and 3 both reach 255, so the last row and the last column are among the
  // samples.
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
  // The colour bytes are blue, green, red, so index 2 is red.
  EXPECT_EQ(at(*sheet, 255, 128)[2], 128);  // straight red 255 at alpha 128
  EXPECT_EQ(at(*sheet, 100, 128)[2], 50);   // 50.2
  EXPECT_EQ(at(*sheet, 101, 128)[2], 51);   // 50.7
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      Pixel p = at(*sheet, c, a);
      ASSERT_EQ(p[3], a);
      // A premultiplied colour can't exceed its alpha.
      ASSERT_LE(p[2], a);
      // Checks the rounding without dividing: the nearest whole number is at most 127 away once
      // scaled by 255, and as 255 is odd there are no ties. For c = 101 and a = 128 the product is
      // 12928; 51 * 255 = 13005 is 77 away and passes, 50 * 255 = 12750 is 178 away and fails.
      ASSERT_LE(std::abs(p[2] * 255 - c * a), 127) << c << " at alpha " << a;
    }
  }
}

// Encodes a plain grey square in memory. The writer hands over its output through a callback,
// possibly in several pieces, so each piece is appended to the string passed as context.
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
  // Shows that the undamaged picture is accepted, so each refusal below comes from the change made
  // to it.
  ASSERT_NE(atlas(good), nullptr);
  std::string damaged = good;
  // Finds the chunk's type; its data starts four bytes later.
  size_t idat = damaged.find("IDAT");
  for (size_t i = idat + 4; i < idat + 40; ++i) damaged[i] = static_cast<char>(0xFF);
  std::string wrongSignature = good;
  // Byte 1 of the signature is the letter P.
  wrongSignature[1] = 'Q';
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The signature takes 8 bytes, and the header's own data starts at byte 16, so a cut at 20
  // leaves only its width. The bitmap has a side that would be accepted, which leaves its format
  // as the reason to refuse it.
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

// A 128 x 128 picture with a gradient, so any change of pixels shows.
PngLayout gradient(int32_t colour = 2) {
  PngLayout layout;
  layout.width = layout.height = 128;
  layout.colour = colour;
  for (int row = 0; row < 128; ++row)
    for (int col = 0; col < 128; ++col) {
      const std::vector<uint8_t> rgb = {static_cast<uint8_t>(col * 2), static_cast<uint8_t>(row), 77};
      layout.pixels.insert(layout.pixels.end(), rgb.begin(), rgb.end());
      // The sum is at most 127 + 127 = 254, so it fits a byte without wrapping.
      if (colour == 6) layout.pixels.push_back(static_cast<uint8_t>(col + row));
    }
  return layout;
}

// Joins the chunks in the order given and adds nothing, so callers supply the image data and the
// end chunk themselves, or leave them out on purpose.
std::string withChunks(const PngLayout& layout, const std::vector<std::string>& chunks) {
  std::string out = pngStart(layout);
  for (const std::string& c : chunks) out += c;
  return out;
}

TEST(Atlas, RefusesFilesWhoseStructureOrImageDataIsWrong) {
  const PngLayout layout = gradient();
  const std::string raw = pngRawData(layout);
  const std::string data = zlibOf(raw);
  const std::string end = pngChunk("IEND", "");
  const std::string good = withChunks(layout, {pngChunk("IDAT", data), end});
  ASSERT_NE(atlas(good), nullptr);

  // Changes the lowest bit of one byte in a copy and leaves the source as it was.
  auto flipped = [](std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    return bytes;
  };
  std::string badAdler = data;
  // A zlib stream ends with its Adler-32, so this spoils the sum inside the stream before a chunk
  // is built around it.
  badAdler.back() = static_cast<char>(badAdler.back() ^ 1);
  PngLayout grey = uniform(128, 128, 0, 8, {9});
  PngLayout rgba = gradient(6);
  PngLayout paletted = uniform(128, 128, 3, 8, {1});
  const std::string greyData = pngChunk("IDAT", zlibOf(pngRawData(grey)));
  const std::string rgbaData = pngChunk("IDAT", zlibOf(pngRawData(rgba)));
  const std::string paletteData = pngChunk("IDAT", zlibOf(pngRawData(paletted)));
  const std::string twoEntries = pngChunk("PLTE", std::string(6, '\x40'));
  // The signature is 8 bytes and the header chunk 25: 4 for the length, 4 for the type, 13 of data
  // and 4 for the checksum.
  std::string huge = good.substr(0, 33);  // signature and header
  huge += std::string("\x7F\xFF\xFF\xFF" "IDAT", 8);

  struct Case {
    const char* name;
    std::string bytes;
  };
  // Offsets follow from the chunk layout. The header's checksum starts at 8 + 4 + 4 + 13 = 29. An
  // empty end chunk is 12 bytes long, so the byte 13 from the end is the last of the data
  // checksum. A row of this RGB picture is one filter byte and 128 * 3 samples, 385 bytes. A
  // capital first letter marks a chunk as critical, which is why an unknown "ZZZZ" is refused.
  const Case cases[] = {
      {"header checksum", flipped(good, 29)},
      {"data checksum", flipped(good, good.size() - 13)},
      {"end checksum", flipped(good, good.size() - 1)},
      {"ancillary checksum",
       withChunks(layout, {flipped(pngChunk("tEXt", "Title\0x"), 14), pngChunk("IDAT", data), end})},
      {"data chunk claims 2 GiB", huge},
      {"cut inside the last checksum", good.substr(0, good.size() - 2)},
      {"no end chunk", good.substr(0, good.size() - 12)},
      {"wrong Adler-32", withChunks(layout, {pngChunk("IDAT", badAdler), end})},
      {"a row too many", withChunks(layout, {pngChunk("IDAT", zlibOf(raw + raw.substr(0, 385))), end})},
      {"a byte too few", withChunks(layout, {pngChunk("IDAT", zlibOf(raw.substr(1))), end})},
      {"bytes after the stream", withChunks(layout, {pngChunk("IDAT", data + std::string(2, '\0')), end})},
      {"a second stream", withChunks(layout, {pngChunk("IDAT", data), pngChunk("IDAT", data), end})},
      {"data in two runs",
       withChunks(layout, {pngChunk("IDAT", data.substr(0, 9)), pngChunk("tEXt", "a\0b"),
                           pngChunk("IDAT", data.substr(9)), end})},
      {"no data", withChunks(layout, {pngChunk("IDAT", ""), end})},
      {"unknown critical chunk", withChunks(layout, {pngChunk("ZZZZ", "x"), pngChunk("IDAT", data), end})},
      {"iPhone chunk", withChunks(layout, {pngChunk("CgBI", "\x50\x00\x20\x06"), pngChunk("IDAT", data), end})},
      {"a name that is no name", withChunks(layout, {pngChunk("t3Xt", ""), pngChunk("IDAT", data), end})},
      {"second header", withChunks(layout, {good.substr(8, 25), pngChunk("IDAT", data), end})},
      {"end chunk with data", withChunks(layout, {pngChunk("IDAT", data), pngChunk("IEND", "x")})},
      {"palette in a grey picture", withChunks(grey, {twoEntries, greyData, end})},
      {"transparency in an RGBA picture", withChunks(rgba, {pngChunk("tRNS", std::string(6, '\0')), rgbaData, end})},
      {"palette picture without a palette", withChunks(paletted, {paletteData, end})},
      {"more alphas than entries", withChunks(paletted, {twoEntries, pngChunk("tRNS", "\x01\x02\x03"), paletteData, end})},
      {"alphas before the palette", withChunks(paletted, {pngChunk("tRNS", "\x01"), twoEntries, paletteData, end})},
      {"palette after the data", withChunks(paletted, {twoEntries, paletteData, twoEntries, end})},
      {"empty palette", withChunks(paletted, {pngChunk("PLTE", ""), paletteData, end})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(atlas(c.bytes), nullptr);
  }
}

TEST(Atlas, RefusesImageDataThatInflatesFarBeyondThePicture) {
  // 16 MiB of zeros in about 16 KiB, behind the header of a 128 x 128 grey picture that
  // needs 16,512 bytes.
  const PngLayout layout = uniform(128, 128, 0, 8, {0});
  const std::string bomb = zlibOf(std::string(16 << 20, '\0'));
  // Confirms that the input itself is small, so the excess lies only in what it inflates to.
  ASSERT_LT(bomb.size(), 100000u);
  EXPECT_EQ(atlas(withChunks(layout, {pngChunk("IDAT", bomb), pngChunk("IEND", "")})), nullptr);
}

// The palette has two entries, so indexes 0 and 1 are valid. A bad index doesn't refuse the whole
// picture: that pixel becomes clear, with all four bytes 0, and its neighbours keep their colours.
TEST(Atlas, AnIndexPastThePaletteGivesAClearPixel) {
  PngLayout layout = uniform(128, 128, 3, 8, {1});
  layout.pixels[0] = 0;
  layout.pixels[1] = 2;    // one past the last entry
  layout.pixels[2] = 255;  // far past it
  layout.palette = {10, 20, 30, 40, 50, 60};
  for (bool withAlphas : {false, true}) {
    SCOPED_TRACE(withAlphas ? "with transparency" : "opaque palette");
    // The single alpha belongs to entry 0. Entry 1 has none and counts as opaque, so pixel 3 is
    // expected to be the same in both rounds.
    layout.alphas = withAlphas ? std::vector<uint8_t>{255} : std::vector<uint8_t>{};
    auto sheet = atlas(makePng(layout));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(at(*sheet, 0, 0), (Pixel{30, 20, 10, 255}));
    EXPECT_EQ(at(*sheet, 1, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(*sheet, 2, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(*sheet, 3, 0), (Pixel{60, 50, 40, 255}));
  }
}

TEST(Atlas, ReadsEveryValidLayoutOfTheSamePictureAlike) {
  const PngLayout layout = gradient(6);
  // The simplest layout serves as the reference for all the others.
  auto plain = atlas(makePng(layout));
  ASSERT_NE(plain, nullptr);
  const std::string data = zlibOf(pngRawData(layout));
  PngLayout interlaced = layout;
  interlaced.interlaced = true;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The image data is one stream however it is divided: a split after 7 bytes and empty chunks
  // between the parts change nothing. A small first letter, as in "zzZz", marks a chunk that a
  // reader may skip, and whatever follows the end chunk is ignored.
  const Case cases[] = {
      {"data split over chunks, some empty",
       withChunks(layout, {pngChunk("tEXt", "Title\0sheet"), pngChunk("IDAT", ""), pngChunk("IDAT", data.substr(0, 7)),
                           pngChunk("IDAT", ""), pngChunk("IDAT", data.substr(7)), pngChunk("IEND", "")})},
      {"ancillary chunks after the data", withChunks(layout, {pngChunk("IDAT", data), pngChunk("zzZz", "private"),
                                                              pngChunk("IEND", "")})},
      {"bytes after the end", makePng(layout) + "trailing"},
      {"interlaced", makePng(interlaced)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = atlas(c.bytes);
    ASSERT_NE(sheet, nullptr);
    // Compares whole buffers. Colour and alpha both vary over the gradient, so a misplaced pixel
    // or a wrong interlacing pass would show.
    EXPECT_EQ(sheet->data, plain->data);
  }
}

}  // namespace

