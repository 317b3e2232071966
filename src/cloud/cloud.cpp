#include "cloud/cloud.h"

#include <cstdlib>
#include <string>

#include "base/files.h"
#include "cloud/account.h"
#include "cloud/periodic.h"
#include "cloud/state.h"
#include "main/state.h"
#include "main/ui_queue.h"
#include "native/tovi.h"

void startCloud() {
  if (char* stored = toviRead()) {
    sessionToken = stored;
    std::free(stored);
  }
  syncRev = -1;
  // The colour tuning pack: readPack(readFile(dataDir / "model.json").value_or("")),
  // then the catalogue task, connected here with the tuning pack.
  refresh(false);
  syncActive();
  // The update check, update(false), connected here with the update check.
  startPeriodic();
}
