/*
 * Runs the update check from manifest to report against a map that plays the download area.
 * checkUpdate fetches the manifest, verifies it with the key, uses an archive on disk or downloads
 * one, and returns a text and perhaps a path; reportUpdate then shows the text on the pet and may
 * open the archive. Most tests call these two directly with a test key, while the last one goes
 * through update, the task queue and the UI queue. The tests share the fixture's directory, the
 * roster and the updateBusy flag, and they count exchanges to tell at which step a check stopped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/crypto.h"
#include "base/files.h"
#include "cloud/release.h"
#include "cloud/transport.h"
#include "cloud/update.h"
#include "core_fixture.h"
#include "main/ui_queue.h"
#include "signer.h"

namespace {

namespace fs = std::filesystem;

const std::string downloads = std::string(serviceOrigin) + "/downloads/";
const std::string manifestURL = downloads + "lite-windows-amd64.json";

std::string sum(const std::string& bytes) {
  return sha256Hex(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The download area as the fake shell answers it: URL to body, everything else 404.
struct Update : CoreTest {
  // The public half is passed to checkUpdate and the seed signs the manifests, so tests can
  // publish builds that verify.
  const TestKey& key = rfcKeys[0];
  std::string archive = "PK\x03\x04 the build 2 archive";
  std::map<std::string, std::string> area;

  void SetUp() override {
    CoreTest::SetUp();
    // Reports are written to roster[0]->text, so a pet has to exist before any report is made.
    place(0, "toast", 100, 100);
    publish(signedRelease(key, 2, sum(archive)));
    // The map is looked up at the time of the call, so a test can change area after SetUp and the
    // next request sees it.
    fake.onHTTPS = [this](const std::string& url, const std::string&, const std::string&,
                          std::string& reply) {
      auto it = area.find(url);
      if (it == area.end()) return 404;
      reply = it->second;
      return 200;
    };
  }

  // An empty body stands for the standard archive; passing other bytes gives a manifest whose hash
  // does not match its download. The archive's name follows r.Build as it is now, even if that was
  // changed after signing.
  void publish(const release& r, const std::string& body = {}) {
    area[manifestURL] = manifestJson(r);
    area[downloads + r.archiveName()] = body.empty() ? archive : body;
  }

  fs::path archivePath(int64_t build = 2) const {
    return dir / ("ToviLite-windows-amd64-" + std::to_string(build) + ".zip");
  }

  std::vector<std::string> urls() const {
    std::vector<std::string> out;
    for (const auto& e : fake.exchanges) out.push_back(e.url);
    return out;
  }

  // Counts entries of every kind, so a leftover temporary file or directory shows up as well as an
  // archive.
  size_t filesInDir() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
  }
};

TEST_F(Update, ANewerSignedBuildIsDownloadedVerifiedAndKept) {
  UpdateOutcome got = checkUpdate(true, dir, key.publicKey);
  EXPECT_EQ(got.text, "请解压并替换旧版");
  EXPECT_EQ(got.archive, archivePath());
  EXPECT_EQ(readFile(archivePath()), archive);
  EXPECT_EQ(urls(), (std::vector<std::string>{manifestURL,
                                               downloads + "ToviLite-windows-amd64-2.zip"}));
  for (const auto& e : fake.exchanges) {
    EXPECT_EQ(e.token, "");
    EXPECT_EQ(e.body, "");
  }
  // The manifest may take 8192 bytes and the archive 16777216, which is 16 MiB; the oversized
  // cases further down exceed each by one byte.
  EXPECT_EQ(fake.exchanges[0].limit, 8192);
  EXPECT_EQ(fake.exchanges[1].limit, 16777216);
  EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(Update, AnArchiveAlreadyThereIsFoundByItsHashAndNotFetchedAgain) {
  putFile(archivePath(), archive);
  UpdateOutcome got = checkUpdate(false, dir, key.publicKey);
  EXPECT_EQ(got.text, "更新就绪，点检查更新安装");
  EXPECT_EQ(got.archive, archivePath());
  // The manifest is still fetched, because the hash that the file on disk must match comes from
  // there.
  EXPECT_EQ(urls(), std::vector<std::string>{manifestURL});
}

TEST_F(Update, ADamagedArchiveOnDiskIsFetchedAgain) {
  // The name is right but the hash is not, so the file is replaced and the existing name alone
  // proves nothing.
  putFile(archivePath(), "PK truncated");
  UpdateOutcome got = checkUpdate(false, dir, key.publicKey);
  EXPECT_EQ(got.archive, archivePath());
  EXPECT_EQ(readFile(archivePath()), archive);
  EXPECT_EQ(fake.exchanges.size(), 2u);
}

TEST_F(Update, ARefusedCheckWritesNothing) {
  const TestKey& other = rfcKeys[1];
  // The number of exchanges shows where each check stopped: 1 means the manifest settled it and no
  // archive was requested, 2 means the archive was requested and then not kept.
  struct Case {
    const char* what;
    std::function<void(Update&)> arrange;
    std::string text;
    size_t exchanges;
  } cases[] = {
      {"signed with another key",
       [&](Update& t) { t.publish(signedRelease(other, 2, sum(t.archive))); }, "暂时无法检查更新",
       1},
      {"archive whose hash differs",
       [](Update& t) { t.publish(signedRelease(t.key, 2, sum(t.archive)), "PK other bytes"); },
       "暂时无法检查更新", 2},
      {"hash in capitals",
       [](Update& t) {
         // The capitals are signed as they stand, so the signature holds and the archive is
         // requested; the refusal comes afterwards, since the computed hash is in lower case.
         std::string sha = sum(t.archive);
         for (char& c : sha) c = static_cast<char>(std::toupper(c));
         t.publish(signedRelease(t.key, 2, sha));
       },
       "暂时无法检查更新", 2},
      {"build altered after signing",
       [](Update& t) {
         release r = signedRelease(t.key, 2, sum(t.archive));
         r.Build = 3;
         t.publish(r);
       },
       "暂时无法检查更新", 1},
      {"build 0 signed", [](Update& t) { t.publish(signedRelease(t.key, 0, sum(t.archive))); },
       "暂时无法检查更新", 1},
      {"build 1 signed", [](Update& t) { t.publish(signedRelease(t.key, 1, sum(t.archive))); },
       "已经是最新版", 1},
      {"no manifest", [](Update& t) { t.area.clear(); }, "暂时无法检查更新", 1},
      {"manifest not JSON", [](Update& t) { t.area[manifestURL] = "{\"Build\": 2"; },
       "暂时无法检查更新", 1},
      {"manifest of 8193 bytes",
       [](Update& t) {
         // The spaces go in before the closing brace, so the JSON and its signature stay valid and
         // only the size is wrong. With a manifest of 200 bytes this gives 199 + 7993 + 1 = 8193.
         std::string m = t.area[manifestURL];
         t.area[manifestURL] = m.substr(0, m.size() - 1) + std::string(8193 - m.size(), ' ') + "}";
       },
       "暂时无法检查更新", 1},
      {"archive over 16 MiB",
       [](Update& t) {
         // One byte over the limit and signed with its true hash, so nothing but the size can
         // refuse it.
         std::string big(16777217, 'a');
         t.publish(signedRelease(t.key, 2, sum(big)), big);
       },
       "暂时无法检查更新", 2},
      {"archive not writable", [](Update& t) { fs::create_directory(t.archivePath()); },
       "暂时无法检查更新", 2},
  };
  for (const auto& c : cases) {
    // Starts each case from the good release, so that only what arrange changes can cause the
    // refusal.
    area.clear();
    publish(signedRelease(key, 2, sum(archive)));
    fake.exchanges.clear();
    c.arrange(*this);
    UpdateOutcome got = checkUpdate(true, dir, key.publicKey);
    EXPECT_EQ(got.text, c.text) << c.what;
    EXPECT_TRUE(got.archive.empty()) << c.what;
    EXPECT_EQ(fake.exchanges.size(), c.exchanges) << c.what;
    // In the last case a directory sits at this path to block the write. It is not a regular file,
    // and it is removed below before the directory is counted.
    EXPECT_FALSE(fs::is_regular_file(archivePath())) << c.what;
    fs::remove(archivePath());
    EXPECT_EQ(filesInDir(), 0u) << c.what << ": a file was left behind";
  }
}

TEST_F(Update, AManifestWithLowerCaseKeysIsAccepted) {
  release r = signedRelease(key, 2, sum(archive));
  area[manifestURL] = Json{{"build", r.Build}, {"sha", r.SHA}, {"sig", r.Sig}}.dump();
  EXPECT_EQ(checkUpdate(true, dir, key.publicKey).archive, archivePath());
}

TEST_F(Update, WithoutAKeyNothingIsFetched) {
  // Both an empty key and one of 31 bytes stop the check before the manifest is requested.
  for (std::string_view none : {"", "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHUQ=="}) {
    UpdateOutcome got = checkUpdate(true, dir, none);
    EXPECT_EQ(got.text, "暂时无法检查更新");
    EXPECT_TRUE(got.archive.empty());
  }
  EXPECT_TRUE(fake.exchanges.empty());
}

// Each situation as the automatic check and as the menu check report it.
TEST_F(Update, TheReportOfEachSituationInBothColumns) {
  struct Case {
    const char* what;
    std::function<void(Update&)> arrange;
    std::string automatic, menu;
    bool opened;
  } cases[] = {
      {"failure", [](Update& t) { t.area.clear(); }, "", "暂时无法检查更新", false},
      {"nothing newer", [](Update& t) { t.publish(signedRelease(t.key, 1, sum(t.archive))); }, "",
       "已经是最新版", false},
      {"archive ready", [](Update&) {}, "更新就绪，点检查更新安装", "请解压并替换旧版", true},
  };
  for (const auto& c : cases) {
    for (bool interactive : {false, true}) {
      area.clear();
      publish(signedRelease(key, 2, sum(archive)));
      c.arrange(*this);
      roster[0]->text.clear();
      fake.opened.clear();
      // Set by hand because update is bypassed here; reportUpdate has to clear it whatever the
      // outcome, or later checks would be turned away.
      updateBusy = true;
      reportUpdate(interactive, checkUpdate(interactive, dir, key.publicKey));
      EXPECT_FALSE(updateBusy);
      EXPECT_EQ(roster[0]->text, interactive ? c.menu : c.automatic)
          << c.what << (interactive ? " from the menu" : " automatic");
      std::vector<std::string> opened;
      // The archive is opened only from the menu; the automatic check announces it and leaves the
      // opening to the user.
      if (interactive && c.opened) opened.push_back(archivePath().string());
      EXPECT_EQ(fake.opened, opened) << c.what;
    }
  }
}

TEST_F(Update, TheReportIsShownWhenThePetIsSilent) {
  roster[0]->Voice = false;
  // A default outcome counts as a failure, so a check that fills nothing in is still reported as
  // one.
  reportUpdate(true, UpdateOutcome{});
  EXPECT_EQ(roster[0]->text, "暂时无法检查更新");
}

TEST_F(Update, TwoMenuChecksInQuickSuccessionGiveOneReport) {
  update(true);
  // The first call has set updateBusy, so this one queues no task and a single report follows.
  update(true);
  EXPECT_TRUE(updateBusy);
  ASSERT_EQ(runTasks(), 1u);
  EXPECT_EQ(uiQueue().size(), 1u);
  // The flag stays set after the task has run and is cleared only when the queued report is
  // drained, so no check can start in between.
  uiQueue().drain();
  EXPECT_FALSE(updateBusy);
  // This build embeds no key: the check fails closed without touching the network.
  EXPECT_EQ(roster[0]->text, "暂时无法检查更新");
  EXPECT_TRUE(fake.exchanges.empty());
  update(true);  // the next check is admitted again
  EXPECT_EQ(tasks.size(), 1u);
}

}  // namespace
