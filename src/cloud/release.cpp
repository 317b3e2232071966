/*
 * Builds the text a release signature covers and checks an announcement against it. The platform
 * is part of that text, so a signature made for another platform does not verify here.
 */
#include "cloud/release.h"

#include <optional>
#include <span>
#include <vector>

#include "base/base64.h"
#include "base/crypto.h"

// Build 2 gives "tovi-lite:windows-amd64:2:" followed by the SHA; changing one character of this
// format invalidates existing signatures.
std::string release::signedText() const {
  return "tovi-lite:" + std::string(platformTag) + ":" + std::to_string(Build) + ":" + SHA;
}

bool release::valid(std::string_view key) const {
  std::optional<std::vector<uint8_t>> publicKey = fromBase64(key);
  if (!publicKey || publicKey->size() != 32) return false;
  std::optional<std::vector<uint8_t>> signature = fromBase64(Sig);
  if (!signature) return false;
  if (SHA.size() != 64 || Build <= 0) return false;
  std::string message = signedText();
  return verifyEd25519(*publicKey,
                       std::span(reinterpret_cast<const uint8_t*>(message.data()), message.size()),
                       *signature);
}

std::string release::archiveName() const {
  return "ToviLite-" + std::string(platformTag) + "-" + std::to_string(Build) + ".zip";
}

bool decode(const Json* value, release& r) {
  return members(value, bindField("Build", r.Build), bindField("SHA", r.SHA),
                 bindField("Sig", r.Sig));
}
