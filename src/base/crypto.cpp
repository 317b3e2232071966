/*
 * Wraps libgcrypt's one-shot hash, its cipher handle and its S-expression interface behind
 * functions that take spans. Each entry point that calls the library runs initLibrary first, after
 * checking sizes where they are fixed. Library failures in decryption and verification come back
 * as an empty result or false, so callers can't tell them from a bad tag or signature.
 */
#include "base/crypto.h"

#include <gcrypt.h>

#include <mutex>

namespace {

// Concurrent first callers wait in call_once until the set-up is complete. The version check has
// to come first, and the finished mark last, after the settings.
void initLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    gcry_check_version(nullptr);
    // Only public material and per-picture keys pass through here; secure memory would
    // need privileges the program does not have.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

// Releases an S-expression on every path.
struct Sexp {
  // Stays null if an earlier build in a chain fails; releasing null does nothing.
  gcry_sexp_t value = nullptr;
  ~Sexp() { gcry_sexp_release(value); }
};

}  // namespace

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data) {
  initLibrary();
  std::array<std::uint8_t, 32> digest{};
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), data.data(), data.size());
  return digest;
}

std::string sha256Hex(std::span<const std::uint8_t> data) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (std::uint8_t b : sha256(data)) {
    // High half first, so 0xA7 becomes "a7".
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::optional<Bytes> openAesGcm(std::span<const std::uint8_t> key,
                                std::span<const std::uint8_t> nonce,
                                std::span<const std::uint8_t> aad,
                                std::span<const std::uint8_t> sealed) {
  constexpr std::size_t tagSize = 16;
  // The minimum length also keeps the subtraction below from wrapping. A sealed text of 20 bytes
  // holds 4 of ciphertext; one of exactly 16 gives an empty plaintext.
  if (key.size() != 32 || nonce.size() != 12 || sealed.size() < tagSize) return std::nullopt;
  initLibrary();
  gcry_cipher_hd_t cipher = nullptr;
  if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0) {
    return std::nullopt;
  }
  const std::size_t size = sealed.size() - tagSize;
  Bytes plain(size);
  // The order matters: key, nonce, additional data, then the final mark before the only decrypt
  // call, and the tag check once all the data has gone through. The first failure skips the rest,
  // but the handle is still closed below.
  const bool ok = gcry_cipher_setkey(cipher, key.data(), key.size()) == 0 &&
                  gcry_cipher_setiv(cipher, nonce.data(), nonce.size()) == 0 &&
                  gcry_cipher_authenticate(cipher, aad.data(), aad.size()) == 0 &&
                  gcry_cipher_final(cipher) == 0 &&
                  gcry_cipher_decrypt(cipher, plain.data(), size, sealed.data(), size) == 0 &&
                  gcry_cipher_checktag(cipher, sealed.data() + size, tagSize) == 0;
  gcry_cipher_close(cipher);
  // Until the tag has matched, plain holds unauthenticated bytes, so it is dropped here.
  if (!ok) return std::nullopt;
  return plain;
}

bool verifyEd25519(std::span<const std::uint8_t> publicKey,
                   std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t> signature) {
  if (publicKey.size() != 32 || signature.size() != 64) return false;
  initLibrary();
  Sexp key, data, sig;
  // %b takes an int length; an empty message still needs a valid pointer.
  static const std::uint8_t none = 0;
  const void* text = message.empty() ? &none : message.data();
  if (message.size() > 0x7fffffff) return false;
  // The signature is split into halves: bytes 0 to 31 are r and 32 to 63 are s.
  return gcry_sexp_build(&key.value, nullptr,
                         "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))", 32,
                         publicKey.data()) == 0 &&
         gcry_sexp_build(&data.value, nullptr,
                         "(data (flags eddsa) (hash-algo sha512) (value %b))",
                         static_cast<int>(message.size()), text) == 0 &&
         gcry_sexp_build(&sig.value, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32,
                         signature.data(), 32, signature.data() + 32) == 0 &&
         gcry_pk_verify(sig.value, data.value, key.value) == 0;
}
