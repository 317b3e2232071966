// The update check: finds a signed newer build in the download area, downloads its
// archive into dataDir, verifies it and tells the user. Nothing is ever installed; from
// the menu the verified archive is opened with the shell for the user to unpack.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The largest manifest and archive accepted, in bytes.
inline constexpr int64_t manifestCap = 8192;
inline constexpr int64_t archiveCap = 16777216;

// What the main pet says.
inline constexpr std::string_view updateFailed = "暂时无法检查更新";
inline constexpr std::string_view upToDate = "已经是最新版";
inline constexpr std::string_view updateReady = "更新就绪，点检查更新安装";
inline constexpr std::string_view unpackUpdate = "请解压并替换旧版";

// A check is in flight; another one asked for meanwhile is skipped. UI thread.
extern bool updateBusy;

// Starts a check unless one is in flight. `interactive` when the user asked from the
// menu: every outcome is then reported and a verified archive is opened; otherwise only
// a verified archive is reported. UI thread.
void update(bool interactive);

// How a check ended: the text to say, and the verified archive when there is one.
struct UpdateOutcome {
  std::string text{updateFailed};
  std::filesystem::path archive;
};

// The check itself, in a background task: the manifest from the download area, its
// signature under `key` (the embedded update key), an archive in `dir` already verified
// by its hash or a fresh download written there atomically. Without a key of 32 bytes
// nothing is fetched.
UpdateOutcome checkUpdate(bool interactive, const std::filesystem::path& dir,
                          std::string_view key);

// The end of every check, UI thread: clears updateBusy and reports.
void reportUpdate(bool interactive, const UpdateOutcome& outcome);
