/*
 * Brings the program up, runs its loop and saves at the end. toviMain loads the rig, then either
 * renders preview pictures and returns, or settles headless and dataDir, fills the roster and
 * enters toviRun. Bench and smoke runs take their directory from the command line and add extra
 * pets, while an ordinary run uses the configuration directory and starts the cloud side.
 */
#include "main/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

#include "cloud/cloud.h"
#include "base/files.h"
#include "main/catalogue.h"
#include "main/clock.h"
#include "main/placement.h"
#include "main/state.h"
#include "main/team.h"
#include "main/ui_queue.h"
#include "native/tovi.h"
#include "render/rig.h"
#include "render/snapshot.h"

namespace fs = std::filesystem;

namespace {

// The per-user configuration directory, empty when the platform does not name one.
fs::path configDir() {
#ifdef _WIN32
  const wchar_t* appData = _wgetenv(L"AppData");
  return appData && *appData ? fs::path(appData) : fs::path();
#else
  // Only an absolute path is taken; a relative or empty value falls through to HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config";
  return {};
#endif
}

// Creates dir and any missing parents, each new one with owner-only access.
bool makeDataDir(const fs::path& dir) {
  std::error_code ec;
  fs::path current;
  for (const auto& part : fs::absolute(dir, ec)) {
    current /= part;
    // The root ("/", or "C:" then "C:\\" on Windows, where a bare drive does not stat
    // as a directory) always exists.
    if (!current.has_relative_path()) continue;
    if (fs::is_directory(current, ec)) continue;
    // create_directory also returns false when the directory has appeared since the check above,
    // so a second look decides whether this is a failure.
    if (!fs::create_directory(current, ec) && !fs::is_directory(current, ec)) return false;
    // Reached only for directories missing a moment ago; those already there keep their
    // permissions. An error here is not reported.
    fs::permissions(current, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  return fs::is_directory(dir, ec);
}

// Writes one picture per species and outfit, named by their two positions: 14.png is mochi in
// outfit 4. The first failure ends the run with status 1.
int preview(const std::string& dir) {
  for (size_t i = 0; i < petIds.size(); ++i) {
    for (int64_t j = 0; j < 9; ++j) {
      auto p = newPet(std::string(petIds[i]));
      p->Suit = j;
      auto name = std::to_string(i) + std::to_string(j) + ".png";
      if (auto err = snapshot(*p, fromUtf8(dir) / name)) {
        std::fprintf(stderr, "%s\n", err->c_str());
        return 1;
      }
    }
  }
  return 0;
}

void setUpHeadless(long long n, bool smoke) {
  // Starts at 1 because read() has already filled slot 0. With n = 4 this adds mochi, mint and
  // toast; a larger n is cut to 6, so add runs at most five times.
  for (long long i = 1; i < std::min(n, 6LL); ++i) add(newPet(std::string(petIds[i % 3])));
  gather();
  for (const auto& p : roster)
    if (p) p->Walk = false;
  if (!smoke) return;
  roster[0]->say("今天也要摇着尾巴见你！", 0, true);
  if (roster[1]) roster[1]->Suit = 5;
  if (roster[2]) roster[2]->Suit = 1;
  // The wait happens in a task so that the UI loop can run meanwhile; the capture and the stop are
  // posted back to the UI queue. It sleeps directly, so a hook set with setSleeper does not
  // shorten it.
  startTask([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    uiQueue().post([] {
      ct(toUtf8(dataDir), [](const char* path) { toviCapture(path); });
      toviStop();
    });
  });
}

}  // namespace

long long parseCount(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  constexpr auto top = std::numeric_limits<long long>::max();
  long long value = 0;
  bool saturated = false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    const int digit = text[i] - '0';
    // Tested before multiplying, so value never overflows: after 922337203685477580 a 7 still fits
    // and an 8 saturates. The scan goes on after saturation, because a later non-digit must still
    // turn the result into 0.
    if (!saturated && value > (top - digit) / 10) saturated = true;
    if (!saturated) value = value * 10 + digit;
  }
  if (saturated) return negative ? std::numeric_limits<long long>::min() : top;
  return negative ? -value : value;
}

int toviMain(const std::vector<std::string>& args) {
  if (auto err = loadRig()) {
    std::fprintf(stderr, "%s\n", err->c_str());
    return 1;
  }
  if (args.size() >= 3 && args[1] == "--preview") return preview(args[2]);

  const bool bench = args.size() == 4 && args[1] == "--bench";
  const bool smoke = args.size() == 4 && args[1] == "--smoke";
  // Set before the roster is touched, since save() consults it.
  headless = bench || smoke;

  if (headless) {
    dataDir = fromUtf8(args[3]);
  } else {
    fs::path config = configDir();
    if (config.empty()) return 0;
    dataDir = config / "TovimereLite";
  }
  if (!makeDataDir(dataDir)) return 0;

  if (!headless) {
    toviLock(0);
    // A write cut short by a crash leaves its temporary file; with the lock held and no
    // background task started yet, nobody else is writing here.
    removeTempFiles(dataDir);
  }
  // Must come before read(): repairing the roster clamps positions to the screen size, and with
  // the initial zeros the pets would land at 0, 0.
  screen();
  read();
  nextRemind = now() + 35;
  if (headless)
    setUpHeadless(parseCount(args[2]), smoke);
  else
    startCloud();

  toviRun();
  save();
  return 0;
}
