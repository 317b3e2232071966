/*
 * Pins the two steps of judging a URL: parseUrl splits text into parts or refuses it, and
 * isLowerDnsName decides whether a host is a plain lower-case DNS name. The parser does not
 * normalize the host, so "A.Example" and "a%2Eexample" come through as written and it takes the
 * second check to refuse them.
 */
#include <gtest/gtest.h>

#include "base/url.h"

namespace {

// Apart from the scheme, which is lower-cased, parts keep their spelling and escapes. Delimiters
// are dropped, including the brackets of an IP literal, and a fragment ends the query without
// becoming part of it. The first "/", "?" or "#" ends the authority, so the "@" in "?x=/y@z" does
// not start a host.
TEST(Url, SplitsTheAuthorityAsTheGenericSyntaxDoes) {
  struct Case {
    const char* text;
    const char* userInfo;  // null: none
    const char* host;
    const char* port;      // null: none
    const char* path;
    const char* query;     // null: none
  } cases[] = {
      {"https://a.example/x/y", nullptr, "a.example", nullptr, "/x/y", nullptr},
      {"HTTPS://A.Example", nullptr, "A.Example", nullptr, "", nullptr},
      {"https://a.example:443/", nullptr, "a.example", "443", "/", nullptr},
      {"https://a.example:/", nullptr, "a.example", "", "/", nullptr},
      {"https://u:p@a.example/", "u:p", "a.example", nullptr, "/", nullptr},
      {"https://@a.example/", "", "a.example", nullptr, "/", nullptr},
      {"https://[::1]:8443/p", nullptr, "::1", "8443", "/p", nullptr},
      {"https://[2001:db8::ffff:1.2.3.4]/", nullptr, "2001:db8::ffff:1.2.3.4", nullptr, "/",
       nullptr},
      {"https://[::ffff:255.0.10.255]/", nullptr, "::ffff:255.0.10.255", nullptr, "/", nullptr},
      {"https://a.example?x=/y@z", nullptr, "a.example", nullptr, "", "x=/y@z"},
      {"https://a.example/p?q#f", nullptr, "a.example", nullptr, "/p", "q"},
      {"https://a%2Eexample/", nullptr, "a%2Eexample", nullptr, "/", nullptr},
      {"https://a.example/p%20q", nullptr, "a.example", nullptr, "/p%20q", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = parseUrl(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_TRUE(url->hasAuthority);
    EXPECT_EQ(url->hasUserInfo, c.userInfo != nullptr);
    // The guard is needed because comparing a std::string with a null char pointer is undefined.
    if (c.userInfo) {
      EXPECT_EQ(url->userInfo, c.userInfo);
    }
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->hasPort, c.port != nullptr);
    if (c.port) {
      EXPECT_EQ(url->port, c.port);
    }
    EXPECT_EQ(url->path, c.path);
    EXPECT_EQ(url->hasQuery, c.query != nullptr);
    if (c.query) {
      EXPECT_EQ(url->query, c.query);
    }
  }
  auto ip = parseUrl("https://[::1]/");
  ASSERT_TRUE(ip);
  // The host is now "::1" without its brackets, so this flag records that it was written as a
  // literal.
  EXPECT_TRUE(ip->ipLiteral);
  auto noAuthority = parseUrl("https:a.example/p");
  ASSERT_TRUE(noAuthority);
  EXPECT_FALSE(noAuthority->hasAuthority);
  // Without "//" the would-be host lands in the path and the text still parses, so a caller that
  // needs a host must check hasAuthority and not just success.
  EXPECT_EQ(noAuthority->path, "a.example/p");
}

TEST(Url, RefusesWhatTheGenericSyntaxDoesNotAllow) {
  // Most rows break one rule in an otherwise good URL. The limits meet the accepted rows above:
  // 255 and a lone 0 are good octets while 256 and 02 are not, and an IPv6 address has eight
  // groups, so nine are too many and "::" beside eight has nothing to stand for.
  const char* cases[] = {
      "",
      "a.example/p",                   // no scheme
      "://a.example/",                 // empty scheme
      "1https://a.example/",           // scheme must start with a letter
      "ht tps://a.example/",
      "https://a.example\\@b.example/",  // backslash
      "https://a.example/p\\q",
      "https://a.example/p q",         // space
      "https://a.exa mple/",
      "https://a.example/\r\n",
      "https://a.example/%",           // incomplete escapes
      "https://a.example/%4",
      "https://a.example/%zz",
      "https://a%2.example/",
      "https://a@b@c.example/",        // "@" inside the user information
      "https://a.example:44x/",        // port not digits
      "https://a.example:443:443/",
      "https://a.example:-1/",
      "https://[::1/",                 // unclosed bracket
      "https://[::1]x/",               // junk after the literal
      "https://[1:2:3:4:5:6:7:8:9]/",  // IPv6 too long
      "https://[1::2::3]/",            // two elisions
      "https://[12345::]/",            // group of five digits
      "https://[::1.2.3.256]/",
      "https://[::1.02.3.4]/",          // an octet with a leading zero
      "https://[1:2:3:4::5:6:7:8]/",    // "::" standing for no group at all
      "https://[v1.x]/",               // future forms refused
      "https://[a.example]/",
      "https://\xE4.example/",         // raw non-ASCII
      "https://a.example/\xC3\xA4",
      "https://a.example/<script>",
      "https://a.example/p#f#g",
      "https://a.example/{x}",
  };
  for (const char* c : cases) EXPECT_FALSE(parseUrl(c)) << c;
  // An embedded NUL is not a URL character either.
  EXPECT_FALSE(parseUrl(std::string_view("https://a.example/\0x", 20)));
}

// A label has 1 to 63 characters from a-z, 0-9 and "-", with no hyphen at either end. Empty labels
// are refused, which rules out a leading, doubled or trailing dot.
TEST(Url, LowerDnsNames) {
  struct Case {
    std::string host;
    bool want;
  } cases[] = {
      {"eu.files.example", true},
      {"a", true},
      {"x-1.y2", true},
      {std::string(63, 'a') + ".b", true},
      {std::string(64, 'a') + ".b", false},
      {"", false},
      {".a", false},
      {"a.", false},
      {"a..b", false},
      {"-a.b", false},
      {"a-.b", false},
      {"A.b", false},
      {"a_b.c", false},
      {"a%2eb", false},
      {"a b", false},
      {"::1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLowerDnsName(c.host), c.want) << c.host;
  std::string long253, long255;
  // 63 times the four characters of "abc." is 252, and the final "a" makes 253. The labels stay
  // short, so the longer names below can fail only on total length.
  for (int i = 0; i < 63; ++i) long253 += "abc.";
  long253 += "a";  // 253 characters
  EXPECT_TRUE(isLowerDnsName(long253));
  EXPECT_FALSE(isLowerDnsName(long253 + "b"));
  EXPECT_FALSE(isLowerDnsName(long253 + "bc"));
}

}  // namespace
