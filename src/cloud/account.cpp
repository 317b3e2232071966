/*
 * Brings the roster into line with the signed-in account: it drops pets whose works are gone,
 * takes over the active pet the service reports and sends a local choice to it. Requests run in
 * tasks, and their results are posted to uiQueue, where the roster and the session state are
 * changed. A task carries copies of the token and, where a selection matters, of selectEpoch; a
 * result whose copies no longer match is dropped. refreshBusy and syncBusy hold back a second
 * request of the same kind until the first has been applied.
 */
#include "cloud/account.h"

#include <optional>
#include <set>
#include <utility>

#include "base/hex.h"
#include "cloud/art.h"
#include "cloud/cloud.h"
#include "cloud/pairing.h"
#include "cloud/transport.h"
#include "main/catalogue.h"
#include "main/team.h"
#include "main/ui_queue.h"
#include "menu/commands.h"

bool decode(const Json* value, Job& job) {
  return members(value, bindField("ID", job.ID), bindField("Name", job.Name),
                 bindField("Status", job.Status));
}
bool decode(const Json* value, accountWorks& works) {
  return members(value, bindField("Jobs", works.Jobs), bindField("Adopted", works.Adopted));
}
bool decode(const Json* value, syncState& state) {
  return members(value, bindField("Active", state.Active), bindField("Rev", state.Rev));
}

std::vector<Job> offered(const accountWorks& works) {
  std::vector<Job> jobs;
  // The account's own works come before the adopted ones. The flag is set from the list a job came
  // in, since decode does not read it.
  for (bool adopted : {false, true})
    for (Job job : adopted ? works.Adopted : works.Jobs) {
      if (job.Status != "ready" || !isID(job.ID)) continue;
      job.Adopted = adopted;
      jobs.push_back(std::move(job));
    }
  return jobs;
}

namespace {

void say(const std::string& line) {
  if (roster[0]) roster[0]->say(line, 0, true);
}

void applyWorks(const std::string& token, const Result<accountWorks>& reply, bool announce) {
  // Cleared before the token test: refresh does nothing while it is set, so a reply dropped as
  // stale would otherwise block later refreshes.
  refreshBusy = false;
  if (token != sessionToken) return;
  if (!reply && reply.error() == errSession) return logout(false);
  if (!reply) {
    if (announce) say("暂时无法刷新");
    return;
  }
  cloudJobs = offered(*reply);
  std::set<std::string> ready;
  for (const Job& job : cloudJobs) ready.insert(job.ID);
  // Starts at 1, so the main pet in slot 0 stays even when its work is no longer offered.
  for (int64_t slot = 1; slot < static_cast<int64_t>(roster.size()); ++slot) {
    const PetRef& p = roster[slot];
    if (!p || !isID(p->ID) || ready.contains(p->ID)) continue;
    // Once the reply holds longJobList own works or more, absence from it is not enough to remove
    // a pet, and checkOld asks about that work alone. Adopted pets are removed at once.
    if (!p->Adopted && reply->Jobs.size() >= longJobList)
      checkOld(slot, p->ID, token);
    else
      removeSlot(slot);
  }
  if (announce) say("可添加作品 " + std::to_string(cloudJobs.size()) + " 只");
  save();
  prune();
}

// What a sync task brings back.
struct SyncOutcome {
  std::string token;
  int64_t select = 0;   // selectEpoch when the task started
  int64_t applied = 0;  // syncRev when the task started
  Result<syncState> reply = std::unexpected(errInvalid);
  std::optional<Asset> asset;
};

void applySync(SyncOutcome& out) {
  syncBusy = false;
  // A changed selectEpoch means a pet was selected while the request ran, so the reply may still
  // name the earlier choice.
  if (out.token != sessionToken || out.select != selectEpoch) return;
  if (!out.reply && out.reply.error() == errSession) return logout(false);
  // Any other failure keeps syncRev, so the next sync tries again, download included.
  if (!out.reply || out.reply->Rev == out.applied) return;
  // Recorded even when the active pet already matches, so the same revision is not handled again.
  syncRev = out.reply->Rev;
  const PetRef& main = roster[0];
  if (!main || out.reply->Active == main->ID) return;
  // A custom pet is only ever worn with its picture.
  if (!out.asset && index(out.reply->Active) == -1) return;
  // A failed write is ignored, since change is given the picture from memory.
  if (out.asset) (void)write(fileOf(out.reply->Active), out.asset->raw);
  main->change(out.reply->Active, out.asset ? &*out.asset : nullptr);
  save();
  prune();
  refresh(false);
}

}  // namespace

void refresh(bool announce) {
  if (sessionToken.empty() || refreshBusy) return;
  refreshBusy = true;
  startTask([token = sessionToken, announce] {
    Result<accountWorks> reply = api<accountWorks>("me", token);
    uiQueue().post([token, reply, announce] { applyWorks(token, reply, announce); });
  });
}

// Removes the pet only when its art is reported as errNotFound; success or any other error, such
// as a failed connection, keeps it.
void checkOld(int64_t slot, const std::string& id, const std::string& token) {
  startTask([slot, id, token] {
    Result<std::string> reply = api("art/" + id, token);
    if (reply || reply.error() != errNotFound) return;
    uiQueue().post([slot, id, token] {
      if (token != sessionToken || slot < 1 || slot >= static_cast<int64_t>(roster.size()))
        return;
      // The roster may have changed during the request, so the slot must still hold the same id or
      // another pet would be removed.
      if (!roster[slot] || roster[slot]->ID != id) return;
      removeSlot(slot);
      save();
      prune();
    });
  });
}

void syncActive() {
  if (sessionToken.empty() || syncBusy) return;
  syncBusy = true;
  SyncOutcome start;
  start.token = sessionToken;
  start.select = selectEpoch;
  start.applied = syncRev;
  std::string mainId = roster[0] ? roster[0]->ID : "";
  startTask([out = std::move(start), mainId]() mutable {
    out.reply = api<syncState>("sync", out.token);
    if (out.reply && out.reply->Rev != out.applied && out.reply->Active != mainId &&
        index(out.reply->Active) == -1) {
      Result<Asset> art = fetchArt(out.reply->Active, out.token);
      // A failed download replaces the good sync reply, because applySync judges failure by reply
      // alone.
      if (art)
        out.asset = std::move(*art);
      else
        out.reply = std::unexpected(art.error());
    }
    uiQueue().post([out = std::move(out)]() mutable { applySync(out); });
  });
}

void selectCloud(const std::string& id) {
  if (sessionToken.empty()) return;
  // Makes earlier selections and syncs still under way stale: if two quick calls get epochs 5 and
  // 6, only the reply to 6 is acted on.
  int64_t select = ++selectEpoch;
  startTask([token = sessionToken, select, id] {
    Result<std::string> reply = api("select", token, Json{{"id", id}});
    bool ok = reply.has_value();
    uiQueue().post([token, select, ok] {
      if (token != sessionToken || select != selectEpoch) return;
      if (!ok) {
        say("当前仅本机切换");
        return;
      }
      // Lets the next sync take the reported revision as new even if it equals the last one
      // applied. It must come before syncActive, which copies syncRev into its task.
      syncRev = -1;
      syncActive();
    });
  });
}
