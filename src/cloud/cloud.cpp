#include "cloud/cloud.h"

#include <cstdlib>
#include <string>

#include "cloud/account.h"
#include "cloud/periodic.h"
#include "cloud/state.h"
#include "native/tovi.h"

void startCloud() {
  if (char* stored = toviRead()) {
    sessionToken = stored;
    std::free(stored);
  }
  syncRev = -1;
  // What the service publishes for everybody starts here once it is built: the saved
  // tuning pack ("model.json"), the catalogue task and the update check, with their own
  // schedule.
  refresh(false);
  syncActive();
  startPeriodic();
}
