// Custom pets: downloading a work's encrypted picture, verifying it, caching the
// picture on disk so that the pet survives restarts, and deleting cached pictures that
// no pet wears any more.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_read.h"
#include "cloud/asset.h"
#include "cloud/state.h"
#include "cloud/transport.h"

struct Atlas;

// Reply of "art/" + id and "community/" + id.
struct artDesign {
  std::vector<int64_t> Moves;
};
struct artInfo {
  std::string Name;
  std::string Unlock;  // the AES-256 key, 64 hexadecimal digits
  std::string Sha;     // SHA-256 of the decrypted picture, lower-case hexadecimal
  std::string URL;     // the encrypted picture on the file host
  artDesign Design;
};
bool decode(const Json* value, artDesign& design);
bool decode(const Json* value, artInfo& info);

// The largest encrypted picture accepted, and the smallest: nonce and tag.
inline constexpr int64_t artCap = 8388608;
inline constexpr size_t nonceBytes = 12, tagBytes = 16;

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sum(std::string_view bytes);

// The cache file of custom pet `id` in dataDir.
std::filesystem::path fileOf(const std::string& id);

// The picture in `raw` when its SHA-256 is `hash` and it decodes, else nothing.
std::shared_ptr<const Atlas> checkedPic(std::string_view raw, std::string_view hash);

// Decrypts and verifies `file`, work `id`'s encrypted picture as the file host served
// it (nonce, ciphertext, tag), with the key and hash from `info`: errInvalid for
// anything that does not check out.
Result<Asset> openArt(const std::string& id, const artInfo& info, std::string_view file);

// Downloads, decrypts and verifies work `id`: the user's own with a token, a public
// community work without. Background tasks only.
Result<Asset> fetchArt(const std::string& id, const std::string& token);

// Adds a listed work to the desktop as a new picture pet, after downloading it.
void extra(const Job& job);
