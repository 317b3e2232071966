#include "base/json_read.h"

#include <limits>
#include <set>

#include "base/utf8.h"

namespace {

// The value of the four hexadecimal digits at text[at], or -1.
int hex4(std::string_view text, size_t at) {
  if (text.size() < at + 4) return -1;
  int value = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool isHigh(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The text with ill-formed UTF-8 and escapes of unpaired surrogates replaced by U+FFFD,
// which the JSON parser would otherwise refuse. Backslashes occur only inside strings,
// so escapes can be found without parsing; anything malformed is left for the parser.
std::string repairText(std::string_view raw) {
  const std::string text = fixUtf8(raw);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i++];
      continue;
    }
    const int unit = text[i + 1] == 'u' ? hex4(text, i + 2) : -1;
    if (unit < 0) {
      out.append(text, i, 2);  // any other escape, kept whole so its second byte is not read again
      i += 2;
    } else if (isHigh(unit) && text.size() >= i + 12 && text.compare(i + 6, 2, "\\u") == 0 &&
               isLow(hex4(text, i + 8))) {
      out.append(text, i, 12);
      i += 12;
    } else if (isHigh(unit) || isLow(unit)) {
      out += "\\ufffd";
      i += 6;
    } else {
      out.append(text, i, 6);
      i += 6;
    }
  }
  return out;
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text) {
  // The parser keeps the last of two members of the same name; a document that has any
  // is refused instead, so the earlier one cannot go unchecked.
  std::vector<std::set<std::string, std::less<>>> names;  // of each object being read
  bool duplicate = false;
  auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      names.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      names.pop_back();
    } else if (event == Json::parse_event_t::key && !names.back().insert(parsed.get<std::string>()).second) {
      duplicate = true;
    }
    return true;
  };
  Json value = Json::parse(repairText(text), watch, false);
  if (value.is_discarded() || duplicate) return std::nullopt;
  return value;
}

const Json* member(const Json& obj, std::string_view name) {
  if (!obj.is_object()) return nullptr;
  if (auto it = obj.find(name); it != obj.end()) return &*it;
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (sameLetters(it.key(), name)) return &*it;
  return nullptr;
}

bool decode(const Json* value, int64_t& out) {
  if (!value || value->is_null()) return true;
  if (value->is_number_unsigned()) {
    auto u = value->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(u);
    return true;
  }
  if (!value->is_number_integer()) return false;
  out = value->get<int64_t>();
  return true;
}

bool decode(const Json* value, double& out) {
  if (!value || value->is_null()) return true;
  if (!value->is_number()) return false;
  out = value->get<double>();
  return true;
}

bool decode(const Json* value, bool& out) {
  if (!value || value->is_null()) return true;
  if (!value->is_boolean()) return false;
  out = value->get<bool>();
  return true;
}

bool decode(const Json* value, std::string& out) {
  if (!value || value->is_null()) return true;
  if (!value->is_string()) return false;
  out = value->get_ref<const std::string&>();
  return true;
}
