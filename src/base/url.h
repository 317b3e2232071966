// A strict reader of absolute URLs after RFC 3986, for the links the program is handed.
//
// Only the generic syntax is accepted: every character must be one the RFC allows in its
// component, so spaces, backslashes, control characters and raw non-ASCII bytes fail,
// and "%" must start a two-digit escape. Nothing is decoded or normalised except the
// scheme, which is folded to lower case; the host and port are returned as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct Url {
  std::string scheme;         // folded to lower case
  bool hasAuthority = false;  // "//" followed the scheme
  bool hasUserInfo = false;   // an "@" ended a user-information part
  std::string userInfo;
  std::string host;           // as written; an IP literal without its brackets
  bool ipLiteral = false;     // the host was written in brackets (IPv6)
  bool hasPort = false;       // a ":" followed the host, even with no digits after it
  std::string port;           // the digits after that ":"
  std::string path;           // from the first "/" after the authority (or "")
  bool hasQuery = false;
  std::string query;          // after "?", without it
  bool hasFragment = false;
  std::string fragment;       // after "#", without it
};

// The parts of an absolute URL; nothing when the text is not one. IP literals must be
// IPv6 addresses (the "v" future forms are refused).
std::optional<Url> parseUrl(std::string_view text);

// A host name of DNS labels in lower case: letters, digits and inner hyphens, each label
// 1 to 63 characters, at most 253 in all, no empty label (so no leading, trailing or
// doubled dot).
bool isLowerDnsName(std::string_view host);
