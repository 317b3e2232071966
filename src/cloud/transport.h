// The one road to the network. `request` guards the URL and the token and maps the
// native exchange's outcome; `api` calls the account service and decodes its reply;
// `remote` fetches a file from the file host. All three block the calling background
// task and share no state, so any number of tasks may use them at once. The UI thread
// never calls them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_read.h"
#include "cloud/settings.h"

// Why a call failed. Callers compare the values; the texts are never shown.
enum class Fault : uint8_t {
  session,    // 401 to a request that carried the token: the token is no longer accepted
  notFound,   // 404
  invalid,    // refused before sending, network or TLS failure, time-out, over the cap,
              // any other status (3xx included, and 401 without a token)
  undecodable // an API reply that is not JSON for the reply record (or is empty)
};
inline constexpr Fault errSession = Fault::session;
inline constexpr Fault errNotFound = Fault::notFound;
inline constexpr Fault errInvalid = Fault::invalid;
inline constexpr Fault errDecode = Fault::undecodable;

// "session", "not found", "invalid" or "undecodable".
std::string_view faultText(Fault fault);

template <class T>
using Result = std::expected<T, Fault>;

// The base of every API URL; the token is only ever sent to URLs that begin with it.
inline constexpr std::string_view apiSuffix = "/api/";
std::string apiPrefix();

// The largest API reply accepted, in bytes.
inline constexpr int64_t apiCap = 1048576;

// The shortest host `remote` accepts: as long as "." + fileHostDomain.
inline constexpr size_t minFileHostLength = fileHostDomain.size() + 1;

// One HTTPS exchange: GET when `body` is absent, else POST of its JSON form, with the
// token as bearer authorisation when it is not empty. The reply body of a 200 (at most
// `cap` bytes), or errSession, errNotFound or errInvalid.
Result<std::string> request(std::string_view url, std::string_view token,
                            const std::optional<Json>& body, int64_t cap);

// Calls the API at apiPrefix() + path; the reply's bytes (the status is all that
// matters to some calls).
Result<std::string> api(std::string_view path, std::string_view token,
                        const std::optional<Json>& body = std::nullopt);

// Calls the API at apiPrefix() + path and decodes the reply, a JSON object, into a
// reply record through its `bool decode(const Json*, Reply&)` (see `members`); keys
// match without regard to case. errDecode when that fails.
template <class Reply>
Result<Reply> api(std::string_view path, std::string_view token,
                  const std::optional<Json>& body = std::nullopt);

// Whether `url` names a file on a sub-host of fileHostDomain: an https URL with a
// lower-case host name ending in "." + fileHostDomain, followed directly by the path,
// with no user information, no "@" anywhere and no port.
bool onFileHost(std::string_view url);

// Downloads `url` without a token if it is onFileHost; anything else is errInvalid and
// sent nowhere.
Result<std::string> remote(std::string_view url, int64_t cap);

// Decodes an API reply, a JSON object, into reply.
template <class Reply>
bool decodeReply(std::string_view bytes, Reply& reply) {
  std::optional<Json> doc = parseJson(bytes);
  return doc && doc->is_object() && decode(&*doc, reply);
}

template <class Reply>
Result<Reply> api(std::string_view path, std::string_view token,
                  const std::optional<Json>& body) {
  Result<std::string> bytes = api(path, token, body);
  if (!bytes) return std::unexpected(bytes.error());
  Reply reply{};
  if (!decodeReply(*bytes, reply)) return std::unexpected(errDecode);
  return reply;
}
