#include <gtest/gtest.h>

#include "base/utf8.h"

namespace {

const std::string fffd = "\xEF\xBF\xBD";

TEST(Utf8, FixKeepsWellFormedTextAndReplacesEachBrokenRun) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"plain ascii\x7f", "plain ascii\x7f"},
      {"吐司 \xF0\x9F\x90\xB6", "吐司 \xF0\x9F\x90\xB6"},        // three and four bytes
      {"a\xFF" "b", "a" + fffd + "b"},                              // never a lead byte
      {"\x80", fffd},                                               // stray continuation
      {"\xE4\xB8", fffd},                                           // truncated at the end
      {"\xE4\xB8x", fffd + "x"},                                    // broken by ASCII
      {"\xE4\xE4\xB8\xAD", fffd + "中"},                            // broken by a new lead
      {"\xC0\xAF", fffd + fffd},                                    // overlong "/"
      {"\xE0\x80\xAF", fffd + fffd + fffd},                         // overlong, three bytes
      {"\xED\xA0\x80", fffd + fffd + fffd},                         // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},              // above U+10FFFF
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},                     // U+10FFFF itself
      {"\xF0\x9F\x90", fffd},                                       // four bytes, one missing
      {"\xC2\x80\xDF\xBF", "\xC2\x80\xDF\xBF"},                     // U+0080 and U+07FF
      {"\xE0\xA0\x80\xEF\xBF\xBF", "\xE0\xA0\x80\xEF\xBF\xBF"},     // U+0800 and U+FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(fixUtf8(c.in), c.want) << testing::PrintToString(c.in);
}

TEST(Utf8, Utf16ConvertsPairsAndReplacesLoneSurrogates) {
  struct Case {
    std::u16string in;
    std::string want;
  } cases[] = {
      {u"", ""},
      {u"a\u00e9\u4e2d", "a\xC3\xA9中"},
      {u"\U0001F436", "\xF0\x9F\x90\xB6"},
      {u"\u007f\u0080\u07ff\u0800\uffff", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {std::u16string{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},  // the highest pair
      {std::u16string{0xD83D, u'x'}, fffd + "x"},  // high surrogate without its pair
      {std::u16string{0xDC36}, fffd},              // low surrogate alone
      {std::u16string{u'a', 0xD83D}, "a" + fffd},  // high surrogate at the end
  };
  for (const auto& c : cases) EXPECT_EQ(utf16To8(c.in), c.want) << testing::PrintToString(c.want);
}

}  // namespace
