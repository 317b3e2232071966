// The rig decoder: any input is refused or gives a rig that every model can be drawn
// from. The first byte picks the input's form: odd, the rest is document text that is
// compressed here, so the fuzzer reaches the reader past gzip's checksum; even, the
// rest is the compressed stream itself.
#include <string>
#include <vector>

#include "document.h"
#include "main/catalogue.h"
#include "main/pet.h"
#include "render/frame.h"
#include "render/rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> stream =
      data[0] & 1 ? gzip(std::string(reinterpret_cast<const char*>(data) + 1, size - 1))
                  : std::vector<uint8_t>(data + 1, data + size);
  auto decoded = decodeRig(stream);
  if (!decoded) return 0;
  rig = std::move(*decoded);
  for (size_t m = 0; m < rigModels; ++m) {
    auto p = newPet(std::string(petIds[m / 9]));
    p->Suit = static_cast<int64_t>(m % 9);
    frame(*p, 40, 28, 1.5 + static_cast<double>(m));
  }
  return 0;
}
