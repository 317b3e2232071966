/*
 * Pins which texts fromBase64 and fromHex accept and the bytes they give. Empty text is accepted
 * by both and yields an empty vector, so only has_value() tells a refusal from no data.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/base64.h"
#include "base/hex.h"

namespace {

std::string asText(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(Codec, Base64DecodesCanonicalText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& c : cases) {
    auto got = fromBase64(c.in);
    ASSERT_TRUE(got.has_value()) << c.in;
    EXPECT_EQ(asText(*got), c.out) << c.in;
  }
}

TEST(Codec, Base64RefusesEveryOtherShape) {
  // Several of these have a good length and alphabet but stray bits before the padding: in "Zh=="
  // the h is 33 = 100001, whose last four bits fill no byte and must be zero, as they are in
  // "Zg==".
  for (const char* bad : {"Zg=", "Zg", "Z===", "====", "Zm9v\n", " Zm9v", "Zm 9v", "Zh==", "ZI==",
                          "Zm9=", "ZmC=", "-_-_", "Zg==Zg==", "Zm9v=", "Zm=v", "Zm9vYmFy\r\n", "@@@@"}) {
    EXPECT_FALSE(fromBase64(bad).has_value()) << bad;
  }
  // A 44-character key decodes to exactly 32 bytes.
  auto key = fromBase64("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->size(), 32u);
  // Each leading "1" stands for 110101, so the first eight bits are 11010111 = 0xd7.
  EXPECT_EQ((*key)[0], 0xd7);
}

TEST(Codec, HexDecodesEitherCaseAndRefusesOddOrForeignText) {
  EXPECT_EQ(fromHex("00ff7Fa0"), (std::vector<std::uint8_t>{0x00, 0xff, 0x7f, 0xa0}));
  EXPECT_EQ(fromHex(""), std::vector<std::uint8_t>{});
  for (const char* bad : {"0", "abc", "0g", "0x00", " 00", "00 "}) {
    EXPECT_FALSE(fromHex(bad).has_value()) << bad;
  }
}

}  // namespace
