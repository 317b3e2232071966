/*
 * Tests the hex checks: an ID needs exactly 32 hex digits, while the general check sets no length
 * and accepts empty text.
 */
#include <gtest/gtest.h>

#include "base/hex.h"

namespace {

TEST(Hex, IdsAreExactly32HexDigitsOfEitherCase) {
  struct Case {
    std::string id;
    bool want;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef", true},
      {"0123456789ABCDEF0123456789ABCDEF", true},
      {"0123456789aBcDeF0123456789AbCdEf", true},
      {std::string(31, 'a'), false},
      {std::string(33, 'a'), false},
      {"0123456789abcdef0123456789abcdeg", false},
      {"0123456789abcdef0123456789abcde ", false},
      {"toast", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isID(c.id), c.want) << c.id;
}

TEST(Hex, IsHexChecksEveryCharacter) {
  EXPECT_TRUE(isHex(""));
  EXPECT_TRUE(isHex("09afAF"));
  EXPECT_FALSE(isHex("0x1"));
  // The explicit length keeps the NUL inside the string; without it the text would end after "a"
  // and pass.
  EXPECT_FALSE(isHex(std::string("a\0b", 3)));
}

}  // namespace
