// A pet core with its account side and a scripted account service behind the fake
// shell's toviHTTPS. Background tasks do not start by themselves: a test runs them
// with runTasks, on a thread of their own while the test thread drains uiQueue, and
// their sleeps return at once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../menu/menu_fixture.h"
#include "cloud/asset.h"
#include "fake_shell.h"

struct Answer {
  int32_t status = 200;
  std::string body;
};

// One work on the scripted service: its picture, sealed for the file host.
struct Work {
  std::string id, name, png, sha, key, url;
  std::string sealed;  // nonce, ciphertext and tag as the file host serves it
};

struct CloudTest : MenuTest {
  static std::vector<double> sleeps;                // every sleep a task asked for

  void SetUp() override;
  void TearDown() override;

  // Answers for an API path ("me", "art/<id>") or for a whole URL: the queued ones
  // first, one per exchange, then the standing one; anything else is a 404.
  void serve(const std::string& key, Answer answer);
  void once(const std::string& key, Answer answer);
  // Every exchange so far to this API path or URL.
  std::vector<HttpsCall> calls(const std::string& key) const;

  // Runs the started tasks one after the other, and the ones they start, until none is
  // left or `limit` have run.
  void runTasks(size_t limit = 100);
  // Called on the test thread after each drain while a task runs, to act between the
  // task's posts.
  std::function<void()> onDrain;

  // A work with a 128 x 128 picture: its "art/" + id reply and its sealed file are
  // served. `aad` is the additional data the picture was sealed with (the id by
  // default).
  Work addWork(const std::string& id, const std::string& name, const std::string& aad = "");
  // The "art/" + id reply of a work, with its fields as given.
  static std::string artReply(const Work& w);
  // Signs in with this token without pairing.
  void signIn(const std::string& token = "tok");
  // A roster pet wearing work w, in slot i.
  PetRef wear(size_t i, const Work& w, bool adopted = false);

  std::map<std::string, std::deque<Answer>> queued;
  std::map<std::string, Answer> standing;
};

// AES-256-GCM sealing of `plain` under `key` (32 bytes) with `nonce` (12 bytes) and the
// additional data `aad`: nonce, ciphertext and tag.
std::string seal(const std::string& key, const std::string& nonce, const std::string& aad,
                 const std::string& plain);

// A 2 x 2 sprite sheet PNG, 128 x 128, of one colour.
std::string sheetPng(uint8_t red, uint8_t green, uint8_t blue);

// Bytes as lower-case hexadecimal.
std::string hexOf(const std::string& bytes);
