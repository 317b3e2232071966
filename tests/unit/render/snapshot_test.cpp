// snapshot and the PNG encoding behind it: a 512 x 512 truecolour PNG with straight
// alpha, overwritten in place, and the error texts.
#include "render/snapshot.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <iterator>
#include <system_error>

#include "core_fixture.h"
#include "render/atlas.h"
#include "render/frame.h"
#include "render/png.h"
#include "render/rig.h"
#include "scene.h"

namespace {

// An unopened file yields an empty string rather than an error, so the callers' size or null
// checks are what catch a missing picture.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PNG stores its integers high byte first. The cast to uint8_t keeps a char above 127 from
// sign-extending over the bytes gathered so far. Bytes 00 00 02 00 give 2 << 8 = 512. The caller
// must make sure that four bytes exist from `at` on.
uint32_t big32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

using Snapshot = CoreTest;

TEST_F(Snapshot, WritesA512TruecolourPngWithAlphaOverAnyOldFile) {
  auto path = dir / "00.png";
  std::ofstream(path, std::ios::binary) << std::string(3 << 20, 'x');  // longer than any picture
  ASSERT_EQ(snapshot(*newPet("toast"), path), std::nullopt);

  std::string png = slurp(path);
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(big32(png, 16), 512u);
  EXPECT_EQ(big32(png, 20), 512u);
  EXPECT_EQ(png[24], 8);  // bits per sample
  EXPECT_EQ(png[25], 6);  // truecolour with alpha

  int w = 0, h = 0, n = 0;
  stbi_uc* rgba = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                        static_cast<int>(png.size()), &w, &h, &n, 4);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 512);
  for (size_t corner : {size_t{0}, size_t{511}, size_t{511 * 512}, size_t{512 * 512 - 1}})
    EXPECT_EQ(rgba[corner * 4 + 3], 0) << corner;
  stbi_image_free(rgba);
  // The file is the picture and nothing more: none of the old bytes is left after it,
  // which a decoder would not notice.
  EXPECT_EQ(png, encodePng(frameBuffer, 512).value_or("?"));
}

TEST_F(Snapshot, HoldsExactlyThePreviewFrame) {
  // Every species in the astronaut outfit, whose glass helmet is translucent: decoding
  // the file and premultiplying again gives back frame(pet, 512, 512, 1.1) byte for byte.
  static const std::optional<std::string> loaded = loadRig();
  // loadRig returns an error text or nothing. The function-local static runs it once for this
  // test, however often the test is repeated in one process.
  ASSERT_EQ(loaded, std::nullopt);
  for (const char* id : {"toast", "mochi", "mint"}) {
    SCOPED_TRACE(id);
    auto pet = newPet(id);
    pet->Suit = 6;
    auto path = dir / (std::string(id) + ".png");
    ASSERT_EQ(snapshot(*pet, path), std::nullopt);
    // atlas decodes the PNG and premultiplies, which brings the pixels back to the form and
    // channel order of frameBuffer.
    auto sheet = atlas(slurp(path));
    ASSERT_NE(sheet, nullptr);
    // frame draws into the shared frameBuffer, so the comparison must come before the next call
    // that draws there.
    frame(*pet, 512, 512, 1.1);
    ASSERT_EQ(sheet->data, std::vector<uint8_t>(frameBuffer, frameBuffer + 512 * 512 * 4));
    // Counting the partly transparent pixels keeps the test from passing on a picture without the
    // helmet, where straight and premultiplied colours would be the same.
    int translucent = 0;
    for (size_t i = 3; i < sheet->data.size(); i += 4)
      translucent += sheet->data[i] > 0 && sheet->data[i] < 255;
    EXPECT_GT(translucent, 1000);
  }
}

TEST_F(Snapshot, PlainOutfitIsOpaqueOnATransparentGround) {
  static const std::optional<std::string> loaded = loadRig();
  ASSERT_EQ(loaded, std::nullopt);
  auto path = dir / "00.png";
  ASSERT_EQ(snapshot(*newPet("toast"), path), std::nullopt);
  auto sheet = atlas(slurp(path));
  ASSERT_NE(sheet, nullptr);
  int opaque = 0;
  // Starting at 3 and stepping by 4 visits the alpha bytes only, and i / 4 in the message is the
  // pixel's index.
  for (size_t i = 3; i < sheet->data.size(); i += 4) {
    ASSERT_TRUE(sheet->data[i] == 0 || sheet->data[i] == 255) << i / 4;
    opaque += sheet->data[i] == 255;
  }
  // About a fifth of the 262144 pixels, so an empty or nearly empty picture cannot pass.
  EXPECT_GT(opaque, 50000);
  EXPECT_EQ(sheet->data[3], 0);
}

TEST_F(Snapshot, PicturePetIsWrittenAsItsSprite512Across) {
  // A 256-pixel sheet, cell 0 coded by position: at rest the cell's 128 pixels span the
  // whole 512-pixel picture, four picture pixels to a sheet pixel.
  auto sheet = std::make_shared<Atlas>();
  sheet->side = 256;
  sheet->data.resize(256 * 256 * 4);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = sheet->data.data() + (y * 256 + x) * 4;
      // Red or blue, the first channel carries x and the second y, which lets a written pixel name
      // the sheet pixel it came from. Alpha 255 keeps premultiplying from changing the values.
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 90, p[3] = 255;
    }
  auto pet = newPet("custom-art");
  pet->pic = sheet;
  auto path = dir / "pic.png";
  ASSERT_EQ(snapshot(*pet, path), std::nullopt);
  auto written = atlas(slurp(path));
  ASSERT_NE(written, nullptr);
  // Steps of 7 and 5 share no factor with 4, so the samples fall on every offset within a block of
  // four: x = 0, 5, 10, 15 expects 0, 1, 2, 3 and has offsets 0, 1, 2, 3.
  for (int y = 0; y < 512; y += 7)
    for (int x = 0; x < 512; x += 5) {
      const uint8_t* p = written->data.data() + (y * 512 + x) * 4;
      ASSERT_EQ(p[0], x / 4) << x << ", " << y;
      ASSERT_EQ(p[1], y / 4) << x << ", " << y;
      ASSERT_EQ(p[2], 90);
      ASSERT_EQ(p[3], 255);
    }
}

TEST(PngEncoding, StoresStraightAlpha) {
  struct Case {
    const char* name;
    std::array<uint8_t, 4> premultiplied;  // blue, green, red, alpha
    std::array<uint8_t, 4> stored;         // red, green, blue, alpha
  };
  // Straight colour is premultiplied * 255 / alpha, rounded. For the glass, 45 * 255 / 50 = 229.5
  // is stored as 230, 39 gives 198.9 and so 199, and 27 gives 137.7 and so 138. Alpha 0 has
  // nothing to divide by and must come out as zeros.
  const Case cases[] = {
      {"opaque", {10, 20, 30, 255}, {30, 20, 10, 255}},
      {"nothing", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"glass over nothing", {45, 39, 27, 50}, {138, 199, 230, 50}},
      {"half red", {0, 0, 128, 128}, {255, 0, 0, 128}},
  };
  Image image(4);
  // The cases lie side by side in the top row, so case i is decoded again at byte i * 4.
  for (size_t i = 0; i < std::size(cases); ++i) std::copy_n(cases[i].premultiplied.data(), 4, image.at(i, 0));
  auto png = encodePng(image.bytes.data(), 4);
  ASSERT_TRUE(png);
  int w = 0, h = 0, n = 0;
  stbi_uc* rgba = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png->data()),
                                        static_cast<int>(png->size()), &w, &h, &n, 4);
  ASSERT_NE(rgba, nullptr);
  // n is the channel count of the file itself, not the four requested, so this shows that alpha
  // was really stored.
  EXPECT_EQ(n, 4);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ((std::array<uint8_t, 4>{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]}),
              cases[i].stored);
  }
  stbi_image_free(rgba);
}

TEST(PngEncoding, RoundTripsEveryPremultipliedPixelThroughTheAtlas) {
  // Row a, column c holds grey c at alpha a, for every c up to a.
  Image image(256);
  // A premultiplied colour cannot exceed its alpha, so c <= a covers all 32896 valid pairs. Grey
  // 27 at alpha 50 is stored as 138, and 138 * 50 / 255 = 27.06 must return as 27.
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c <= a; ++c) {
      uint8_t* p = image.at(c, a);
      p[0] = p[1] = p[2] = static_cast<uint8_t>(c);
      p[3] = static_cast<uint8_t>(a);
    }
  auto png = encodePng(image.bytes.data(), 256);
  ASSERT_TRUE(png);
  auto sheet = atlas(*png);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->data, image.bytes);
}

TEST_F(Snapshot, ReportsTheSystemsTextWhenTheFileCannotBeCreated) {
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string error;
  };
  // The expected texts come from the same system category for each error number, so the test does
  // not depend on the C library's wording.
  const Case cases[] = {
      {"missing folder", dir / "missing" / "00.png", std::generic_category().message(ENOENT)},
      {"a folder", dir, std::generic_category().message(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(snapshot(*newPet("mint"), c.path), c.error);
  }
  // The folder is empty here, so a cleanup that removed the target path after the failure would
  // have succeeded in deleting it.
  EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST_F(Snapshot, ReportsPngWhenWritingFailsAndSparesDevices) {
  // On Linux this device opens normally and fails each write for lack of space, so the error
  // arises after the file was opened and is "png", not a system text.
  ASSERT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_EQ(snapshot(*newPet("toast"), "/dev/full"), "png");
  // Removing a partial file must not extend to a device node, which a test run as root could
  // really delete.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// Run in a child process: a 100-byte file size limit makes the write fail part way.
// Exits 0 when snapshot said "png" and left no file behind.
[[noreturn]] void snapshotUnderSizeLimit(const Pet& pet, const std::filesystem::path& path) {
  // The signal's default action would kill the process at the limit. Ignored, it lets the write
  // return an error that snapshot can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 100;
  setrlimit(RLIMIT_FSIZE, &limit);
  bool failed = snapshot(pet, path) == "png";
  // _Exit ends the child without running exit handlers or static destructors that belong to the
  // parent's test run.
  std::_Exit(failed && !std::filesystem::exists(path) ? 0 : 1);
}

TEST_F(Snapshot, LeavesNoPartialFileWhenWritingFails) {
  auto pet = newPet("toast");
  // The size limit and the ignored signal last as long as their process, so they are set in a
  // child where later tests do not feel them.
  EXPECT_EXIT(snapshotUnderSizeLimit(*pet, dir / "01.png"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
