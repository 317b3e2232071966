// The real toviHTTPS under Wine against the test bed's account service, over real TLS.
// Every exchange is checked from the service's own log of the requests it received.
// Needs the test bed (scripts/testbed), whose origin arrives in TOVI_TESTBED_ORIGIN.
#include <gtest/gtest.h>

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cloud/replies.h"
#include "cloud/transport.h"
#include "native/tovi.h"

namespace {

struct Exchange {
  int32_t status = 0;
  bool gotBody = false;  // the out-parameters were written
  std::string body;
};

// One call of toviHTTPS; the out-parameters start as sentinels to show whether they
// were written.
Exchange call(const std::string& url, const std::string& token = "",
              const std::string& body = "", int32_t limit = 1 << 20) {
  char sentinel = 0;
  char* response = &sentinel;
  int32_t length = -7;
  Exchange e;
  e.status = toviHTTPS(url.c_str(), token.c_str(), body.c_str(), limit, &response, &length);
  // Either out-parameter changing counts as written, so an empty body, which comes back as null
  // and 0, still sets gotBody.
  if (response != &sentinel || length != -7) {
    e.gotBody = true;
    // The length decides how much is copied, not a terminator, so a body with NUL bytes would
    // arrive whole.
    if (response) e.body.assign(response, size_t(length));
    std::free(response);
  }
  return e;
}

// An unset variable becomes an empty string, which the fixture's SetUp turns into a failure before
// any request is made.
std::string origin() {
  const char* value = std::getenv("TOVI_TESTBED_ORIGIN");
  return value ? value : "";
}
// The domain of the file hosts. Tests put a label such as "eu." in front of it.
std::string files() {
  const char* value = std::getenv("TOVI_TESTBED_FILES");
  return value ? value : "";
}

// A test hook of the service: a POST of `body` under /test/, answered with {}.
void hook(const std::string& name, const Json& body) {
  // Even an empty object is sent as the two bytes {}, and a body that is not empty is what makes
  // the call a POST. A failed ASSERT leaves only this helper, so the calling test goes on.
  Exchange e = call(origin() + "/test/" + name, "", body.dump());
  ASSERT_EQ(e.status, 200) << "test hook " << name << ": " << e.body;
}

// The requests the service received since the last reset, oldest first.
std::vector<Json> received() {
  // The limit is 64 MiB because the log repeats the requests with their bodies. Calls under /test/
  // are expected to be absent from it: tests count one entry after a script hook, one exchange and
  // this call.
  Exchange e = call(origin() + "/test/log", "", "", 64 << 20);
  EXPECT_EQ(e.status, 200);
  // With exceptions turned off, bad JSON gives a discarded value, which fails the is_object check
  // below instead of throwing.
  Json doc = Json::parse(e.body, nullptr, false);
  if (!doc.is_object() || !doc["Requests"].is_array()) {
    ADD_FAILURE() << "unreadable log: " << e.body.substr(0, 200);
    return {};
  }
  return doc["Requests"].get<std::vector<Json>>();
}

// The value of header `name` (any case) in a logged request; nothing when absent.
std::optional<std::string> header(const Json& entry, const std::string& name) {
  // Each header is a [name, value] pair, and the first match wins. The entry is const, so
  // "Headers" must exist in it.
  for (const auto& pair : entry["Headers"]) {
    std::string key = pair[0].get<std::string>();
    // Equal lengths are checked first. The ordinal comparison then ignores case without depending
    // on the locale.
    if (key.size() == name.size() &&
        CompareStringOrdinal(std::wstring(key.begin(), key.end()).c_str(), -1,
                             std::wstring(name.begin(), name.end()).c_str(), -1,
                             TRUE) == CSTR_EQUAL)
      return pair[1].get<std::string>();
  }
  return std::nullopt;
}

std::vector<std::string> headerNames(const Json& entry) {
  std::vector<std::string> names;
  for (const auto& pair : entry["Headers"]) {
    std::string key = pair[0].get<std::string>();
    // The cast keeps a negative char out of tolower, for which it would be undefined.
    for (auto& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(key);
  }
  // Sorting makes the comparison independent of the order of sending. Repeated names stay in the
  // list, so a header sent twice is noticed.
  std::sort(names.begin(), names.end());
  return names;
}

struct Https : ::testing::Test {
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // service.
    ASSERT_FALSE(origin().empty()) << "TOVI_TESTBED_ORIGIN is not set: run under scripts/testbed";
    // Emptying the log here lets each test count its requests from zero.
    hook("reset", Json::object());
  }
  // The next `count` requests for `path` get this answer.
  void script(Json answer) { hook("script", answer); }
};

TEST_F(Https, GetSendsExactlyTheAgreedHeaders) {
  script({{"path", "/api/probe"}, {"status", 200}, {"body", "hello"}});
  Exchange e = call(origin() + "/api/probe?a=1&b=%41", "tok-123");
  EXPECT_EQ(e.status, 200);
  EXPECT_EQ(e.body, "hello");
  auto log = received();
  ASSERT_EQ(log.size(), 1u);
  const Json& r = log[0];
  EXPECT_EQ(r["Method"], "GET");
  EXPECT_EQ(r["Host"], origin().substr(8));
  EXPECT_EQ(r["Path"], "/api/probe");
  EXPECT_EQ(r["Query"], "a=1&b=%41");  // sent exactly as written, not re-escaped
  EXPECT_EQ(r["Body"], "");
  EXPECT_EQ(header(r, "User-Agent"), "TovimereLite/1");
  EXPECT_EQ(header(r, "Authorization"), "Bearer tok-123");
  EXPECT_EQ(header(r, "Content-Type"), std::nullopt);
  EXPECT_EQ(header(r, "Cookie"), std::nullopt);
  // Comparing the whole list catches an additional header that none of the lines above asks about.
  EXPECT_EQ(headerNames(r), (std::vector<std::string>{"authorization", "connection", "host",
                                                      "user-agent"}));
}

TEST_F(Https, PostSendsTheBodyAsJsonWithoutATokenWhenThereIsNone) {
  script({{"path", "/api/device/start"}, {"status", 200}, {"body", R"({"Code":"x"})"}});
  Exchange e = call(origin() + "/api/device/start", "", R"({"platform":"Windows"})");
  EXPECT_EQ(e.status, 200);
  EXPECT_EQ(e.body, R"({"Code":"x"})");
  auto log = received();
  ASSERT_EQ(log.size(), 1u);
  const Json& r = log[0];
  EXPECT_EQ(r["Method"], "POST");
  EXPECT_EQ(r["Path"], "/api/device/start");
  EXPECT_EQ(r["Body"], R"({"platform":"Windows"})");
  EXPECT_EQ(header(r, "Content-Type"), "application/json");
  // The 22 bytes are two braces, the 10 of "platform" with its quotes, the colon and the 9 of
  // "Windows" with its quotes.
  EXPECT_EQ(header(r, "Content-Length"), "22");
  EXPECT_EQ(header(r, "User-Agent"), "TovimereLite/1");
  EXPECT_EQ(header(r, "Authorization"), std::nullopt);
  EXPECT_EQ(headerNames(r), (std::vector<std::string>{"connection", "content-length",
                                                      "content-type", "host", "user-agent"}));
}

TEST_F(Https, NoCookieIsEverSentBack) {
  // The cookie's path covers the second request and Secure suits the https origin, so a client
  // that kept cookies would send it back there.
  script({{"path", "/api/c"}, {"status", 200}, {"body", "{}"}, {"count", 2},
          {"headers", {{"Set-Cookie", "sid=abc; Path=/; Secure"}}}});
  EXPECT_EQ(call(origin() + "/api/c").status, 200);
  EXPECT_EQ(call(origin() + "/api/c").status, 200);
  auto log = received();
  ASSERT_EQ(log.size(), 2u);
  for (const auto& r : log) EXPECT_EQ(header(r, "Cookie"), std::nullopt);
}

TEST_F(Https, RedirectsAreNotFollowed) {
  script({{"path", "/api/moved"}, {"status", 302}, {"body", "moved"},
          {"headers", {{"Location", origin() + "/api/target"}}}});
  // The caller gets the 302 itself. A followed redirect would show up as a second log entry for
  // /api/target.
  Exchange e = call(origin() + "/api/moved", "tok");
  EXPECT_EQ(e.status, 302);
  EXPECT_FALSE(e.gotBody);
  auto log = received();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["Path"], "/api/moved");
}

TEST_F(Https, OtherStatusesComeBackWithoutTheirBody) {
  // Each status gets its own scripted answer for the same path. The body is scripted too, so its
  // absence from the result is the shell's doing.
  for (int status : {201, 204, 400, 401, 403, 404, 500, 503}) {
    script({{"path", "/api/s"}, {"status", status}, {"body", "ignored"}});
    Exchange e = call(origin() + "/api/s");
    EXPECT_EQ(e.status, status);
    EXPECT_FALSE(e.gotBody) << status;
  }
  // Eight statuses and eight requests: none of them, not even 401 or 503, may cause a second
  // attempt.
  EXPECT_EQ(received().size(), 8u);
}

TEST_F(Https, AnEmptyBodyIsANullBufferOfLengthZero) {
  script({{"path", "/api/empty"}, {"status", 200}, {"body", ""}});
  char sentinel = 0;
  char* response = &sentinel;
  int32_t length = -1;
  // Called directly because the helper `call` turns a null buffer into an empty string. Both
  // values must be written even though there is no body, unlike after another status.
  EXPECT_EQ(toviHTTPS((origin() + "/api/empty").c_str(), "", "", 100, &response, &length), 200);
  EXPECT_EQ(response, nullptr);
  EXPECT_EQ(length, 0);
}

TEST_F(Https, TheCapAdmitsExactlyItsSize) {
  // 100000 bytes take several 32768-byte reads.
  for (int32_t size : {1, 5000, 32768, 100000}) {
    // A count of 2 serves the same answer to both calls, one with the limit at the body's size and
    // one a byte below it.
    script({{"path", "/api/big"}, {"status", 200}, {"size", size}, {"count", 2}});
    Exchange at = call(origin() + "/api/big", "", "", size);
    EXPECT_EQ(at.status, 200) << size;
    EXPECT_EQ(at.body, std::string(size_t(size), 'a')) << size;
    Exchange over = call(origin() + "/api/big", "", "", size - 1);
    // Too long a body makes the whole exchange fail with status 0. A shortened body under status
    // 200 would look complete to the caller.
    EXPECT_EQ(over.status, 0) << size;
    EXPECT_FALSE(over.gotBody) << size;
  }
}

TEST_F(Https, ABodyThatTricklesPastTheDeadlineIsCutOff) {
  // A steady trickle that finishes in time is read whole.
  script({{"path", "/api/slow"}, {"status", 200}, {"size", 20}, {"trickle_ms", 50}});
  // 20 bytes at 50 ms each take about one second.
  EXPECT_EQ(call(origin() + "/api/slow").body, std::string(20, 'a'));
  // One that would take 60 s: never a pause long enough for the receive time-out.
  script({{"path", "/api/slow"}, {"status", 200}, {"size", 600}, {"trickle_ms", 100}});
  // Taken after the script hook, so that only the exchange itself is measured.
  auto start = std::chrono::steady_clock::now();
  Exchange e = call(origin() + "/api/slow");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(e.status, 0);
  EXPECT_FALSE(e.gotBody);
  // The lower bound shows that the transfer was allowed its full time, the upper one that it ended
  // well before the 60 s the body would need. The gap between them leaves room for a slow machine.
  EXPECT_GE(seconds, 34.9);
  EXPECT_LT(seconds, 45.0);
}

TEST_F(Https, FileHostsAnswerUnderTheirOwnNames) {
  std::string host = "eu." + files();
  // The answer is tied to the host as well as the path, so the body below can only come from a
  // request made under that name.
  script({{"path", "/pic/a.bin"}, {"host", host}, {"status", 200}, {"body", "pixels"}});
  Exchange e = call("https://" + host + "/pic/a.bin");
  EXPECT_EQ(e.status, 200);
  EXPECT_EQ(e.body, "pixels");
  auto log = received();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["Host"], host);
}

TEST_F(Https, UntrustedOrMisnamedCertificatesAreRefused) {
  // wrong.test is served the certificate of the service's names; untrusted.test one from
  // a CA that the system does not trust.
  EXPECT_EQ(call("https://wrong.test/api/x").status, 0);
  EXPECT_EQ(call("https://untrusted.test/api/x").status, 0);
  // The connection has to fail during the TLS handshake, before any request line or header is
  // sent, so the service has nothing to log.
  EXPECT_TRUE(received().empty());
}

TEST_F(Https, OnlyHttpsOnPort443IsSpoken) {
  std::string host = origin().substr(8);
  script({{"path", "/api/port"}, {"status", 200}, {"body", "ok"}});
  EXPECT_EQ(call("https://" + host + ":443/api/port").body, "ok");  // 443 spelled out
  EXPECT_EQ(received().size(), 1u);
  // Clears the request just counted, so the empty log at the end speaks for the refused URLs
  // alone.
  hook("reset", Json::object());
  // The test bed serves the same service on 8443: a request there would be logged.
  EXPECT_EQ(call("https://" + host + ":8443/api/port").status, 0);
  EXPECT_EQ(call("http://" + host + "/api/port").status, 0);
  // An explicit port 443 does not make up for the http scheme.
  EXPECT_EQ(call("http://" + host + ":443/api/port").status, 0);
  EXPECT_EQ(call("ftp://" + host + "/api/port").status, 0);
  EXPECT_TRUE(received().empty());
}

TEST_F(Https, UrlsAndTokensThatDoNotFitAreRefusedBeforeSending) {
  std::string host = origin().substr(8);
  script({{"path", "/api/t"}, {"status", 200}, {"body", "ok"}});
  // The longest token that is accepted. Together with the 490 characters refused below it fixes
  // both sides of the boundary.
  EXPECT_EQ(call(origin() + "/api/t", std::string(489, 't')).status, 200);  // the most
  auto log = received();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(header(log[0], "Authorization"), "Bearer " + std::string(489, 't'));
  hook("reset", Json::object());

  // The path alone has 5 + 4096 = 4101 characters, so the URL is over the limit whatever the
  // origin's length.
  std::string longPath = "/api/" + std::string(4096, 'p');
  const std::string refused[][2] = {
      {origin() + "/api/t", std::string(490, 't')},   // token one unit too long
      {origin() + "/api/t", "bad\xff" "token"},        // token not UTF-8
      {origin() + "/api/t\xc3(", ""},                  // URL not UTF-8
      {"https://" + host + longPath, ""},              // URL over 4095 units
      {origin(), ""},                                  // no path
      {"https://" + std::string(256, 'h') + "/api/t", ""},  // host of 256 units
      {"", ""},
      {"not a url", ""},
  };
  // Status 0 also stands for a failed connection, so it does not prove by itself that nothing was
  // sent. The log check after the loop does. The message shows 60 characters to keep the long URLs
  // readable.
  for (const auto& c : refused) EXPECT_EQ(call(c[0], c[1]).status, 0) << c[0].substr(0, 60);
  EXPECT_TRUE(received().empty());
}

TEST_F(Https, ExchangesRunSideBySide) {
  // Each body trickles for over a second (three pauses of 350 ms before its last byte):
  // six exchanges one after another would take more than 6 s.
  script({{"path", "/api/par"}, {"status", 200}, {"body", "same"}, {"count", 6},
          {"trickle_ms", 350}});
  std::vector<Exchange> results(6);
  std::vector<std::thread> threads;
  auto start = std::chrono::steady_clock::now();
  for (auto& r : results) threads.emplace_back([&r] { r = call(origin() + "/api/par"); });
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const auto& r : results) EXPECT_EQ(r.body, "same");
  EXPECT_EQ(received().size(), 6u);
  EXPECT_GE(seconds, 1.0);
  EXPECT_LT(seconds, 3.5);
}

}  // namespace

// The policy layer over the real shell: built with the test bed's settings (the
// windows-testbed preset), its API calls reach the test bed's service.
struct Transport : Https {
  void SetUp() override {
    // A fatal failure in here returns only from the base SetUp, so the check below still runs.
    Https::SetUp();
    // The API layer uses the origin it was built with, not the environment variable. Were they
    // different, the calls would go to one service and the log be read from another.
    ASSERT_EQ(std::string(serviceOrigin), origin())
        << "built for another service: use the windows-testbed preset";
  }
};

TEST_F(Transport, ApiCallsReachTheServiceAndDecodeItsReplies) {
  // api puts the path under /api/ of the service, as the logged path below shows.
  auto start = api<pairStart>("device/start", "", Json{{"platform", "Windows"}});
  ASSERT_TRUE(start);
  EXPECT_EQ(start->Code.size(), 10u);
  EXPECT_FALSE(start->Secret.empty());
  // The secret returned by the first call identifies the pairing. A pending one is a success with
  // an empty token, not an error.
  auto poll = api<pairPoll>("device/poll", "", Json{{"secret", start->Secret}});
  ASSERT_TRUE(poll);
  EXPECT_EQ(poll->Token, "");  // not approved yet

  auto unknown = api<pairPoll>("device/poll", "", Json{{"secret", "no such secret"}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), errNotFound);
  // A token the service does not know must give errSession, while no token at all must give
  // errInvalid, so callers can tell the two apart.
  auto revoked = api("me", "not a token the service issued");
  ASSERT_FALSE(revoked);
  EXPECT_EQ(revoked.error(), errSession);
  auto anonymous = api("me", "");
  ASSERT_FALSE(anonymous);
  EXPECT_EQ(anonymous.error(), errInvalid);

  auto log = received();
  // Failed calls are logged as well, in order: start, two polls, then the two for "me". That
  // places the refused token at index 3 and the call without one at index 4.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0]["Path"], "/api/device/start");
  EXPECT_EQ(log[0]["Body"], R"({"platform":"Windows"})");
  EXPECT_EQ(header(log[3], "Authorization"), "Bearer not a token the service issued");
  EXPECT_EQ(header(log[4], "Authorization"), std::nullopt);
}

TEST_F(Transport, RemoteFetchesFromFileHostsWithoutTheToken) {
  std::string host = "eu." + std::string(fileHostDomain);
  script({{"path", "/pack/model.json"}, {"host", host}, {"status", 200}, {"size", 24000}});
  // The limit equals the scripted size of 24000, so the largest permitted body has to pass.
  auto pack = remote("https://" + host + "/pack/model.json", 24000);
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->size(), 24000u);
  // Another port and the bare domain without a label in front are both refused, though the path is
  // the one that just worked.
  EXPECT_FALSE(remote("https://" + host + ":8443/pack/model.json", 24000));
  EXPECT_FALSE(remote("https://" + std::string(fileHostDomain) + "/pack/model.json", 24000));
  EXPECT_FALSE(request(origin() + "/downloads/lite-windows-amd64.json", "tok", std::nullopt, 8192));
  auto log = received();
  // Only the first fetch may appear, so the three calls expected to fail must leave no entry.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["Host"], host);
  EXPECT_EQ(header(log[0], "Authorization"), std::nullopt);
}

// Whatever host the file-host rules approve is the host the native split connects to,
// on port 443, however the rest of the URL tries to mislead a reader.
TEST(FileHostRules, TheNativeSplitFindsTheApprovedHost) {
  std::string host = "eu." + std::string(fileHostDomain);
  const std::string tails[] = {
      "/a.bin",
      "/a:8443",
      "/a:8443/b",
      "/p?u=https://evil.example:8443/x",
      "/p?x=1#https://evil.example/",
      "/p;user=x:y/q",
      "/%2F%2Fevil.example/",
      "/.%2e/evil",
      "//evil.example/p",
      "/p?@evil.example",
      "\\\\evil.example/p",
      ":443/p",
      ".evil.example/p",
      "%2Eevil.example/p",
      "?/p",
      "#/p",
  };
  int approved = 0;
  for (const auto& tail : tails) {
    std::string url = "https://" + host + tail;
    // Refused URLs are skipped, since they are not meant to reach the native split. With
    // ".evil.example/p", for example, the host would end in another domain.
    if (!onFileHost(url)) continue;
    ++approved;
    // Widening byte by byte is exact as long as the URL is plain ASCII, as these tails are.
    std::wstring wide(url.begin(), url.end());
    wchar_t split[256];
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A buffer with its size makes WinHttpCrackUrl copy the host out with a terminator.
    parts.lpszHostName = split;
    parts.dwHostNameLength = 256;
    // With a null pointer, a length other than zero asks for the position and length of that part.
    // Left at zero, the user name and password would not be reported and the checks below would
    // prove nothing.
    parts.dwUserNameLength = DWORD(-1);
    parts.dwPasswordLength = DWORD(-1);
    ASSERT_TRUE(WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) << url;
    EXPECT_EQ(std::wstring(split), std::wstring(host.begin(), host.end())) << url;
    EXPECT_EQ(parts.nPort, INTERNET_DEFAULT_HTTPS_PORT) << url;
    // Text before an @ would count as a user name and move the real host behind it, so both
    // lengths must be zero.
    EXPECT_EQ(parts.dwUserNameLength, 0u) << url;
    EXPECT_EQ(parts.dwPasswordLength, 0u) << url;
  }
  // Without this count, rules that refused all sixteen URLs would skip every check and still pass.
  EXPECT_EQ(approved, 9);  // the first nine tails keep the host intact
}
