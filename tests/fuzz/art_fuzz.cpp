// Opening a downloaded custom pet picture. The first byte picks the input's form:
//   bit 0 clear: the rest is the promised hash (64 characters) and the file as the
//     file host serves it (nonce, ciphertext, tag), opened with the work's fixed key;
//     whatever opens must be exactly what was sealed, with the hash promised;
//   bit 0 set: the rest is a picture, sealed here as the service seals it, so that the
//     fuzzer reaches the hash check and the picture decoder. It opens exactly when it
//     decodes as a picture, and never under another id (bit 1), with a wrong hash
//     (bit 2) or with the hash in capitals (bit 3); the key in capitals (bit 4) changes
//     nothing.
// The cached picture check takes the same bytes and must agree.
#include <gcrypt.h>

#include <cctype>
#include <string>
#include <string_view>

#include "cloud/art.h"
#include "cloud/settings.h"
#include "render/atlas.h"
#include "require.h"

namespace {

const std::string workId = "0123456789abcdef0123456789abcdef";
const std::string otherId = "0123456789abcdef0123456789abcdee";
// The work's key: bytes 1, 6, 11, ... as 64 hexadecimal digits.
const std::string keyHex = "01060b10151a1f24292e33383d42474c51565b60656a6f74797e83888d92979c";

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string keyBytes() {
  std::string key;
  for (size_t i = 0; i < keyHex.size(); i += 2)
    key += static_cast<char>(std::stoi(keyHex.substr(i, 2), nullptr, 16));
  return key;
}

// AES-256-GCM under the work's key, with the id as additional data: nonce, ciphertext
// and tag, as the file host serves it.
std::string seal(std::string_view nonce, std::string_view plain) {
  const std::string key = keyBytes();
  gcry_cipher_hd_t h = nullptr;
  require(gcry_cipher_open(&h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) == 0);
  std::string out(plain);
  std::string tag(16, '\0');
  require(gcry_cipher_setkey(h, key.data(), key.size()) == 0 &&
          gcry_cipher_setiv(h, nonce.data(), nonce.size()) == 0 &&
          gcry_cipher_authenticate(h, workId.data(), workId.size()) == 0 &&
          gcry_cipher_final(h) == 0 &&
          gcry_cipher_encrypt(h, out.data(), out.size(), plain.data(), plain.size()) == 0 &&
          gcry_cipher_gettag(h, tag.data(), tag.size()) == 0);
  gcry_cipher_close(h);
  return std::string(nonce) + out + tag;
}

artInfo infoFor(const std::string& sha) {
  artInfo info;
  info.Name = "阿橘";
  info.Unlock = keyHex;
  info.Sha = sha;
  info.URL = "https://eu." + std::string(fileHostDomain) + "/art/" + workId + ".bin";
  info.Design.Moves = {4, 2};
  return info;
}

void requireOpened(const Result<Asset>& art, const artInfo& info, std::string_view plain) {
  require(art.has_value() && art->pic && art->raw == plain && art->hash == info.Sha &&
          sum(art->raw) == info.Sha && art->name == info.Name &&
          art->steps == info.Design.Moves && !art->adopted);
}

void downloaded(std::string_view input) {
  if (input.size() < 64) return;
  const artInfo info = infoFor(std::string(input.substr(0, 64)));
  const std::string_view file = input.substr(64);
  Result<Asset> art = openArt(workId, info, file);
  if (!art) return;
  // Only a file sealed under this key and id opens, and it gives back its own plaintext.
  require(file.size() >= nonceBytes + tagBytes);
  require(seal(file.substr(0, nonceBytes), art->raw) == file);
  requireOpened(art, info, art->raw);
}

void sealedHere(uint8_t form, std::string_view plain) {
  const std::string nonce(nonceBytes, '\x07');
  const std::string file = seal(nonce, plain);
  const std::string sha = sum(plain);
  const bool decodes = atlas(plain) != nullptr;
  require((checkedPic(plain, sha) != nullptr) == decodes);
  require(!checkedPic(plain, upper(sha)) || upper(sha) == sha);

  artInfo info = infoFor(sha);
  if (form & 4) info.Sha = sum(std::string(plain) + "x");
  if (form & 8) info.Sha = upper(info.Sha);
  if (form & 16) info.Unlock = upper(info.Unlock);
  const std::string& id = form & 2 ? otherId : workId;
  Result<Asset> art = openArt(id, info, file);
  const bool capitals = (form & 8) && info.Sha != sha;
  if (decodes && !(form & (2 | 4)) && !capitals)
    requireOpened(art, info, plain);
  else
    require(!art && art.error() == errInvalid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    sealedHere(data[0], rest);
  else
    downloaded(rest);
  return 0;
}
