#include "base/json_read.h"

#include <limits>

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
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
