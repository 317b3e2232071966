/*
 * Splits an absolute URL at its delimiters and refuses it when a part holds a character outside
 * that part's set. parseUrl takes the scheme off the front, then the fragment and the query off
 * the back, then the authority; what is left is the path. readAuthority divides user information,
 * host and port, and hands a bracketed host to isIPv6, which uses isIPv4 for a dotted tail.
 * isLowerDnsName stands apart: parseUrl does not call it, so a caller that needs a DNS name must
 * test the host itself.
 */
#include "base/url.h"

#include <cstdint>

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isUnreserved(char c) {
  return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
  switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// Every character of text is unreserved, a sub-delimiter, one of `extra`, or part of a
// well-formed "%" HEXDIG HEXDIG escape.
bool allowed(std::string_view text, std::string_view extra) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must exist before they are read: in "a%4" i is 1 and i + 2 equals the size 3,
      // so the text fails here.
      if (i + 2 >= text.size()) return false;
      if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

// A dotted IPv4 address of four decimal octets without leading zeros.
bool isIPv4(std::string_view text) {
  int parts = 0;
  size_t i = 0;
  while (true) {
    size_t start = i;
    // At most three digits are read for an octet, so value stays below 1000. A fourth digit, as in
    // "1234", is then met where a dot is expected and fails.
    int value = 0;
    while (i < text.size() && isDigit(text[i]) && i - start < 3) value = value * 10 + (text[i++] - '0');
    size_t digits = i - start;
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
    ++parts;
    if (i == text.size()) return parts == 4;
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
}

// RFC 3986's IPv6address: eight groups of one to four hex digits, the last two of which
// may be an IPv4 address, with at most one "::" standing for one or more zero groups.
bool isIPv6(std::string_view text) {
  int groups = 0;
  bool elided = false;
  size_t i = 0;
  if (text.starts_with("::")) {
    elided = true;
    i = 2;
    if (i == text.size()) return true;
  } else if (text.starts_with(":")) {
    return false;
  }
  while (i < text.size()) {
    // Up to five digits are taken, one more than a group may have, so that an overlong group shows
    // up as digits == 5 and is refused below.
    size_t start = i;
    while (i < text.size() && isHexDigit(text[i]) && i - start < 5) ++i;
    size_t digits = i - start;
    if (i < text.size() && text[i] == '.') {
      // The embedded IPv4 address ends the text and counts as two groups.
      if (!isIPv4(text.substr(start))) return false;
      groups += 2;
      i = text.size();
      break;
    }
    if (digits == 0 || digits > 4) return false;
    ++groups;
    if (i == text.size()) break;
    if (text[i] != ':') return false;
    ++i;
    if (i < text.size() && text[i] == ':') {
      if (elided) return false;
      elided = true;
      ++i;
      if (i == text.size()) break;
    } else if (i == text.size()) {
      return false;  // a single trailing ":"
    }
  }
  // "1::8" has two written groups and passes; "1:2:3:4:5:6:7::8" has eight beside the "::", which
  // would then stand for nothing, and fails.
  return elided ? groups <= 7 : groups == 8;
}

bool readAuthority(std::string_view authority, Url& url) {
  // The last "@" ends the user information. An earlier one stays inside userInfo, where allowed
  // refuses it.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    url.hasUserInfo = true;
    url.userInfo = authority.substr(0, at);
    if (!allowed(url.userInfo, ":")) return false;
    authority.remove_prefix(at + 1);
  }
  std::string_view rest;
  if (authority.starts_with("[")) {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    url.ipLiteral = true;
    url.host = authority.substr(1, close - 1);
    if (!isIPv6(url.host)) return false;
    rest = authority.substr(close + 1);
  } else {
    // The first colon ends the host, so "h:1:2" leaves the port "1:2", which fails the digit test
    // below.
    size_t colon = authority.find(':');
    url.host = authority.substr(0, colon);
    if (!allowed(url.host, "")) return false;
    rest = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
  }
  if (rest.empty()) return true;
  if (rest[0] != ':') return false;
  url.hasPort = true;
  url.port = rest.substr(1);
  // Neither length nor range is checked: an empty port and "99999" both pass, so code that turns
  // the port into a number has to bound it.
  for (char c : url.port)
    if (!isDigit(c)) return false;
  return true;
}

}  // namespace

std::optional<Url> parseUrl(std::string_view text) {
  Url url;
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return std::nullopt;
  for (char c : text.substr(0, colon)) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    url.scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  std::string_view rest = text.substr(colon + 1);

  // The fragment is cut off before the query because a "?" after "#" belongs to the fragment:
  // "a:b#c?d" has the fragment "c?d" and no query.
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.hasFragment = true;
    url.fragment = rest.substr(hash + 1);
    if (!allowed(url.fragment, ":@/?")) return std::nullopt;
    rest = rest.substr(0, hash);
  }
  if (size_t question = rest.find('?'); question != std::string_view::npos) {
    url.hasQuery = true;
    url.query = rest.substr(question + 1);
    if (!allowed(url.query, ":@/?")) return std::nullopt;
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    url.hasAuthority = true;
    rest.remove_prefix(2);
    size_t slash = rest.find('/');
    if (!readAuthority(rest.substr(0, slash), url)) return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  }
  url.path = rest;
  if (!allowed(url.path, ":@/")) return std::nullopt;
  return url;
}

bool isLowerDnsName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  size_t start = 0;
  while (true) {
    size_t dot = host.find('.', start);
    // After a trailing dot start equals host.size(), where substr is still valid and gives an
    // empty label, so "a." is refused.
    std::string_view label = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    for (char c : label)
      if (!((c >= 'a' && c <= 'z') || isDigit(c) || c == '-')) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}
