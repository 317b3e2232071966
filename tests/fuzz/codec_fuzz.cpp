// The text codecs: base64 and hexadecimal decoding of any text either fail or give
// exactly as many bytes as the text's length promises, and hexadecimal decoding takes
// exactly the texts of whole digit pairs, each pair one byte.
#include <string_view>

#include "base/base64.h"
#include "base/hex.h"
#include "require.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto bytes = fromBase64(text)) {
    require(size % 4 == 0);
    const size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    require(bytes->size() == size / 4 * 3 - padding);
  }
  const auto bytes = fromHex(text);
  require(bytes.has_value() == (size % 2 == 0 && isHex(text)));
  if (bytes) {
    require(bytes->size() == size / 2);
    for (size_t i = 0; i < bytes->size(); ++i) {
      auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
      require((*bytes)[i] == digit(text[2 * i]) * 16 + digit(text[2 * i + 1]));
    }
  }
  return 0;
}
