/*
 * Compares the encoder's output byte for byte with the expected JSON text: escapes, repair of
 * broken UTF-8, compact layout and key order.
 */
#include <gtest/gtest.h>

#include "base/json_write.h"
#include "base/utf8.h"

namespace {

std::string encodedString(const std::string& s) { return encodeJson(nlohmann::json(s)); }

TEST(JsonWrite, StringsUseTheUsualAndTheExtraEscapes) {
  // Beyond what JSON demands, "<", ">", "&", U+2028 and U+2029 are escaped. U+2027 and U+202A lie
  // just outside that pair and show that it is not widened.
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain", R"("plain")"},
      {"a<b>&c", R"("a\u003cb\u003e\u0026c")"},
      {"\xE2\x80\xA8|\xE2\x80\xA9", R"("\u2028|\u2029")"},
      {"\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""},  // the neighbours stay
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"\x7f", "\"\x7f\""},
      {"吐司 · 柯基", "\"吐司 · 柯基\""},
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(encodedString(c.in), c.want) << testing::PrintToString(c.in);
}

TEST(JsonWrite, IllFormedUtf8BecomesReplacementCharacters) {
  // The same runs as the file-name repair, so both parts of the program agree.
  for (std::string in : {"\xE4\xB8", "\xE4\xB8x", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                         "\x80\x80<", "ok\xF0\x9F\x90"})
    EXPECT_EQ(encodedString(in), encodedString(fixUtf8(in))) << testing::PrintToString(in);
  // A literal result as well, since the comparison above would also pass if both repairs were
  // wrong in the same way. E4 B8 is one cut sequence and gives one replacement.
  EXPECT_EQ(encodedString("\xE4\xB8x<"), "\"\xEF\xBF\xBDx\\u003c\"");
}

TEST(JsonWrite, CompactWithPlainIntegersAndEscapedKeys) {
  // The ordered type keeps the order of insertion, z before a; the plain type further down sorts
  // by byte, which puts "B" before "a".
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["z"] = INT64_MIN;
  doc["a<"] = nlohmann::ordered_json::array({INT64_MAX, 0, -1, true, nullptr});
  doc["m"] = nlohmann::ordered_json::object();
  EXPECT_EQ(encodeJson(doc),
            R"({"z":-9223372036854775808,"a\u003c":[9223372036854775807,0,-1,true,null],"m":{}})");
  nlohmann::json sorted = {{"b", 1}, {"B", 2}, {"a", 3}};
  EXPECT_EQ(encodeJson(sorted), R"({"B":2,"a":3,"b":1})");
}

}  // namespace
