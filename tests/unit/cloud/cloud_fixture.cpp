/*
 * Puts a scripted account service behind the fake shell and runs background tasks under the test's
 * control. Requests are turned into keys by keyOf and answered from queued, then standing, then
 * with 404; addWork fills standing with a sealed picture and the replies that lead to it. runTasks
 * takes one task at a time to a worker thread while the test thread drains uiQueue. SetUp must run
 * before tasks are started, as it installs the answers and the sleeper that TearDown takes away
 * again.
 */
#include "cloud_fixture.h"

#include <gcrypt.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "../render/png_maker.h"
#include "cloud/art.h"
#include "cloud/state.h"
#include "main/clock.h"
#include "cloud/transport.h"
#include "main/ui_queue.h"
#include "render/atlas.h"

std::vector<double> CloudTest::sleeps;

namespace {
std::mutex sleepLock;

// Runs on the thread of the task that sleeps, hence the lock. It has no fixture object to write
// to, so sleeps is static and SetUp has to empty it for each test.
void noteSleep(double seconds) {
  std::lock_guard guard(sleepLock);
  CloudTest::sleeps.push_back(seconds);
}

// The API path of an URL under the API prefix, else the URL itself.
std::string keyOf(const std::string& url) {
  // With the prefix in front, "art/<id>" comes out as the key; a file host link is its own key.
  // Both kinds can therefore share one map.
  std::string prefix = apiPrefix();
  return url.starts_with(prefix) ? url.substr(prefix.size()) : url;
}
}  // namespace

void CloudTest::SetUp() {
  MenuTest::SetUp();
  resetCloud();
  tasks.clear();
  sleeps.clear();
  setSleeper(noteSleep);
  // Called on whichever thread makes the request. The maps have no lock, so a test must not change
  // them from onDrain while a task is running.
  fake.onHTTPS = [this](const std::string& url, const std::string&, const std::string&,
                        std::string& reply) {
    std::string key = keyOf(url);
    Answer a{404, ""};
    // A queue that has been used up stays in the map, so its emptiness is tested too; otherwise
    // front would be called on an empty deque.
    if (auto q = queued.find(key); q != queued.end() && !q->second.empty()) {
      a = q->second.front();
      q->second.pop_front();
    } else if (auto s = standing.find(key); s != standing.end()) {
      a = s->second;
    }
    reply = a.body;
    return a.status;
  };
}

void CloudTest::TearDown() {
  // Tasks that were never run are dropped first, then leftover posts run while the cloud state
  // they may touch is still there.
  tasks.clear();
  uiQueue().drain();
  resetCloud();
  setSleeper(nullptr);
  MenuTest::TearDown();
}

void CloudTest::serve(const std::string& key, Answer answer) { standing[key] = answer; }
void CloudTest::once(const std::string& key, Answer answer) { queued[key].push_back(answer); }

std::vector<HttpsCall> CloudTest::calls(const std::string& key) const {
  std::vector<HttpsCall> out;
  for (const auto& c : fake.exchanges)
    if (keyOf(c.url) == key) out.push_back(c);
  return out;
}

void CloudTest::runTasks(size_t limit) {
  for (size_t n = 0; n < limit; ++n) {
    std::function<void()> task = nextTask();
    // An empty function means that no task is left.
    if (!task) break;
    std::atomic<bool> done = false;
    std::thread worker([&] {
      task();
      done = true;
    });
    // The task may wait for an answer from the UI thread, so keep draining its posts.
    while (!done) {
      uiQueue().drain();
      if (onDrain) onDrain();
      std::this_thread::yield();
    }
    worker.join();
    // The task may post between the last drain and setting done, so one more drain is needed after
    // the join. Tasks started by those posts are picked up by the next turn of the loop.
    uiQueue().drain();
  }
}

std::string seal(const std::string& key, const std::string& nonce, const std::string& aad,
                 const std::string& plain) {
  gcry_cipher_hd_t h = nullptr;
  gcry_cipher_open(&h, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0);
  gcry_cipher_setkey(h, key.data(), key.size());
  gcry_cipher_setiv(h, nonce.data(), nonce.size());
  // GCM takes the additional data before any plaintext. It is covered by the tag but is not part
  // of the output, so the reader must supply the same value.
  gcry_cipher_authenticate(h, aad.data(), aad.size());
  std::string out = plain;
  gcry_cipher_final(h);
  gcry_cipher_encrypt(h, out.data(), out.size(), plain.data(), plain.size());
  std::string tag(16, '\0');
  gcry_cipher_gettag(h, tag.data(), tag.size());
  gcry_cipher_close(h);
  // The ciphertext is as long as the plaintext, so the result has 12 + n + 16 bytes.
  return nonce + out + tag;
}

std::string sheetPng(uint8_t red, uint8_t green, uint8_t blue) {
  return makePng(uniform(128, 128, 6, 8, {red, green, blue, 255}));
}

std::string hexOf(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, because a negative char would index before the digits. The byte 0x1F gives "1f".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string CloudTest::artReply(const Work& w) {
  return Json{{"name", w.name},
              {"unlock", w.key},
              {"sha", w.sha},
              {"url", w.url},
              {"design", {{"moves", {4, 2}}}}}
      .dump();
}

Work CloudTest::addWork(const std::string& id, const std::string& name,
                        const std::string& aad) {
  Work w;
  w.id = id;
  w.name = name;
  // Makes works with different first digits differ in picture and hash: '0' is 48 and gives 336 -
  // 256 = 80, 'f' is 102 and gives 714 - 512 = 202. Ids with the same first character share a
  // picture.
  uint8_t shade = static_cast<uint8_t>(id[0] * 7);
  w.png = sheetPng(shade, 90, 200);
  w.sha = sum(w.png);
  std::string key(32, '\0');
  // The bytes run 1, 6, 11 up to 31 * 5 + 1 = 156. art_test.cpp repeats this formula to seal other
  // contents under the same key, so the two must change together.
  for (size_t k = 0; k < key.size(); ++k) key[k] = static_cast<char>(k * 5 + 1);
  w.key = hexOf(key);
  w.url = "https://eu." + std::string(fileHostDomain) + "/art/" + id + ".bin";
  w.sealed = seal(key, std::string(12, '\x07'), aad.empty() ? id : aad, w.png);
  serve("art/" + id, {200, artReply(w)});
  serve("community/" + id, {200, artReply(w)});
  serve(w.url, {200, w.sealed});
  return w;
}

void CloudTest::signIn(const std::string& token) {
  // The running session and the shell's stored token are set together, as they are after a real
  // pairing.
  sessionToken = token;
  fake.token = token;
}

PetRef CloudTest::wear(size_t i, const Work& w, bool adopted) {
  auto p = place(i, "toast", 100 + static_cast<int64_t>(i) * 200, 300);
  Asset a;
  a.pic = atlas(w.png);
  a.name = w.name;
  a.hash = w.sha;
  a.adopted = adopted;
  p->change(w.id, &a);
  return p;
}
