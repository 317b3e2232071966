// The account replies ("me", "sync", "art/" + id and "community/" + id): any reply text
// either fails or fills the record, a job never comes out marked as adopted, the works
// offered are exactly the ready ones with a custom pet id, marked with their list, and
// a record written back as JSON with the service's own keys decodes to the same record.
#include <string>
#include <string_view>
#include <vector>

#include "base/hex.h"
#include "cloud/account.h"
#include "cloud/art.h"
#include "cloud/transport.h"
#include "require.h"

namespace {

Json jobsJson(const std::vector<Job>& jobs) {
  Json list = Json::array();
  for (const Job& j : jobs) list.push_back({{"ID", j.ID}, {"Name", j.Name}, {"Status", j.Status}});
  return list;
}

bool same(const std::vector<Job>& a, const std::vector<Job>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].ID != b[i].ID || a[i].Name != b[i].Name || a[i].Status != b[i].Status ||
        a[i].Adopted != b[i].Adopted)
      return false;
  return true;
}

void checkWorks(std::string_view text) {
  accountWorks works;
  if (!decodeReply(text, works)) return;
  for (const std::vector<Job>* list : {&works.Jobs, &works.Adopted})
    for (const Job& j : *list) require(!j.Adopted);
  const std::vector<Job> menu = offered(works);
  size_t next = 0;
  for (bool adopted : {false, true})
    for (Job j : adopted ? works.Adopted : works.Jobs)
      if (j.Status == "ready" && isID(j.ID)) {
        j.Adopted = adopted;
        require(next < menu.size() && same({j}, {menu[next]}));
        ++next;
      }
  require(next == menu.size());
  for (const Job& j : menu) require(isID(j.ID) && j.Status == "ready");
  accountWorks again;
  const std::string written =
      Json{{"Jobs", jobsJson(works.Jobs)}, {"Adopted", jobsJson(works.Adopted)}}.dump();
  require(decodeReply(written, again));
  require(same(works.Jobs, again.Jobs) && same(works.Adopted, again.Adopted));
}

void checkSync(std::string_view text) {
  syncState state;
  if (!decodeReply(text, state)) return;
  syncState again;
  require(decodeReply(Json{{"Active", state.Active}, {"Rev", state.Rev}}.dump(), again));
  require(again.Active == state.Active && again.Rev == state.Rev);
}

void checkArt(std::string_view text) {
  artInfo info;
  if (!decodeReply(text, info)) return;
  artInfo again;
  const Json written{{"Name", info.Name},
                     {"Unlock", info.Unlock},
                     {"Sha", info.Sha},
                     {"URL", info.URL},
                     {"Design", {{"Moves", info.Design.Moves}}}};
  require(decodeReply(written.dump(), again));
  require(again.Name == info.Name && again.Unlock == info.Unlock && again.Sha == info.Sha &&
          again.URL == info.URL && again.Design.Moves == info.Design.Moves);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkWorks(text);
  checkSync(text);
  checkArt(text);
  return 0;
}
