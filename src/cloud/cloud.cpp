#include "cloud/cloud.h"

#include <cstdlib>
#include <string>

#include "cloud/account.h"
#include "cloud/pack.h"
#include "cloud/periodic.h"
#include "cloud/state.h"
#include "cloud/update.h"
#include "native/tovi.h"

void startCloud() {
  if (char* stored = toviRead()) {
    sessionToken = stored;
    std::free(stored);
  }
  syncRev = -1;
  // The saved tuning pack is worn before any network access.
  loadPack();
  catalog();
  refresh(false);
  syncActive();
  update(false);
  startPeriodic();
}
