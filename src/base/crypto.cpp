#include "base/crypto.h"

#include <gcrypt.h>

#include <mutex>

namespace {

// Releases an S-expression on every path.
struct Sexp {
  gcry_sexp_t value = nullptr;
  ~Sexp() { gcry_sexp_release(value); }
};

bool verifyWithLibrary(std::span<const std::uint8_t> publicKey,
                       std::span<const std::uint8_t> message,
                       std::span<const std::uint8_t> signature) {
  Sexp key, data, sig;
  // %b takes an int length; an empty message still needs a valid pointer.
  static const std::uint8_t none = 0;
  const void* text = message.empty() ? &none : message.data();
  if (message.size() > 0x7fffffff) return false;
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

void initLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    gcry_check_version(nullptr);
    // Only public material and per-picture keys pass through here; secure memory would
    // need privileges the program does not have.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    // libgcrypt builds its Ed25519 tables at the first verification, and two threads
    // doing that at once race (one copy leaks). One verification here, under the once
    // flag, builds them before any task can: RFC 8032 7.1 TEST 1 (the empty message).
    static const std::uint8_t key[32] = {
        0xd7, 0x5a, 0x98, 0x01, 0x82, 0xb1, 0x0a, 0xb7, 0xd5, 0x4b, 0xfe, 0xd3, 0xc9, 0x64,
        0x07, 0x3a, 0x0e, 0xe1, 0x72, 0xf3, 0xda, 0xa6, 0x23, 0x25, 0xaf, 0x02, 0x1a, 0x68,
        0xf7, 0x07, 0x51, 0x1a};
    static const std::uint8_t signature[64] = {
        0xe5, 0x56, 0x43, 0x00, 0xc3, 0x60, 0xac, 0x72, 0x90, 0x86, 0xe2, 0xcc, 0x80, 0x6e,
        0x82, 0x8a, 0x84, 0x87, 0x7f, 0x1e, 0xb8, 0xe5, 0xd9, 0x74, 0xd8, 0x73, 0xe0, 0x65,
        0x22, 0x49, 0x01, 0x55, 0x5f, 0xb8, 0x82, 0x15, 0x90, 0xa3, 0x3b, 0xac, 0xc6, 0x1e,
        0x39, 0x70, 0x1c, 0xf9, 0xb4, 0x6b, 0xd2, 0x5b, 0xf5, 0xf0, 0x59, 0x5b, 0xbe, 0x24,
        0x65, 0x51, 0x41, 0x43, 0x8e, 0x7a, 0x10, 0x0b};
    verifyWithLibrary(key, {}, signature);
  });
}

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
  if (key.size() != 32 || nonce.size() != 12 || sealed.size() < tagSize) return std::nullopt;
  initLibrary();
  gcry_cipher_hd_t cipher = nullptr;
  if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0) {
    return std::nullopt;
  }
  const std::size_t size = sealed.size() - tagSize;
  Bytes plain(size);
  const bool ok = gcry_cipher_setkey(cipher, key.data(), key.size()) == 0 &&
                  gcry_cipher_setiv(cipher, nonce.data(), nonce.size()) == 0 &&
                  gcry_cipher_authenticate(cipher, aad.data(), aad.size()) == 0 &&
                  gcry_cipher_final(cipher) == 0 &&
                  gcry_cipher_decrypt(cipher, plain.data(), size, sealed.data(), size) == 0 &&
                  gcry_cipher_checktag(cipher, sealed.data() + size, tagSize) == 0;
  gcry_cipher_close(cipher);
  if (!ok) return std::nullopt;
  return plain;
}

bool verifyEd25519(std::span<const std::uint8_t> publicKey,
                   std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t> signature) {
  if (publicKey.size() != 32 || signature.size() != 64) return false;
  initLibrary();
  return verifyWithLibrary(publicKey, message, signature);
}
