/*
 * Checks text conversion between UTF-8 and UTF-16 in both directions. The tables run widen against
 * buffers of a stated size, then compare it with widenExact on the same input, so length limits
 * and malformed bytes are tested apart. Fixed strings then pin the exact output of widen and
 * narrow.
 */
#include <gtest/gtest.h>

#include <string>

#include "native/win32/text.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct WidenCase {
  const char* name;
  std::string text;
  int32_t units;
  bool fits;
  size_t length;  // in UTF-16 units when it fits
};

// Texts that need more units than the buffer holds, terminator included, become empty.
TEST(Widen, FitsOrBecomesEmpty) {
  const std::string han = "汉";           // 3 bytes, 1 unit
  const std::string emoji = "\xF0\x9F\x90\xBE";  // 4 bytes, 2 units (a surrogate pair)
  // Limits count UTF-16 units, not bytes or characters: 127 pairs and one letter make 255 units
  // and fill 256 with the terminator, while 128 pairs would need 257.
  const WidenCase cases[] = {
      {"empty", "", 256, true, 0},
      {"255 ASCII", std::string(255, 'a'), 256, true, 255},
      {"256 ASCII", std::string(256, 'a'), 256, false, 0},
      {"255 Chinese", repeat(han, 255), 256, true, 255},
      {"256 Chinese", repeat(han, 256), 256, false, 0},
      {"pairs to 255", repeat(emoji, 127) + "a", 256, true, 255},
      {"pairs to 256", repeat(emoji, 128), 256, false, 0},
      {"4095 for a link", std::string(4095, 'u'), 4096, true, 4095},
      {"4096 for a link", std::string(4096, 'u'), 4096, false, 0},
  };
  for (const WidenCase& c : cases) {
    // The filler makes an untouched buffer measure c.units long, so a refused text passes only if
    // widen really wrote an empty string.
    std::wstring out(size_t(c.units), L'#');
    EXPECT_EQ(widen(c.text.c_str(), out.data(), c.units), c.fits) << c.name;
    EXPECT_EQ(std::wcslen(out.c_str()), c.length) << c.name;
  }
}

// Ill-formed UTF-8 is replaced by widen and refused by widenExact, which leaves the
// empty string; well-formed text converts the same with both.
TEST(Widen, ExactRefusesIllFormedText) {
  struct ExactCase {
    const char* name;
    std::string text;
    bool wellFormed;
  };
  // The literal "a\x80" "b" is split because b is a hex digit and would otherwise join the escape.
  const ExactCase cases[] = {
      {"ASCII", "https://a.example/?q=1", true},
      {"Chinese", "绒绒湾", true},
      {"a surrogate pair", "\xF0\x9F\x90\xBE", true},
      {"a lone continuation byte", "a\x80" "b", false},
      {"a cut sequence", "a\xE6\xB1", false},
      {"an overlong slash", "\xC0\xAF", false},
      {"an encoded surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
  };
  for (const ExactCase& c : cases) {
    // Every case fits easily in 64 units, so a refusal by widenExact can't come from length.
    wchar_t loose[64], exact[64];
    ASSERT_TRUE(widen(c.text.c_str(), loose, 64)) << c.name;
    EXPECT_EQ(widenExact(c.text.c_str(), exact, 64), c.wellFormed) << c.name;
    if (c.wellFormed) {
      EXPECT_STREQ(exact, loose) << c.name;
    } else {
      EXPECT_STREQ(exact, L"") << c.name;
      EXPECT_NE(std::wcschr(loose, L'\uFFFD'), nullptr) << c.name;
    }
  }
}

TEST(Widen, ConvertsChinese) {
  wchar_t out[256];
  ASSERT_TRUE(widen("绒绒湾 · 轻量版", out, 256));
  EXPECT_STREQ(out, L"\u7ed2\u7ed2\u6e7e \u00b7 \u8f7b\u91cf\u7248");
}

TEST(Narrow, ConvertsToUtf8) {
  EXPECT_EQ(narrow(L"--bench"), "--bench");
  // With 16-bit wchar_t the last character is a surrogate pair, which must become one four-byte
  // sequence.
  EXPECT_EQ(narrow(L"C:\\\u6570\u636e\\\U0001F43E"), "C:\\数据\\\xF0\x9F\x90\xBE");
  EXPECT_EQ(narrow(L""), "");
}

}  // namespace
