// Keeping the desktop in step with the account: the works it offers (refresh) and the
// main pet it has chosen (sync, and select in the other direction). UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json_read.h"
#include "cloud/state.h"

// Reply of "me": the user's own customisation jobs and the works adopted from the
// community. A job's Adopted comes from the list it is in, never from the service.
struct accountWorks {
  std::vector<Job> Jobs;
  std::vector<Job> Adopted;
};
// Reply of "sync": the pet the account has chosen as main pet, and the revision of
// that choice.
struct syncState {
  std::string Active;
  int64_t Rev = 0;
};
bool decode(const Json* value, Job& job);
bool decode(const Json* value, accountWorks& works);
bool decode(const Json* value, syncState& state);

// The works the add-pet menu offers: the ready ones with a custom pet id, the user's own
// first, each marked with the list it came from.
std::vector<Job> offered(const accountWorks& works);

// A non-adopted custom pet missing from a job list this long may only have fallen off
// its end, so it is removed only once the service says its work is gone.
inline constexpr size_t longJobList = 60;

// Rebuilds the offered works and takes vanished works off the desktop; with `announce`
// the main pet reports the outcome. Nothing while signed out or while one is running.
void refresh(bool announce);

// Removes the pet in `slot` (1 to 5) if it still wears `id` and the service answers
// that its work is gone.
void checkOld(int64_t slot, const std::string& id, const std::string& token);

// Turns the main pet into the account's choice when that choice has changed. Nothing
// while signed out or while one is running.
void syncActive();
