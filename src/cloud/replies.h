// Reply records of the account service's API, as `api<Reply>` decodes them. Each record
// names its members with `bindField`; keys match without regard to case, a missing
// member keeps its default, and a member of the wrong JSON type fails the whole reply.
#pragma once

#include <string>

#include "base/json_read.h"

// "device/start": the pairing code to show and the secret every poll returns.
struct pairStart {
  std::string Code;
  std::string Secret;
};
inline bool decode(const Json* value, pairStart& r) {
  return members(value, bindField("Code", r.Code), bindField("Secret", r.Secret));
}

// "device/poll": the token, empty while the user has not yet approved the device.
struct pairPoll {
  std::string Token;
};
inline bool decode(const Json* value, pairPoll& r) {
  return members(value, bindField("Token", r.Token));
}

// "catalog": the link to the current tuning pack on the file host.
struct catalogAssets {
  std::string Models;
};
inline bool decode(const Json* value, catalogAssets& r) {
  return members(value, bindField("Models", r.Models));
}
struct catalogInfo {
  catalogAssets Assets;
};
inline bool decode(const Json* value, catalogInfo& r) {
  return members(value, bindField("Assets", r.Assets));
}
