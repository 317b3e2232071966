// The URL reader and the file-host rules: any text either fails or splits into parts
// that hold only the characters their component allows, and a URL the file-host rules
// approve names a plain lower-case host below the domain, directly followed by "/".
#include <string>
#include <string_view>

#include "base/url.h"
#include "cloud/transport.h"
#include "require.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto url = parseUrl(text);
  if (url) {
    require(!url->scheme.empty());
    for (char c : url->scheme) require(!(c >= 'A' && c <= 'Z'));
    require(url->host.find_first_of("/?#@") == std::string::npos);
    require(url->userInfo.find_first_of("/?#@") == std::string::npos);
    require(url->port.find_first_not_of("0123456789") == std::string::npos);
    require(url->path.find_first_of("?#") == std::string::npos);
    require(url->query.find('#') == std::string::npos);
    if (!url->hasAuthority) require(url->host.empty() && !url->hasPort && !url->hasUserInfo);
    if (url->hasAuthority) require(url->path.empty() || url->path[0] == '/');
    for (char c : text) require(c > ' ' && c < 0x7f && c != '\\');
  }
  if (onFileHost(text)) {
    require(url && url->scheme == "https" && !url->hasPort && !url->hasUserInfo);
    require(isLowerDnsName(url->host));
    require(url->host.ends_with("." + std::string(fileHostDomain)));
    // "https" in any case, "://", then the host and the path's "/" at once.
    require(text.substr(5, 3) == "://" && text.substr(8, url->host.size() + 1) == url->host + "/");
  }
  return 0;
}
