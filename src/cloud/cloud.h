// The account side of the program, started once in normal mode.
#pragma once

#include <memory>
#include <string>

struct Atlas;

// Reads the stored account token and starts the account-side background tasks.
void startCloud();

// The cached picture of custom pet `id`, if its file's SHA-256 equals `hash`.
std::shared_ptr<const Atlas> cachePic(const std::string& id, const std::string& hash);
