#include "cloud/cloud.h"

#include "cloud/published.h"
#include "render/atlas.h"

// The account itself is not connected in this edition: only what the service
// publishes for everybody is fetched, and no custom picture is cached, so custom pets
// read from team.json are dropped.
void startCloud() { startPublished(); }

std::shared_ptr<const Atlas> cachePic(const std::string&, const std::string&) { return nullptr; }

// With no cache there is nothing to prune, and a signed-out device reports no choice.
void prune() {}
void selectCloud(const std::string&) {}
