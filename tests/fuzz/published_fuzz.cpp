// What the service publishes for everybody: a tuning pack is worn whole or not at all,
// and a release manifest either fails to decode or decodes the same way twice and is
// checked against a fixed good key without harm.
#include <string_view>
#include <vector>

#include "cloud/pack.h"
#include "cloud/release.h"
#include "cloud/transport.h"
#include "render/tuning.h"
#include "require.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  tunings = baseTunings;
  if (readPack(text)) {
    require(tunings.size() == 3);
    for (const tuning& t : tunings)
      require(t.Coat >= 0 && t.Coat <= 0xFFFFFF && t.Accent >= 0 && t.Accent <= 0xFFFFFF &&
              t.Tilt >= -0.32 && t.Tilt <= 0.32 && t.Waving >= 0 && t.Waving <= 0.32 &&
              t.Ear >= 0 && t.Ear <= 0.32);
  } else {
    require(tunings == baseTunings);
  }

  release r, again;
  if (decodeReply(text, r)) {
    require(decodeReply(text, again));
    require(r.Build == again.Build && r.SHA == again.SHA && r.Sig == again.Sig);
    // RFC 8032 7.1 TEST 1: a key known to be a good point.
    r.valid("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");
  }
  return 0;
}
