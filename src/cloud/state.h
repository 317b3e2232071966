// The account state shared by pairing, refresh, sync and the custom art. It lives on the
// UI thread only: background tasks get copies when they start and hand their results
// back through uiQueue, where each result step checks that it is still current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One work listed by the account service.
struct Job {
  std::string ID;        // usable works have a custom pet id (isID)
  std::string Name;      // shown in the add-pet menu after "＋ "
  std::string Status;    // only "ready" marks a usable work
  bool Adopted = false;  // from the adopted list rather than the user's own jobs
};

extern std::string sessionToken;   // the account token; empty while signed out
extern int64_t sessionEpoch;       // changes at each pairing start, cancel and sign-out
extern bool pairingActive;         // a pairing is in flight
extern std::vector<Job> cloudJobs; // ready works offered in the add-pet menu
extern int64_t syncRev;            // the account's choice last applied; -1: apply the next
extern int64_t selectEpoch;        // main-pet choices sent to the account
extern bool syncBusy, refreshBusy, extraBusy;

// Back to the state of a program that has not started its cloud services. (Their
// background tasks start through startTask and sleep through sleepFor, whose test
// hooks are in main/.)
void resetCloud();
