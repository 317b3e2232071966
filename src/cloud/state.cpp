/*
 * Defines the shared account state and its starting values, which resetCloud restores together
 * with updateBusy; a variable added here needs a line there too.
 */
#include "cloud/state.h"

#include "cloud/update.h"

std::string sessionToken;
int64_t sessionEpoch = 0;
bool pairingActive = false;
std::vector<Job> cloudJobs;
int64_t syncRev = -1;
int64_t selectEpoch = 0;
bool syncBusy = false, refreshBusy = false, extraBusy = false;

void resetCloud() {
  sessionToken.clear();
  sessionEpoch = 0;
  pairingActive = false;
  cloudJobs.clear();
  syncRev = -1;
  selectEpoch = 0;
  syncBusy = refreshBusy = extraBusy = false;
  updateBusy = false;
}
