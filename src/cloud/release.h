// A release announcement from the download area, signed with the update key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json_read.h"
#include "cloud/update_key.h"

// The platform the program is built for, as the download area names it.
inline constexpr std::string_view platformTag = "windows-amd64";

// The build number of this program; an announcement is newer when its Build is greater.
inline constexpr int64_t runningBuild = 1;

struct release {
  int64_t Build = 0;  // build number of the announced version
  std::string SHA;    // SHA-256 of its archive, 64 lower-case hexadecimal digits
  std::string Sig;    // Ed25519 signature of signedText(), standard base64

  // "tovi-lite:" platformTag ":" Build ":" SHA, the bytes the signature covers.
  std::string signedText() const;
  // Whether Sig is a good pure Ed25519 signature of signedText() under `key` (32 bytes
  // in standard base64), for a positive Build and a SHA of 64 characters.
  bool valid(std::string_view key = updateKey) const;
  // "ToviLite-windows-amd64-" Build ".zip", the archive's name in the download area and
  // in dataDir.
  std::string archiveName() const;
};

bool decode(const Json* value, release& r);
