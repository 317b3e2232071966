#include "cloud/periodic.h"

#include "cloud/account.h"
#include "cloud/state.h"
#include "main/ui_queue.h"

void periodicTurn(int64_t n) {
  uiQueue().post([] { syncActive(); });
  if (n % 9 == 0) uiQueue().post([] { refresh(false); });
  // Every 1000th turn the catalogue task starts again, and every 6000th turn the update
  // check runs: connected here with the tuning pack and the update check.
}

void startPeriodic() {
  cloudTask([] {
    for (int64_t n = 1;; ++n) {
      cloudSleep(periodicInterval);
      periodicTurn(n);
    }
  });
}
