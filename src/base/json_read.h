// Strict, case-insensitive reading of JSON documents into plain records.
//
// Records are filled member by member: `field(obj, "Size", pet.Size)` looks the member
// up with `member` and converts it with `decode`. A missing member or a JSON null leaves
// the target as it was; a value of the wrong JSON type fails, and the caller discards
// the whole document. Types are strict: an integer target takes only a JSON integer
// that fits in 64 bits (no fraction, no exponent, no string), a string only a string,
// and so on. A record type gets its own `bool decode(const Json*, Record&)` overload,
// found by the list and map readers below through argument-dependent lookup.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Json = nlohmann::json;

// The document in text; nothing when the text is not exactly one JSON value or when an
// object holds two members of the same name. Ill-formed UTF-8 and escapes of unpaired
// surrogates inside strings read as U+FFFD, as the writer writes them.
std::optional<Json> parseJson(std::string_view text);

// Member `name` of obj: the member of exactly that name if there is one, else one whose
// name matches without regard to ASCII letter case (the first in key order). Null when
// obj is not an object or has no such member.
const Json* member(const Json& obj, std::string_view name);

// Each returns false when value holds the wrong JSON type; a null pointer (missing) or a
// JSON null changes nothing and succeeds.
bool decode(const Json* value, int64_t& out);
bool decode(const Json* value, double& out);  // any JSON number
bool decode(const Json* value, bool& out);
bool decode(const Json* value, std::string& out);

// A JSON array; a null element leaves its entry at the element type's zero value.
template <class T>
bool decode(const Json* value, std::vector<T>& out);
// A JSON object read as a map; its keys are data and are taken exactly.
template <class T, class Less>
bool decode(const Json* value, std::map<std::string, T, Less>& out);

template <class T>
bool decode(const Json* value, std::vector<T>& out) {
  if (!value || value->is_null()) return true;
  if (!value->is_array()) return false;
  std::vector<T> items(value->size());
  for (size_t i = 0; i < items.size(); ++i)
    if (!decode(&(*value)[i], items[i])) return false;
  out = std::move(items);
  return true;
}

template <class T, class Less>
bool decode(const Json* value, std::map<std::string, T, Less>& out) {
  if (!value || value->is_null()) return true;
  if (!value->is_object()) return false;
  std::map<std::string, T, Less> items;
  for (const auto& [key, item] : value->items())
    if (!decode(&item, items[key])) return false;
  out = std::move(items);
  return true;
}

// Reads member `name` of obj into out.
template <class T>
bool field(const Json& obj, std::string_view name, T& out) {
  return decode(member(obj, name), out);
}

// One member of a record, bound to the variable it is read into (see `members`).
template <class T>
struct BoundField {
  std::string_view name;
  T& out;
};
template <class T>
BoundField<T> bindField(std::string_view name, T& out) {
  return {name, out};
}

// Reads a record member by member:
//   members(value, bindField("Code", r.Code), bindField("Secret", r.Secret))
// A missing record or a JSON null succeeds and changes nothing; anything but an object
// fails, and so does any member of the wrong type.
template <class... T>
bool members(const Json* value, BoundField<T>... fields) {
  if (!value || value->is_null()) return true;
  return value->is_object() && (field(*value, fields.name, fields.out) && ...);
}
