/*
 * Pins the JSON reading layer from text to typed values: parseJson turns text into a document or
 * refuses it, member finds a name in an object, and the decode overloads copy a value into a C++
 * variable. Broken characters inside strings are repaired, while broken structure and repeated
 * names fail the whole document. In decoding, null or an absent value counts as success and keeps
 * what the variable held, so defaults survive; a value of the wrong type fails.
 */
#include <gtest/gtest.h>

#include "base/json_read.h"

namespace {

// A failed parse is recorded but does not stop the test, because a function that returns a value
// cannot use ASSERT_TRUE; the caller goes on with a null document.
Json parsed(std::string_view text) {
  auto doc = parseJson(text);
  EXPECT_TRUE(doc) << text;
  return doc.value_or(Json());
}

TEST(JsonRead, ParseRefusesAnythingButOneValue) {
  // The last text fails for its missing closing quote, not for the lone surrogate, which the next
  // test accepts in a closed string.
  for (std::string_view text : {"", " ", "[1,", "[1] [2]", "{\"a\":1,}", "nul", "'a'", "[1]x",
                                "[\"\\u12\"]", "[\"\\x\"]", "[\xFF]", "\"\\ud800"})
    EXPECT_FALSE(parseJson(text)) << text;
  EXPECT_TRUE(parseJson(" null "));
  EXPECT_TRUE(parseJson("[1,{\"a\":[]}]"));
}

TEST(JsonRead, BrokenTextInStringsReadsAsReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    // The count of replacements follows UTF-8's rules: E5 90 is the valid start of a longer
    // sequence and becomes one, but A0 may not follow ED, so ED A0 80 becomes three. The first
    // literal is split before b because "\xFFb" would be read as one longer hex escape.
    std::string text, value;
  } cases[] = {
      {"a stray byte", "\"a\xFF" "b\"", "a" + fffd + "b"},
      {"a code page's two bytes", "\"\xC4\xE3\"", fffd + fffd},
      {"a cut sequence", "\"\xE5\x90\"", fffd},
      {"an encoded surrogate", "\"\xED\xA0\x80\"", fffd + fffd + fffd},
      {"a lone high surrogate", R"("\ud800")", fffd},
      {"a lone low surrogate", R"("x\uDC00y")", "x" + fffd + "y"},
      {"a high surrogate before a letter", R"("\ud83dA")", fffd + "A"},
      {"two high surrogates", R"("\ud83d\ud83d\ude00")", fffd + "\xF0\x9F\x98\x80"},
      {"a pair", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"the highest pair", R"("\udbff\udfff")", "\xF4\x8F\xBF\xBF"},
      {"an escaped backslash before u", R"("\\ud800")", "\\ud800"},
      {"plain escapes", R"("\u00e9\n\"")", "\xC3\xA9\n\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second member repeats the text, so parsing must also carry on correctly after the first
    // repaired string.
    auto doc = parseJson("{\"k\":" + c.text + ",\"n\":" + c.text + "}");
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["k"], c.value);
    // In a name as in a value.
    auto named = parseJson("{" + c.text + ":1}");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->begin().key(), c.value);
  }
}

TEST(JsonRead, TwoMembersOfTheSameNameMakeTheDocumentUnreadable) {
  // In the last text both lone surrogates turn into U+FFFD, so names that differ in the source
  // collide after the repair and count as duplicates.
  for (std::string_view text : {R"({"X":"a","X":7})", R"({"X":7,"X":"a"})", R"({"X":7,"X":7})",
                                R"([{"a":{"b":1,"b":2}}])", R"({"\ud800":1,"\udc00":2})"})
    EXPECT_FALSE(parseJson(text)) << text;
  // Names are compared exactly; the same name in two objects is no duplicate.
  for (std::string_view text : {R"({"X":7,"x":8})", R"([{"a":1},{"a":2}])", R"({"a":{"a":1}})"})
    EXPECT_TRUE(parseJson(text)) << text;
}

// A parser that called itself once per bracket would need 200000 nested calls. The closed text
// also has its equally deep result destroyed here, so that must not exhaust the stack either.
TEST(JsonRead, DeepNestingParsesOrFailsWithoutOverflowingTheStack) {
  std::string open(200000, '[');
  EXPECT_FALSE(parseJson(open));
  EXPECT_TRUE(parseJson(open + std::string(200000, ']')));
}

TEST(JsonRead, MemberPrefersTheExactNameThenIgnoresCase) {
  Json obj = parsed(R"({"size":1,"Size":2,"SIZE":3,"id":"x","Édith":4})");
  ASSERT_TRUE(member(obj, "Size"));
  EXPECT_EQ(*member(obj, "Size"), 2);
  EXPECT_EQ(*member(obj, "size"), 1);
  // Keys sort by byte value, capitals first: "SIZE", "Size", "size". The first one gives 3, where
  // document order would have given 1.
  EXPECT_EQ(*member(obj, "sIZE"), 3);  // no exact match: the first in key order
  EXPECT_EQ(*member(obj, "ID"), "x");
  EXPECT_EQ(member(obj, "édith"), nullptr);  // only ASCII letters are folded
  EXPECT_EQ(member(obj, "Title"), nullptr);
  EXPECT_EQ(member(obj, "siz"), nullptr);
  // An array is not searched by index: "0" finds nothing, just as any name does in null.
  EXPECT_EQ(member(parsed("[1]"), "0"), nullptr);
  EXPECT_EQ(member(parsed("null"), "Size"), nullptr);
}

TEST(JsonRead, IntegersAreStrict) {
  struct Case {
    std::string text;
    bool ok;
    int64_t want;
  } cases[] = {
      {"5", true, 5},
      {"-0", true, 0},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 77},
      {"18446744073709551616", false, 77},
      {"1.5", false, 77},
      {"2.0", false, 77},
      {"1e2", false, 77},
      {"\"5\"", false, 77},
      {"true", false, 77},
      {"[5]", false, 77},
      {"{}", false, 77},
      {"null", true, 77},  // null leaves the value alone
  };
  for (const auto& c : cases) {
    Json value = parsed(c.text);
    // 77 marks an untouched variable, which is how the null row shows that nothing was written.
    // After a failure the variable is not compared.
    int64_t out = 77;
    EXPECT_EQ(decode(&value, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.want) << c.text;
    }
  }
  int64_t untouched = 77;
  // A null pointer is what member returns for a missing name, so its result can go straight into
  // decode and a missing member keeps the default.
  EXPECT_TRUE(decode(nullptr, untouched));
  EXPECT_EQ(untouched, 77);
}

TEST(JsonRead, OtherScalarsAreStrict) {
  bool b = false;
  std::string s = "keep";
  double d = 0;
  Json t = parsed("true"), one = parsed("1"), text = parsed("\"吐司\""), frac = parsed("-2.5"),
       null = parsed("null");
  EXPECT_TRUE(decode(&t, b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(decode(&one, b));
  EXPECT_FALSE(decode(&text, b));
  EXPECT_FALSE(decode(&one, s));
  EXPECT_TRUE(decode(&null, s));
  // Checks two calls at once: neither the refused number nor the accepted null has changed the
  // string.
  EXPECT_EQ(s, "keep");
  EXPECT_TRUE(decode(&text, s));
  EXPECT_EQ(s, "吐司");
  EXPECT_TRUE(decode(&frac, d));
  EXPECT_EQ(d, -2.5);
  // A whole number is accepted as a double, but the reverse is refused: 2.0 does not decode as an
  // integer.
  EXPECT_TRUE(decode(&one, d));
  EXPECT_EQ(d, 1.0);
  EXPECT_FALSE(decode(&text, d));
  EXPECT_FALSE(decode(&t, d));
}

TEST(JsonRead, ListsAndMapsCheckEveryElement) {
  std::vector<int64_t> list = {9};
  Json good = parsed("[1,null,3]"), bad = parsed("[1,\"2\"]"), obj = parsed("{}"),
       null = parsed("null");
  EXPECT_TRUE(decode(&good, list));
  // The old 9 is replaced, not appended to, and the null element becomes a fresh 0 instead of
  // being dropped, so positions are kept.
  EXPECT_EQ(list, (std::vector<int64_t>{1, 0, 3}));
  list = {9};
  EXPECT_FALSE(decode(&bad, list));
  EXPECT_FALSE(decode(&obj, list));
  EXPECT_TRUE(decode(&null, list));
  // The list is still {9} after the two refusals as well: in [1,"2"] the good first element was
  // not stored before the second one failed.
  EXPECT_EQ(list, (std::vector<int64_t>{9}));

  std::map<std::string, std::vector<int64_t>> map;
  Json nested = parsed(R"({"b":[2],"A":[1],"a":null})"), wrong = parsed(R"({"a":[1.5]})"),
       arr = parsed("[]");
  EXPECT_TRUE(decode(&nested, map));
  // Map keys are taken exactly, so "A" and "a" stay two entries, unlike in member, which can match
  // them to each other.
  EXPECT_EQ(map, (std::map<std::string, std::vector<int64_t>>{{"A", {1}}, {"a", {}}, {"b", {2}}}));
  EXPECT_FALSE(decode(&wrong, map));
  EXPECT_FALSE(decode(&arr, map));

  std::vector<std::map<std::string, int64_t>> listOfMaps;
  Json lm = parsed(R"([{"a":1},{}])");
  EXPECT_TRUE(decode(&lm, listOfMaps));
  EXPECT_EQ(listOfMaps, (std::vector<std::map<std::string, int64_t>>{{{"a", 1}}, {}}));
}

}  // namespace

// A record of another subsystem plugs into the list reader through its own overload.
struct Item {
  // The defaults matter: a null list element or an absent field leaves them in place and still
  // counts as decoded.
  int64_t N = 0;
  std::string Name;
};

// This overload must stay in the same namespace as Item: the list reader is a template defined
// earlier, in the header, and finds it through argument-dependent lookup.
bool decode(const Json* value, Item& out) {
  if (!value || value->is_null()) return true;
  // The first field that fails ends the reading, so out may be partly filled when this returns
  // false. Names match in either case, and members not asked for, such as "extra", are ignored.
  return value->is_object() && field(*value, "N", out.N) && field(*value, "Name", out.Name);
}

namespace {

TEST(JsonRead, RecordsDecodeThroughTheirOwnOverload) {
  std::vector<Item> items;
  Json good = parsed(R"([{"n":1,"name":"a","extra":true},{"N":2},null])");
  ASSERT_TRUE(decode(&good, items));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].N, 1);
  EXPECT_EQ(items[0].Name, "a");
  EXPECT_EQ(items[1].N, 2);
  EXPECT_EQ(items[2].N, 0);
  Json bad = parsed(R"([{"N":1},{"Name":3}])");
  EXPECT_FALSE(decode(&bad, items));
}

}  // namespace
