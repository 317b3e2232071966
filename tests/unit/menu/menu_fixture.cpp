/*
 * Drives the context menu through the calls recorded in fake.entries. open() empties that record
 * and builds a menu, the lookups search it by label, and choose() passes the id it finds to
 * toviPick. The lookups see only the latest build, so open() has to run before them. menuActions
 * is cleared on both sides of a test, so no action carries over.
 */
#include "menu_fixture.h"

#include <fstream>
#include <sstream>

#include "menu/menu.h"
#include "native/tovi.h"

void MenuTest::SetUp() {
  CoreTest::SetUp();
  menuActions.clear();
}

void MenuTest::TearDown() {
  menuActions.clear();
  CoreTest::TearDown();
}

std::vector<EntryCall> MenuTest::open(int64_t slot) {
  fake.entries.clear();
  buildMenu(slot);
  return fake.entries;
}

int32_t MenuTest::idOf(const std::string& label) {
  int32_t id = 0, found = 0;
  for (const auto& e : fake.entries)
    if (e.label == label) {
      id = e.id;
      ++found;
    }
  EXPECT_EQ(found, 1) << "items labelled " << label;
  return id;
}

bool MenuTest::has(const std::string& label) {
  for (const auto& e : fake.entries)
    if (e.label == label) return true;
  return false;
}

int32_t MenuTest::idIn(const std::string& header, const std::string& label) {
  std::string current;
  for (const auto& e : fake.entries) {
    // A top-level item with state -1 starts a submenu; any other one clears the header, so a later
    // nested item cannot match a stale one.
    if (e.sub == 0)
      current = e.state == -1 ? e.label : "";
    else if (e.label == label && !current.empty() && current.starts_with(header))
      return e.id;
  }
  return 0;
}

void MenuTest::choose(int64_t slot, const std::string& label, const std::string& header) {
  open(slot);
  int32_t id = header.empty() ? idOf(label) : idIn(header, label);
  // A failed assertion returns from here, so an id of 0 never reaches toviPick.
  ASSERT_GT(id, 0) << label;
  toviPick(id);
}

std::optional<std::string> MenuTest::saved() const {
  std::ifstream in(teamFile());
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
