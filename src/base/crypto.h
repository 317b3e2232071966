// SHA-256, AES-256-GCM and Ed25519 through libgcrypt. Every function is safe to call
// from any thread; the library is initialised on first use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);

// The SHA-256 of `data` as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::span<const std::uint8_t> data);

// Decrypts `sealed` (the ciphertext followed by its 16-byte tag) with a 32-byte key and a
// 12-byte nonce, authenticating `aad`. Nothing when a size is wrong or the tag does not
// match: no plaintext of a forged message is ever handed out.
std::optional<Bytes> openAesGcm(std::span<const std::uint8_t> key,
                                std::span<const std::uint8_t> nonce,
                                std::span<const std::uint8_t> aad,
                                std::span<const std::uint8_t> sealed);

// Pure Ed25519 (no pre-hashing, no context): whether `signature` is a good signature of
// `message` under the 32-byte `publicKey`. Wrong sizes are simply not good. The key must
// be a trusted, valid public key (the program's own): libgcrypt 1.10 aborts the process
// on some keys that are not points of the curve, while any signature is safe.
bool verifyEd25519(std::span<const std::uint8_t> publicKey,
                   std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t> signature);
