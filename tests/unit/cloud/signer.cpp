/*
 * Makes Ed25519 signatures from known seeds so that tests can publish manifests of their own.
 * signedRelease takes the text to sign from the record, signHex signs it with libgcrypt and
 * returns hexadecimal, and that goes back through bytes into the base64 kept in Sig. manifestJson
 * then writes the finished record as a download would deliver it.
 */
#include "signer.h"

#include <gcrypt.h>

#include <stdexcept>
#include <vector>

#include "base/crypto.h"
#include "base/hex.h"
#include "base/json_read.h"

namespace {

std::string toHex(const unsigned char* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// The bytes of one named value in a signature such as (sig-val (eddsa (r ..) (s ..))).
std::string token(gcry_sexp_t sig, const char* name) {
  // A missing name gives an empty string. The data pointer points into part, so the bytes are
  // copied out as digits before part is released.
  gcry_sexp_t part = gcry_sexp_find_token(sig, name, 0);
  size_t size = 0;
  const char* data = part ? gcry_sexp_nth_data(part, 1, &size) : nullptr;
  std::string out = data ? toHex(reinterpret_cast<const unsigned char*>(data), size) : "";
  gcry_sexp_release(part);
  return out;
}

std::string base64(const std::vector<uint8_t>& bytes) {
  static const char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes fill 24 bits, read out as four 6-bit indexes; absent bytes count as zero and
    // show as '='. A 64-byte signature makes 21 full groups and one single byte, so 88 characters
    // ending in "==".
    uint32_t n = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
  }
  return out;
}

}  // namespace

const TestKey rfcKeys[3] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "PUAXw+hDiVqStwqnTRt+vJyYLM8uxJaMwM1V8Sr0Zgw="},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "/FHNjmIYoaONpH7QAjDwWAgW7RO6MwOsXeuRFUiQgCU="},
};

std::string signHex(std::string_view secretHex, std::string_view message) {
  sha256({});  // starts libgcrypt the way the program does
  std::vector<uint8_t> secret = fromHex(secretHex).value();
  gcry_sexp_t key = nullptr, data = nullptr, sig = nullptr;
  // Each %b takes an int length and then a pointer, so bytes of zero pass through whole. The chain
  // stops at the first nonzero error code, so signing runs only once both expressions exist.
  if (gcry_sexp_build(&key, nullptr, "(private-key (ecc (curve Ed25519) (flags eddsa) (d %b)))",
                      static_cast<int>(secret.size()), secret.data()) ||
      gcry_sexp_build(&data, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                      static_cast<int>(message.size()), message.data()) ||
      gcry_pk_sign(&sig, data, key))
    throw std::runtime_error("signing failed");
  // An Ed25519 signature is R followed by S, 32 bytes each, hence 128 digits.
  std::string out = token(sig, "r") + token(sig, "s");
  gcry_sexp_release(sig);
  gcry_sexp_release(data);
  gcry_sexp_release(key);
  return out;
}

release signedRelease(const TestKey& key, int64_t build, const std::string& sha) {
  release r{build, sha, ""};
  // The signed text is built from Build and SHA, so both must be final before this line.
  r.Sig = base64(fromHex(signHex(key.secret, r.signedText())).value());
  return r;
}

std::string manifestJson(const release& r) {
  return Json{{"Build", r.Build}, {"SHA", r.SHA}, {"Sig", r.Sig}}.dump();
}
