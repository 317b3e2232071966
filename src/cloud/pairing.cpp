#include "cloud/pairing.h"

#include <future>
#include <memory>
#include <string>

#include "base/hex.h"
#include "cloud/account.h"
#include "cloud/art.h"
#include "cloud/cloud.h"
#include "cloud/replies.h"
#include "cloud/state.h"
#include "cloud/transport.h"
#include "main/clock.h"
#include "main/team.h"
#include "main/ui_queue.h"
#include "menu/commands.h"
#include "native/tovi.h"

namespace {

// The pairing task asks the UI thread, through a one-slot reply, whether a newer
// pairing, a cancel or a sign-out has made its own pairing stale.
bool stale(int64_t epoch) {
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> reply = answer->get_future();
  uiQueue().post([answer, epoch] { answer->set_value(epoch != sessionEpoch); });
  return reply.get();
}

void showCode(int64_t epoch, Pet& pet, const std::string& code) {
  if (epoch != sessionEpoch) return;
  pet.say("请核对：" + code, 1, true);
  // The code stays up long enough to compare it with the one the page shows.
  pet.until = now() + 17;
  pet.wait = now() + 18;
  ct(std::string(serviceOrigin) + "/?pair=" + code, [](const char* url) { toviOpen(url); });
}

void signIn(int64_t epoch, Pet& pet, const std::string& token) {
  if (epoch != sessionEpoch) return;
  sessionToken = token;
  ct(token, [](const char* t) { toviSave(t); });
  syncRev = -1;
  syncActive();
  refresh(false);
  pet.say("已连接绒绒湾", 5, true);
}

void closePairing(int64_t epoch, Pet& pet) {
  if (epoch != sessionEpoch) return;
  pairingActive = false;
  if (sessionToken.empty()) pet.say("授权未完成，请重试", 0, true);
}

// Everything up to the closing step, which the caller posts however this ends.
void runPairing(int64_t epoch, const PetRef& pet) {
  Result<pairStart> start =
      api<pairStart>("device/start", "", Json{{"platform", "Windows"}});
  if (!start || start->Code.size() != 10 || !isHex(start->Code)) return;
  uiQueue().post([epoch, pet, code = start->Code] { showCode(epoch, *pet, code); });
  for (int n = 0; n < pollLimit; ++n) {
    sleepFor(pollInterval);
    if (stale(epoch)) return;
    Result<pairPoll> poll = api<pairPoll>("device/poll", "", Json{{"secret", start->Secret}});
    // The service answers 200 with an empty token while the user has not approved.
    if (!poll) return;
    if (poll->Token.empty()) continue;
    uiQueue().post([epoch, pet, token = poll->Token] { signIn(epoch, *pet, token); });
    return;
  }
}

}  // namespace

void pair(const PetRef& pet) {
  if (pairingActive || !pet) return;
  pairingActive = true;
  int64_t epoch = ++sessionEpoch;
  startTask([epoch, pet] {
    runPairing(epoch, pet);
    uiQueue().post([epoch, pet] { closePairing(epoch, *pet); });
  });
}

void cancelPairing() {
  pairingActive = false;
  ++sessionEpoch;
}

void logout(bool serverToo) {
  std::string old = sessionToken;
  ++sessionEpoch;
  sessionToken.clear();
  cloudJobs.clear();
  pairingActive = false;
  syncRev = -1;
  if (serverToo && !old.empty())
    startTask([old] { (void)api("logout", old, Json::object()); });
  ct("", [](const char* t) { toviSave(t); });
  for (size_t slot = 0; slot < roster.size(); ++slot) {
    const PetRef& p = roster[slot];
    if (!p || !isID(p->ID)) continue;
    if (slot == 0)
      p->change("toast", nullptr);
    else
      removeSlot(static_cast<int64_t>(slot));
  }
  prune();
  save();
  if (roster[0]) roster[0]->say("账号已断开", 0, true);
}
