#include "base/json_write.h"

#include <string_view>

namespace {

// nlohmann's compact dump does everything but the extra escapes. They can be added
// afterwards: outside strings the dump holds only ASCII punctuation, digits and
// literals, so every "<", ">", "&" and every U+2028 or U+2029 is inside a string, and
// the dump's UTF-8 is already well-formed.
std::string escapeExtra(const std::string& dump) {
  std::string out;
  out.reserve(dump.size());
  for (size_t i = 0; i < dump.size(); ++i) {
    char c = dump[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < dump.size() && dump[i + 1] == '\x80' &&
               (dump[i + 2] == '\xA8' || dump[i + 2] == '\xA9')) {
      out += dump[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

template <class Json>
std::string encode(const Json& value) {
  return escapeExtra(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

std::string encodeJson(const nlohmann::json& value) { return encode(value); }
std::string encodeJson(const nlohmann::ordered_json& value) { return encode(value); }
