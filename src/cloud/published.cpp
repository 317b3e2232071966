/*
 * Starts everything once without waiting, then repeats it from a background loop that sleeps
 * before each round.
 */
#include "cloud/published.h"

#include <cstdint>

#include "cloud/pack.h"
#include "cloud/update.h"
#include "main/clock.h"
#include "main/ui_queue.h"

void startPublished() {
  loadPack();
  catalog();
  update(false);
  startTask([] {
    for (int64_t n = 1;; ++n) {
      sleepFor(catalogEvery);
      catalog();
      if (n % updateRounds == 0) uiQueue().post([] { update(false); });
    }
  });
}
