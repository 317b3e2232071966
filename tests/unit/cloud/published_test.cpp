#include <gtest/gtest.h>

#include "base/files.h"
#include "cloud/pack.h"
#include "cloud/published.h"
#include "cloud/transport.h"
#include "cloud/update.h"
#include "core_fixture.h"
#include "main/clock.h"
#include "main/ui_queue.h"
#include "render/tuning.h"

namespace {

using Published = CoreTest;

std::vector<double> slept;
struct Stop {};

TEST_F(Published, StartWearsTheSavedPackThenAsksTheCatalogueAndChecksForUpdates) {
  const std::string pack =
      R"({"Version":1,"Pets":[{"ID":"toast","Coat":255},{"ID":"mochi"},{"ID":"mint"}]})";
  putFile(dir / "model.json", pack);
  place(0, "toast", 0, 0);
  startPublished();
  EXPECT_EQ(tunings[0].Coat, 255);  // before any network access
  EXPECT_TRUE(fake.exchanges.empty());
  EXPECT_TRUE(updateBusy);
  ASSERT_EQ(tasks.size(), 3u);  // catalogue, update check, schedule
  tasks[0]();
  EXPECT_EQ(fake.exchanges.size(), 1u);
  EXPECT_EQ(fake.exchanges[0].url, apiPrefix() + "catalog");
  tasks[1]();
  uiQueue().drain();
  EXPECT_FALSE(updateBusy);
  EXPECT_EQ(roster[0]->text, "");  // the automatic check that fails says nothing
}

TEST_F(Published, TheCatalogueEvery3500SecondsAndTheUpdateCheckEverySixthTime) {
  startPublished();
  auto schedule = tasks.back();
  tasks.clear();
  updateBusy = false;  // the check of the start is not run here
  slept.clear();
  setSleeper([](double seconds) {
    if (slept.size() == 12) throw Stop{};
    slept.push_back(seconds);
  });
  EXPECT_THROW(schedule(), Stop);
  setSleeper(nullptr);
  EXPECT_EQ(slept, std::vector<double>(12, 3500));
  EXPECT_EQ(tasks.size(), 12u);      // a catalogue task after each sleep
  EXPECT_EQ(uiQueue().size(), 2u);  // update(false) after 21000 s and 42000 s
  uiQueue().drain();
  EXPECT_TRUE(updateBusy);
  EXPECT_EQ(tasks.size(), 13u);  // one check started; the second found it busy
}

}  // namespace
