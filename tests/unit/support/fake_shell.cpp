/*
 * Implements the shell's C functions on top of the global `fake`. Calls from the core leave their
 * arguments or a count there, and the ones with a hook then let the test decide what happens.
 * Replies travel back as heap copies, and the screen size and token are read from the same object,
 * so a test sets them before driving the core.
 */
#include "fake_shell.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "native/tovi.h"

FakeShell fake;

namespace {
// Allocated with malloc because the receiver releases it with free. The extra byte holds the final
// NUL.
char* heapCopy(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}
std::mutex httpsLock;
}  // namespace

extern "C" {

void toviLock(int32_t) { ++fake.locks; }

void toviScreen(int32_t* width, int32_t* height) {
  ++fake.screens;
  *width = fake.screenW;
  *height = fake.screenH;
}

void toviRun(void) {
  ++fake.runs;
  if (fake.onRun) fake.onRun();
}

void toviStop(void) { ++fake.stops; }

void toviShow(int32_t slot, int32_t x, int32_t y, int32_t size, int32_t side, int32_t src,
              int32_t topmost, const uint8_t*, const char* text, int32_t below) {
  fake.shows.push_back({slot, x, y, size, side, src, topmost, text, below});
}

void toviHide(int32_t slot) { fake.hides.push_back(slot); }

void toviRaise(int32_t slot) { fake.raises.push_back(slot); }

void toviEntry(const char* label, int32_t sub, int32_t id, int32_t state) {
  fake.entries.push_back({label, sub, id, state});
}

void toviMenu(int32_t slot) {
  fake.menus.push_back(slot);
  if (fake.onMenu) fake.onMenu(slot);
}

void toviOpen(const char* url) { fake.opened.emplace_back(url); }

void toviSave(const char* token) {
  if (*token)
    fake.token = token;
  else
    fake.token.reset();
}

char* toviRead(void) { return fake.token ? heapCopy(*fake.token) : nullptr; }

void toviCapture(const char* dir) { fake.captures.emplace_back(dir); }

int32_t toviHTTPS(const char* url, const char* token, const char* body, int32_t limit,
                  char** response, int32_t* length) {
  // Held while onHTTPS runs too, so exchanges from several threads are answered one at a time.
  std::lock_guard guard(httpsLock);
  fake.exchanges.push_back({url, token, body, limit});
  if (!fake.onHTTPS) return 0;
  std::string reply;
  int32_t status = fake.onHTTPS(url, token, body, reply);
  if (status == 200) {
    // A body of exactly `limit` bytes passes. One byte more gives 0 and leaves the out-parameters
    // untouched.
    if (reply.size() > static_cast<size_t>(limit)) return 0;
    *response = heapCopy(reply);
    *length = static_cast<int32_t>(reply.size());
  }
  return status;
}
}
