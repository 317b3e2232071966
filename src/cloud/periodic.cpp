/*
 * Runs an endless background loop whose turn number decides what is due; work on UI-thread state
 * is posted there, while catalog starts its own task.
 */
#include "cloud/periodic.h"

#include "cloud/account.h"
#include "cloud/pack.h"
#include "cloud/update.h"
#include "main/clock.h"
#include "main/ui_queue.h"

void periodicTurn(int64_t n) {
  uiQueue().post([] { syncActive(); });
  if (n % 9 == 0) uiQueue().post([] { refresh(false); });
  if (n % 1000 == 0) catalog();
  if (n % 6000 == 0) uiQueue().post([] { update(false); });
}

void startPeriodic() {
  startTask([] {
    for (int64_t n = 1;; ++n) {
      sleepFor(periodicInterval);
      periodicTurn(n);
    }
  });
}
