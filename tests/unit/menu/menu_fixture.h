// A pet core with the context menu: open a pet's menu, find an item by its label and
// choose it, as the shell would after a right click.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "menu/bridge.h"

struct MenuTest : CoreTest {
  void SetUp() override;
  void TearDown() override;

  // Builds the menu of `slot` afresh and returns the items it described.
  std::vector<EntryCall> open(int64_t slot);
  // The id of the item with this label in the menu built last, failing the test if
  // there is not exactly one.
  int32_t idOf(const std::string& label);
  // The id of the item with this label in the submenu whose header starts with
  // `header`, in the menu built last; 0 when there is none.
  int32_t idIn(const std::string& header, const std::string& label);
  // Builds the menu of `slot` and chooses the item with this label (within the submenu
  // whose header starts with `header`, when given).
  void choose(int64_t slot, const std::string& label, const std::string& header = "");
  // Whether the menu built last has an item with this label.
  bool has(const std::string& label);

  std::filesystem::path teamFile() const { return dir / "team.json"; }
  // The saved roster, or nothing when team.json was not written.
  std::optional<std::string> saved() const;
};
