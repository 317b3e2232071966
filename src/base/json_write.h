// The JSON form of every file and request body the program writes.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Compact JSON: no whitespace and no trailing newline, object members in the value's own
// order (sorted for nlohmann::json, insertion order for ordered_json), integers in plain
// decimal. Strings are UTF-8 with the usual escapes; in addition "<", ">" and "&" are
// written as \u003c, \u003e and \u0026 and the line and paragraph separators as \u2028
// and \u2029, so the text is safe inside HTML and JavaScript, and ill-formed UTF-8
// becomes U+FFFD.
std::string encodeJson(const nlohmann::json& value);
std::string encodeJson(const nlohmann::ordered_json& value);
