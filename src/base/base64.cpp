#include "base/base64.h"

#include <gpg-error.h>

#include <string>

namespace {

int letterValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// libgpg-error's decoder skips what it does not understand; a signature or key must be
// written one way only, so the text's shape is checked first.
// Returns the number of padding characters, or -1 for a text of another shape.
int canonicalPadding(std::string_view text) {
  if (text.size() % 4 != 0) return -1;
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  for (std::size_t i = 0; i + pad < text.size(); ++i) {
    if (letterValue(text[i]) < 0) return -1;
  }
  if (pad == 0) return 0;
  // The bits the padding leaves over in the last letter must be zero.
  const int last = letterValue(text[text.size() - pad - 1]);
  const bool clean = pad == 2 ? (last & 15) == 0 : (last & 3) == 0;
  return clean ? static_cast<int>(pad) : -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text) {
  const int pad = canonicalPadding(text);
  if (pad < 0) return std::nullopt;
  std::string buffer(text);
  gpgrt_b64state_t state = gpgrt_b64dec_start(nullptr);
  if (state == nullptr) return std::nullopt;
  std::size_t size = 0;
  const gpg_error_t fed = gpgrt_b64dec_proc(state, buffer.data(), buffer.size(), &size);
  const gpg_error_t done = gpgrt_b64dec_finish(state);
  if (fed != 0 || done != 0 || size != text.size() / 4 * 3 - static_cast<std::size_t>(pad)) {
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
}
