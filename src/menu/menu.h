// The pet's context menu.
#pragma once

#include <cstdint>

// Describes the context menu of the pet in `slot` to the shell, item by item.
void buildMenu(int64_t slot);
