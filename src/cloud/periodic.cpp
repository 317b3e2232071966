#include "cloud/periodic.h"

#include "cloud/account.h"
#include "cloud/state.h"
#include "main/clock.h"
#include "main/ui_queue.h"

void periodicTurn(int64_t n) {
  uiQueue().post([] { syncActive(); });
  if (n % 9 == 0) uiQueue().post([] { refresh(false); });
}

void startPeriodic() {
  cloudTask([] {
    for (int64_t n = 1;; ++n) {
      sleepFor(periodicInterval);
      periodicTurn(n);
    }
  });
}
