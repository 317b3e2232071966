// The API reply decoder: any reply text either fails or fills the reply records, and
// decoding the same text twice gives the same record.
#include <string_view>

#include "cloud/replies.h"
#include "cloud/transport.h"
#include "require.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pairStart start, again;
  if (decodeReply(text, start)) {
    require(decodeReply(text, again));
    require(start.Code == again.Code && start.Secret == again.Secret);
  }
  pairPoll poll;
  decodeReply(text, poll);
  catalogInfo catalog;
  if (decodeReply(text, catalog)) require(text.find('{') != std::string_view::npos);
  return 0;
}
