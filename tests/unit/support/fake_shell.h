// A recording stand-in for the native shell: every operation of tovi.h records its
// call so that tests can drive the core and check what it showed, hid, said or saved.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ShowCall {
  int32_t slot, x, y, size, side, src, topmost;
  std::string text;
  int32_t below;
};

struct EntryCall {
  std::string label;
  int32_t sub, id, state;
};

// One call of toviHTTPS as the shell received it.
struct HttpsCall {
  std::string url, token, body;
  int32_t limit;
};

struct FakeShell {
  int32_t screenW = 1920, screenH = 1040;
  std::vector<ShowCall> shows;
  std::vector<int32_t> hides;
  std::vector<int32_t> raises;
  std::vector<EntryCall> entries;
  std::vector<int32_t> menus;
  std::vector<std::string> opened;
  std::vector<std::string> captures;
  std::optional<std::string> token;  // the stored credential
  int locks = 0, runs = 0, stops = 0, screens = 0;
  // What toviMenu does while "open": by default nothing is chosen.
  std::function<void(int32_t slot)> onMenu;
  // What toviRun does: by default it returns at once.
  std::function<void()> onRun;
  std::vector<HttpsCall> exchanges;
  // Answers toviHTTPS: status, and the body for status 200 (a body over the limit makes
  // the exchange fail, as the real shell does).
  std::function<int32_t(const std::string& url, const std::string& token,
                        const std::string& body, std::string& reply)>
      onHTTPS;

  void reset() { *this = FakeShell{}; }
};

extern FakeShell fake;
