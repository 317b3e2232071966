/*
 * Checks the network layer from the outside: which requests it refuses to send, what it passes to
 * the shell, and how it turns statuses and bodies into results or faults. The shell is a fake that
 * records each exchange and returns the answer a test has set, so a refusal shows as an empty
 * record and a sent request as an entry with its URL, token, body and limit. The three ways in are
 * request for raw bytes, api for calls under the API prefix with optional decoding, and remote for
 * downloads from the file host without a token.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "cloud/replies.h"
#include "cloud/transport.h"
#include "fake_shell.h"

namespace {

const std::string origin(serviceOrigin);
const std::string domain(fileHostDomain);
const std::string prefix = origin + "/api/";
const std::string download = origin + "/downloads/lite-windows-amd64.json";

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// The fake is shared between tests, so it is reset on both sides; a handler left in place would
// answer the next test's requests.
struct Transport : ::testing::Test {
  void SetUp() override { fake.reset(); }
  void TearDown() override { fake.reset(); }

  // The shell answers every exchange with this status and body.
  void answer(int32_t status, std::string body = {}) {
    // Captures by value because the handler runs long after answer has returned and its parameters
    // are gone. A later call to answer replaces the handler.
    fake.onHTTPS = [=](const std::string&, const std::string&, const std::string&,
                       std::string& reply) {
      reply = body;
      return status;
    };
  }
};

TEST_F(Transport, GuardsRefuseBeforeAnythingIsSent) {
  using namespace std::string_literals;
  struct Case {
    std::string what, url, token;
  } cases[] = {
      {"NUL in the URL", prefix + "me\0x"s, ""},
      {"CR in the URL", prefix + "me\r", ""},
      {"LF in the URL", prefix + "me\nHost: evil", ""},
      {"NUL in the token", prefix + "me", "abc\0def"s},
      {"CR in the token", prefix + "me", "abc\r"},
      {"LF in the token", prefix + "me", "abc\nX-Evil: 1"},
      {"scheme in capitals", "HTTPS://" + origin.substr(8) + "/api/me", ""},
      {"mixed-case scheme", "Https://" + origin.substr(8) + "/x", ""},
      {"plain http", "http://" + origin.substr(8) + "/api/me", ""},
      {"no scheme", origin.substr(8) + "/api/me", ""},
      {"empty URL", "", ""},
      {"token to the download area", download, "tok"},
      {"token to the file host", "https://eu." + domain + "/a", "tok"},
      {"token to a look-alike host", origin + ".evil.example/api/me", "tok"},
      {"token outside the API folder", origin + "/apix/me", "tok"},
      {"token to the bare origin", origin, "tok"},
      {"token with the API prefix in the query", "https://evil.example/?" + prefix, "tok"},
  };
  // A request that slipped past the guards would succeed with this answer, so it could not be
  // mistaken for a refusal.
  answer(200, "{}");
  for (const auto& c : cases) {
    auto got = request(c.url, c.token, std::nullopt, 100);
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error(), errInvalid) << c.what;
  }
  // errInvalid is also what a bad status gives, so only the empty record proves that nothing was
  // sent.
  EXPECT_TRUE(fake.exchanges.empty());
}

TEST_F(Transport, SendsWhatItWasGiven) {
  answer(200, "reply");
  // A body of nullopt makes a GET and any Json value makes a POST. The shell sees the difference
  // only as an empty or a filled body string.
  auto get = request(download, "", std::nullopt, 8192);
  ASSERT_TRUE(get);
  EXPECT_EQ(*get, "reply");
  auto post = request(prefix + "select", "tok", Json{{"id", "toast"}}, apiCap);
  ASSERT_TRUE(post);
  auto empty = request(prefix + "logout", "tok", Json::object(), apiCap);
  ASSERT_TRUE(empty);
  ASSERT_EQ(fake.exchanges.size(), 3u);
  EXPECT_EQ(fake.exchanges[0].url, download);
  EXPECT_EQ(fake.exchanges[0].token, "");
  EXPECT_EQ(fake.exchanges[0].body, "");  // a GET
  EXPECT_EQ(fake.exchanges[0].limit, 8192);
  EXPECT_EQ(fake.exchanges[1].url, prefix + "select");
  EXPECT_EQ(fake.exchanges[1].token, "tok");
  EXPECT_EQ(fake.exchanges[1].body, R"({"id":"toast"})");
  EXPECT_EQ(fake.exchanges[2].body, "{}");  // an empty object is still a POST
}

TEST_F(Transport, StatusesMapToBytesOrErrors) {
  struct Case {
    int32_t status;
    std::string token;
    // The expected fault depends on the token in one place only: 401 is errSession with a token
    // and errInvalid without one.
    std::optional<Fault> want;  // none: success
  } cases[] = {
      {200, "", std::nullopt},
      {200, "tok", std::nullopt},
      {401, "tok", errSession},
      {401, "", errInvalid},  // no token, so no session to lose
      {404, "", errNotFound},
      {404, "tok", errNotFound},
      {0, "", errInvalid},
      {0, "tok", errInvalid},
      {100, "", errInvalid},
      {201, "", errInvalid},
      {204, "", errInvalid},
      {301, "", errInvalid},
      {302, "tok", errInvalid},  // redirects are never followed
      {304, "", errInvalid},
      {400, "", errInvalid},
      {403, "tok", errInvalid},
      {500, "", errInvalid},
      {503, "tok", errInvalid},
  };
  for (const auto& c : cases) {
    answer(c.status, "body");
    auto got = request(prefix + "me", c.token, std::nullopt, 100);
    if (!c.want) {
      ASSERT_TRUE(got) << c.status;
      // The body is handed over for status 200 alone; other 2xx statuses such as 201 and 204 count
      // as failures.
      EXPECT_EQ(*got, "body");
    } else {
      ASSERT_FALSE(got) << c.status;
      EXPECT_EQ(got.error(), *c.want) << c.status << " token " << c.token;
    }
  }
  // One exchange per case also shows that no status leads to a retry or a second request.
  EXPECT_EQ(fake.exchanges.size(), std::size(cases));
}

TEST_F(Transport, TheCapAdmitsABodyOfExactlyItsSize) {
  // The body stays at 1000 bytes while the cap moves: 1000 lets it through and 999 turns the whole
  // reply into errInvalid, with no shortened body returned.
  answer(200, std::string(1000, 'x'));
  auto at = request(download, "", std::nullopt, 1000);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->size(), 1000u);
  auto over = request(download, "", std::nullopt, 999);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), errInvalid);
  // Caps outside the boundary's 32 bits are narrowed into them.
  ASSERT_TRUE(request(download, "", std::nullopt, int64_t(1) << 40));
  // 2 to the power of 40 does not fit the 32-bit limit, so the largest int32_t, 2147483647, is
  // sent in its place.
  EXPECT_EQ(fake.exchanges.back().limit, std::numeric_limits<int32_t>::max());
  // A negative cap becomes 0. The request still goes out, but the 1000 bytes exceed that limit and
  // the call fails.
  EXPECT_FALSE(request(download, "", std::nullopt, -5));
  EXPECT_EQ(fake.exchanges.back().limit, 0);
}

// An empty 200 is a success for request and for api without a type, which need no content. With a
// reply type there must be a JSON record to read, so the same answer gives errDecode.
TEST_F(Transport, AnEmptyBodyIsEmptyBytesButNoReply) {
  answer(200, "");
  auto bytes = request(download, "", std::nullopt, 10);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, "");
  auto status = api("select", "tok", Json{{"id", "toast"}});
  ASSERT_TRUE(status);
  auto reply = api<pairStart>("device/start", "", Json{{"platform", "Windows"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), errDecode);
}

TEST_F(Transport, ApiCallsThePrefixWithTheReplyCap) {
  answer(200, R"({"Token":""})");
  // The caller names only the path after "/api/"; the prefix and the limit of 1048576 bytes, which
  // is 1 MiB, are added by api.
  ASSERT_TRUE(api<pairPoll>("device/poll", "", Json{{"secret", "s"}}));
  ASSERT_TRUE(api("me", "tok"));
  ASSERT_EQ(fake.exchanges.size(), 2u);
  EXPECT_EQ(fake.exchanges[0].url, prefix + "device/poll");
  EXPECT_EQ(fake.exchanges[0].body, R"({"secret":"s"})");
  EXPECT_EQ(fake.exchanges[0].limit, 1048576);
  EXPECT_EQ(fake.exchanges[1].url, prefix + "me");
  EXPECT_EQ(fake.exchanges[1].token, "tok");
  // Without a body argument api makes a GET.
  EXPECT_EQ(fake.exchanges[1].body, "");
}

TEST_F(Transport, RepliesDecodeWithoutRegardToCase) {
  // The unknown key "Extra" is skipped rather than treated as an error, so the service can add
  // fields.
  answer(200, R"({"code":"ABCDEF0123","SECRET":"s3","Extra":[1,2]})");
  auto start = api<pairStart>("device/start", "", Json{{"platform", "Windows"}});
  ASSERT_TRUE(start);
  EXPECT_EQ(start->Code, "ABCDEF0123");
  EXPECT_EQ(start->Secret, "s3");

  // The raw string is closed and reopened around domain, so the URL follows the configured file
  // host. Matching without regard to case must also reach the nested record, from "MODELS" to
  // Assets.Models.
  answer(200, R"({"assets":{"MODELS":"https://eu.)" + domain + R"(/pack.json"}})");
  auto catalog = api<catalogInfo>("catalog", "");
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->Assets.Models, "https://eu." + domain + "/pack.json");

  answer(200, "{}");  // nothing relied on is there: the defaults
  auto poll = api<pairPoll>("device/poll", "", Json{{"secret", "s"}});
  ASSERT_TRUE(poll);
  EXPECT_EQ(poll->Token, "");
}

TEST_F(Transport, RepliesThatAreNotTheRecordFailToDecode) {
  // They all arrive with status 200, so only the decoder can object. They cover text that is not
  // JSON, JSON that is not an object, fields of the wrong type, and extra content after a complete
  // object.
  const char* bodies[] = {
      "",
      "not json",
      "null",
      "[]",
      R"("text")",
      "42",
      R"({"Code":5})",
      R"({"Code":"A","Secret":null,"Token":1} trailing)",
      R"({"Code":"A"}{"Code":"B"})",
      R"({"Code":["A"]})",
  };
  for (const char* body : bodies) {
    answer(200, body);
    auto got = api<pairStart>("device/start", "", Json::object());
    ASSERT_FALSE(got) << body;
    EXPECT_EQ(got.error(), errDecode) << body;
  }
  // The key is right but a string stands where a nested record is expected, and that fails the
  // whole reply.
  answer(200, R"({"Assets":"https://x"})");
  EXPECT_FALSE(api<catalogInfo>("catalog", ""));
}

// The status is judged before the body. The 404 carries a readable object and the 401 an empty
// body, yet neither the object nor errDecode comes back.
TEST_F(Transport, ApiErrorsPassThroughTheDecoder) {
  answer(404, R"({"Code":"x"})");
  auto gone = api<pairPoll>("device/poll", "", Json::object());
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), errNotFound);
  answer(401, "");
  auto revoked = api<pairPoll>("me", "tok");
  ASSERT_FALSE(revoked);
  EXPECT_EQ(revoked.error(), errSession);
}

TEST_F(Transport, RemoteTakesOnlyPlainSubHostsOfTheFileDomain) {
  const std::string host = "eu." + domain;
  struct Case {
    std::string url;
    bool sent;
  } cases[] = {
      {"https://" + host + "/a/b.bin", true},
      {"https://" + host + "/a?b=c", true},
      {"https://x." + domain + "/", true},
      {"https://a.b." + domain + "/p", true},
      {"https://" + domain + "/p", false},                 // the domain itself
      {"https://." + domain + "/p", false},                // an empty label
      {"https://eu" + domain + "/p", false},               // no dot before the domain
      {"https://" + upper(host) + "/p", false},            // upper case
      {"https://eu." + upper(domain) + "/p", false},
      {"https://Eu." + domain + "/p", false},
      {"https://" + host + ":443/p", false},               // any port, 443 too
      {"https://" + host + ":8443/p", false},
      {"https://" + host + ":/p", false},
      {"https://user@" + host + "/p", false},              // user information
      {"https://user:pw@" + host + "/p", false},
      {"https://@" + host + "/p", false},
      {"https://" + host + "@evil.example/p", false},
      {"https://evil.example\\@" + host + "/p", false},   // backslashes
      {"https://" + host + "\\@evil.example/p", false},
      {"https://" + host + "\\p", false},
      {"https://" + host + "/p?x=@evil.example", false},   // "@" anywhere
      {"https://" + host + "/@evil.example/", false},
      {"https://eu%2E" + domain + "/p", false},            // escapes in the host
      {"https://evil.example%2F." + host + "/p", false},
      {"https://e%75." + domain + "/p", false},
      {"https://" + host + "./p", false},                  // trailing dot
      {"https://" + host + ".evil.example/p", false},
      {"https://a_b." + domain + "/p", false},             // outside letters, digits, "-"
      {"https://-a." + domain + "/p", false},
      {"https://a b." + domain + "/p", false},
      {"https://" + host, false},                          // no path
      {"https://" + host + "?p", false},
      {"https://" + host + "#/p", false},
      {"https://[::1]/" + host, false},                    // IPv6 literals
      {"https://[::ffff:127.0.0.1]/p", false},
      {"https://127.0.0.1/p", false},
      {"http://" + host + "/p", false},                    // other schemes
      {"ftp://" + host + "/p", false},
      {"HTTPS://" + host + "/p", false},                   // parses, refused by request
      {"https:" + host + "/p", false},                     // no authority
      {"https:///" + host + "/p", false},
      {"https://" + host + "/p q", false},
      {"https://" + host + "/%zz", false},
      {"https://" + host + "/p\r\nX: 1", false},
      {"", false},
  };
  // The fake would answer any URL with success, so a failed result can only come from the check on
  // the URL.
  answer(200, "file");
  for (const auto& c : cases) {
    // The record grows over the whole table, so the count is taken anew for each case: it must
    // rise by one for an accepted URL and stay put for a refused one.
    size_t before = fake.exchanges.size();
    auto got = remote(c.url, 8388608);
    EXPECT_EQ(bool(got), c.sent) << c.url;
    if (!got) {
      EXPECT_EQ(got.error(), errInvalid) << c.url;
    }
    EXPECT_EQ(fake.exchanges.size(), before + (c.sent ? 1 : 0)) << c.url;
  }
  // Looks at the accepted URLs only, since the others left no entry. They go out as GETs without a
  // token, and the cap of 8388608 bytes, which is 8 MiB, reaches the shell unchanged.
  for (const auto& call : fake.exchanges) {
    EXPECT_EQ(call.token, "");
    EXPECT_EQ(call.body, "");
    EXPECT_EQ(call.limit, 8388608);
  }
}

TEST_F(Transport, RemoteMapsStatusesLikeRequest) {
  answer(404, "");
  // The host has to be an accepted one, or the call would end with errInvalid before the status
  // came into play.
  auto gone = remote("https://eu." + domain + "/p", 10);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), errNotFound);
  answer(401, "");  // never a token, so never a lost session
  auto denied = remote("https://eu." + domain + "/p", 10);
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error(), errInvalid);
}

// The shortest file host accepted is covered by the table of URLs above.
TEST(TransportSettings, TheOriginIsHttpsAndTheApiLivesUnderIt) {
  // Tests above cut the first eight characters off the origin to build other schemes, which relies
  // on this start.
  EXPECT_TRUE(origin.starts_with("https://"));
  // The API prefix is the origin followed by "/api/", so a closing slash here would double it.
  EXPECT_FALSE(origin.ends_with("/"));
  EXPECT_EQ(apiPrefix(), origin + "/api/");
}

TEST(TransportFaults, EachValueHasItsText) {
  EXPECT_EQ(faultText(errSession), "session");
  EXPECT_EQ(faultText(errNotFound), "not found");
  EXPECT_EQ(faultText(errInvalid), "invalid");
  // Tests tell outcomes apart by comparing these values, which would mean nothing if two of them
  // were equal.
  EXPECT_NE(errSession, errNotFound);
  EXPECT_NE(errNotFound, errInvalid);
  EXPECT_NE(errInvalid, errDecode);
}

}  // namespace
