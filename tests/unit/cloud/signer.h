// Signing for tests: pure Ed25519 signatures made with libgcrypt from a 32-byte secret
// seed, and the key pairs of RFC 8032 section 7.1.
#pragma once

#include <string>
#include <string_view>

#include "cloud/release.h"

struct TestKey {
  std::string secret;     // the seed, 64 hexadecimal digits
  std::string publicKey;  // standard base64, as the program embeds it
};

// RFC 8032 7.1, TESTs 1, 2 and 3.
extern const TestKey rfcKeys[3];

// The signature of `message` under `secret` (64 hexadecimal digits) as 128 hexadecimal
// digits.
std::string signHex(std::string_view secretHex, std::string_view message);

// A manifest for `build` and `sha`, signed with `key`.
release signedRelease(const TestKey& key, int64_t build, const std::string& sha);

// The manifest in the download area's JSON form.
std::string manifestJson(const release& r);
