// The account side of the program, started once in normal mode.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cloud/settings.h"

struct Atlas;


// Reads the stored account token and starts the account-side background tasks.
void startCloud();

// The cached picture of custom pet `id`, if its file's SHA-256 equals `hash`.
std::shared_ptr<const Atlas> cachePic(const std::string& id, const std::string& hash);

// Deletes cached pictures that no roster pet wears any more. UI thread.
void prune();

// Reports to the account that the user made built-in pet `id` the main pet; nothing
// while signed out. UI thread.
void selectCloud(const std::string& id);
