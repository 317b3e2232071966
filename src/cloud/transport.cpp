#include "cloud/transport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "base/json_write.h"
#include "base/url.h"
#include "native/tovi.h"

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using NativeString = std::unique_ptr<char, FreeDeleter>;

// A NUL-terminated heap copy for the shell; null only when memory ran out.
NativeString nativeCopy(std::string_view text) {
  auto* p = static_cast<char*>(std::malloc(text.size() + 1));
  if (!p) return nullptr;
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = '\0';
  return NativeString(p);
}

// NUL, CR or LF would end or split the string on the shell's side or in a header.
bool hasBreak(std::string_view text) {
  return text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

}  // namespace

std::string_view faultText(Fault fault) {
  switch (fault) {
    case Fault::session: return "session";
    case Fault::notFound: return "not found";
    case Fault::invalid: return "invalid";
    case Fault::undecodable: return "undecodable";
  }
  return "invalid";
}

std::string apiPrefix() { return std::string(serviceOrigin) + std::string(apiSuffix); }

Result<std::string> request(std::string_view url, std::string_view token,
                            const std::optional<Json>& body, int64_t cap) {
  if (hasBreak(url) || hasBreak(token) || !url.starts_with("https://"))
    return std::unexpected(errInvalid);
  if (!token.empty() && !url.starts_with(apiPrefix())) return std::unexpected(errInvalid);
  std::string text = body ? encodeJson(*body) : std::string();

  NativeString nativeUrl = nativeCopy(url), nativeToken = nativeCopy(token),
               nativeBody = nativeCopy(text);
  if (!nativeUrl || !nativeToken || !nativeBody) return std::unexpected(errInvalid);
  int32_t limit = static_cast<int32_t>(
      std::clamp<int64_t>(cap, 0, std::numeric_limits<int32_t>::max()));
  char* received = nullptr;
  int32_t length = 0;
  int32_t status = toviHTTPS(nativeUrl.get(), nativeToken.get(), nativeBody.get(), limit,
                             &received, &length);
  NativeString reply(received);

  switch (status) {
    case 200:
      if (length < 0 || length > limit || (!reply && length > 0))
        return std::unexpected(errInvalid);
      return std::string(reply ? reply.get() : "", static_cast<size_t>(length));
    case 401: return std::unexpected(token.empty() ? errInvalid : errSession);
    case 404: return std::unexpected(errNotFound);
    default: return std::unexpected(errInvalid);
  }
}

Result<std::string> api(std::string_view path, std::string_view token,
                        const std::optional<Json>& body) {
  return request(apiPrefix() + std::string(path), token, body, apiCap);
}

bool onFileHost(std::string_view url) {
  std::optional<Url> parts = parseUrl(url);
  if (!parts || parts->scheme != "https" || !parts->hasAuthority || parts->hasUserInfo ||
      parts->hasPort || parts->ipLiteral)
    return false;
  // Compared byte for byte, so the host must be written in lower case. Only plain DNS
  // names pass, and the path must follow the host at once: then every reader of the URL,
  // the native one included, finds the same host. No "@" anywhere either: a reader that
  // looks for user information beyond the authority would otherwise take the host from
  // the path or query.
  const std::string& host = parts->host;
  std::string suffix = "." + std::string(fileHostDomain);
  return host.size() >= minFileHostLength && host.ends_with(suffix) && isLowerDnsName(host) &&
         parts->path.starts_with("/") && url.find('@') == std::string_view::npos;
}

Result<std::string> remote(std::string_view url, int64_t cap) {
  if (!onFileHost(url)) return std::unexpected(errInvalid);
  return request(url, "", std::nullopt, cap);
}
