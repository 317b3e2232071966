/*
 * Exercises whole-file reading and replacement on a real file system. Reading returns an optional
 * string, so an empty file and an unreadable one stay distinct. Replacement works the other way
 * round: an empty optional is success and a string is the error text. Its first argument is the
 * folder for the temporary file, its second the target, and the tests list folders afterwards to
 * prove that no temporary file stays behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "base/files.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh folder under the system's temporary directory and removes it afterwards,
// so tests can run side by side.
struct Files : ::testing::Test {
  fs::path dir;

  void SetUp() override {
    auto base = fs::temp_directory_path() / "tovi-test";
    fs::create_directories(base);
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, which then
    // holds the real path.
    std::string pattern = (base / "files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code does not throw for file system errors, so a failed clean-up
    // does not fail the test.
    fs::remove_all(dir, ec);
  }

  // Names of everything in folder, sorted.
  static std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(folder)) all.push_back(toUtf8(e.path().filename()));
    // Directory iteration has no fixed order, so comparing lists requires sorting.
    std::sort(all.begin(), all.end());
    return all;
  }
};

TEST_F(Files, ReadFileReturnsEveryByte) {
  std::string content;
  // As 7 is odd, i * 7 runs through all 256 byte values before it repeats.
  for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7);  // NULs included
  std::ofstream(dir / "big", std::ios::binary) << content;
  EXPECT_EQ(readFile(dir / "big"), content);
  std::ofstream(dir / "empty", std::ios::binary).flush();
  EXPECT_EQ(readFile(dir / "empty"), "");
}

TEST_F(Files, ReadFileGivesNothingWhenItCannotRead) {
  EXPECT_EQ(readFile(dir / "missing"), std::nullopt);
  EXPECT_EQ(readFile(dir), std::nullopt);  // a directory
}

TEST_F(Files, Utf8NamesSurviveTheRoundTrip) {
  const std::string name = "团队 é.json";
  EXPECT_EQ(toUtf8(fromUtf8(name)), name);
  ASSERT_EQ(replaceFile(dir, dir / fromUtf8(name), "吐司"), std::nullopt);
  EXPECT_EQ(names(dir), std::vector<std::string>{name});
  EXPECT_EQ(readFile(dir / fromUtf8(name)), "吐司");
}

TEST_F(Files, ReplaceFileReplacesTheTargetAndLeavesNothingElse) {
  fs::create_directory(dir / "sub");
  auto target = dir / "sub" / "model.json";
  // The longer text goes first, so bytes left over from it would show after the shorter "new".
  ASSERT_EQ(replaceFile(dir, target, "old content that is longer"), std::nullopt);
  ASSERT_EQ(replaceFile(dir, target, "new"), std::nullopt);
  EXPECT_EQ(readFile(target), "new");
  ASSERT_EQ(replaceFile(dir, target, ""), std::nullopt);
  EXPECT_EQ(readFile(target), "");
  EXPECT_EQ(names(dir), std::vector<std::string>{"sub"});
  EXPECT_EQ(names(dir / "sub"), std::vector<std::string>{"model.json"});
}

TEST_F(Files, FailuresReturnAnErrorAndLeaveNoTemporaryFile) {
  // The rename fails: the target is a directory, or its folder does not exist.
  fs::create_directory(dir / "team.json");
  // The entry inside lets the test see below that the failed rename left the directory's content
  // alone.
  fs::create_directory(dir / "team.json" / "inside");
  auto error = replaceFile(dir, dir / "team.json", "data");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("rename"), std::string::npos) << *error;
  EXPECT_TRUE(replaceFile(dir, dir / "nowhere" / "file", "data"));
  EXPECT_EQ(names(dir), std::vector<std::string>{"team.json"});
  EXPECT_EQ(names(dir / "team.json"), std::vector<std::string>{"inside"});

  // The temporary file cannot be created: nothing is written anywhere.
  error = replaceFile(dir / "missing", dir / "target", "data");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("temporary"), std::string::npos) << *error;
  EXPECT_FALSE(fs::exists(dir / "target"));
}

TEST_F(Files, ConcurrentWritersUseTheirOwnTemporaryFiles) {
  constexpr int writers = 8, rounds = 25;
  std::vector<std::thread> threads;
  std::vector<int> failures(writers);
  for (int w = 0; w < writers; ++w)
    threads.emplace_back([&, w] {
      for (int r = 0; r < rounds; ++r) {
        // The length grows from 1000 to 1024 bytes over the rounds and the letter names the
        // writer, so mixed or stale content is noticed.
        std::string data(1000 + r, static_cast<char>('a' + w));
        if (replaceFile(dir, dir / ("out" + std::to_string(w)), data)) ++failures[w];
      }
    });
  for (auto& t : threads) t.join();
  std::vector<std::string> want;
  for (int w = 0; w < writers; ++w) {
    EXPECT_EQ(failures[w], 0);
    EXPECT_EQ(readFile(dir / ("out" + std::to_string(w))),
              std::string(1000 + rounds - 1, static_cast<char>('a' + w)));
    want.push_back("out" + std::to_string(w));
  }
  // The wanted names are in numeric order, which equals the sorted order only up to ten writers:
  // "out10" would sort before "out2".
  EXPECT_EQ(names(dir), want);
}

}  // namespace
