/*
 * Turns a listed work into a pet on the desktop and keeps its picture on disk, named after the
 * work's id. The UI thread starts the job in extra, a background task downloads and decrypts, and
 * a posted step back on the UI thread writes, wears and saves the result. Fresh downloads and
 * cached files both go through checkedPic, so a picture is decoded only after its hash has
 * matched. extraBusy keeps a second download from starting until that posted step has run.
 */
#include "cloud/art.h"

#include <span>
#include <system_error>

#include "base/crypto.h"
#include "base/files.h"
#include "base/hex.h"
#include "cloud/cloud.h"
#include "main/placement.h"
#include "main/state.h"
#include "main/team.h"
#include "main/ui_queue.h"
#include "render/atlas.h"

bool decode(const Json* value, artDesign& design) {
  return members(value, bindField("Moves", design.Moves));
}
bool decode(const Json* value, artInfo& info) {
  return members(value, bindField("Name", info.Name), bindField("Unlock", info.Unlock),
                 bindField("Sha", info.Sha), bindField("URL", info.URL),
                 bindField("Design", info.Design));
}

namespace {

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

constexpr std::string_view cachePrefix = "art-", cacheSuffix = ".png";

bool cacheName(const std::string& name) {
  return name.size() >= cachePrefix.size() + cacheSuffix.size() &&
         name.starts_with(cachePrefix) && name.ends_with(cacheSuffix);
}

}  // namespace

std::string sum(std::string_view bytes) { return sha256Hex(bytesOf(bytes)); }

std::filesystem::path fileOf(const std::string& id) {
  return dataDir / fromUtf8(std::string(cachePrefix) + id + std::string(cacheSuffix));
}

std::shared_ptr<const Atlas> checkedPic(std::string_view raw, std::string_view hash) {
  if (sum(raw) != hash) return nullptr;
  return atlas(raw);
}

Result<Asset> openArt(const std::string& id, const artInfo& info, std::string_view file) {
  const auto refuse = std::unexpected(errInvalid);
  // A file of exactly 28 bytes passes here: nonce and tag around an empty ciphertext. Anything
  // shorter would make the span cuts below run out of range.
  if (file.size() < nonceBytes + tagBytes) return refuse;
  std::optional<Bytes> key = fromHex(info.Unlock);
  if (!key || key->size() != 32) return refuse;
  std::span<const uint8_t> sealed = bytesOf(file);
  // The id goes in as associated data, so a picture sealed for one work does not open under
  // another work's id, even with the right key.
  std::optional<Bytes> plain = openAesGcm(*key, sealed.first(nonceBytes), bytesOf(id),
                                          sealed.subspan(nonceBytes));
  if (!plain) return refuse;
  std::string raw(plain->begin(), plain->end());
  std::shared_ptr<const Atlas> pic = checkedPic(raw, info.Sha);
  if (!pic) return refuse;
  return Asset{pic, info.Name, info.Sha, info.Design.Moves, false, std::move(raw)};
}

Result<Asset> fetchArt(const std::string& id, const std::string& token) {
  if (!isID(id)) return std::unexpected(errInvalid);
  Result<artInfo> info = token.empty() ? api<artInfo>("community/" + id, "")
                                       : api<artInfo>("art/" + id, token);
  if (!info) return std::unexpected(info.error());
  Result<std::string> file = remote(info->URL, artCap);
  // A 404 from the file host becomes errInvalid, so errNotFound from this function speaks of the
  // work itself and not of its picture.
  if (!file) return std::unexpected(errInvalid);
  return openArt(id, *info, *file);
}

std::shared_ptr<const Atlas> cachePic(const std::string& id, const std::string& hash) {
  if (!isID(id)) return nullptr;
  std::optional<std::string> raw = readFile(fileOf(id));
  if (!raw) return nullptr;
  return checkedPic(*raw, hash);
}

void prune() {
  if (headless) return;
  std::error_code ec;
  // Paths are collected first and deleted afterwards, so the directory does not change under the
  // iterator.
  std::vector<std::filesystem::path> cached;
  for (std::filesystem::directory_iterator it(dataDir, ec), end; !ec && it != end;
       it.increment(ec))
    if (cacheName(toUtf8(it->path().filename()))) cached.push_back(it->path());
  for (const auto& file : cached) {
    bool worn = false;
    for (const PetRef& p : roster)
      if (p && fileOf(p->ID).native() == file.native()) worn = true;
    if (!worn) std::filesystem::remove(file, ec);
  }
}

void extra(const Job& job) {
  if (extraBusy || count() == static_cast<int64_t>(roster.size())) {
    if (roster[0]) roster[0]->say("请先腾出位置", 0, true);
    return;
  }
  extraBusy = true;
  startTask([token = sessionToken, job] {
    Result<Asset> art = fetchArt(job.ID, token);
    uiQueue().post([token, job, art]() mutable {
      extraBusy = false;
      // A sign-out or a change of account during the download changes sessionToken, and the result
      // is dropped. The busy flag is cleared before this check, or an early return would block
      // later downloads.
      if (token != sessionToken) return;
      if (!art) {
        if (roster[0]) roster[0]->say("暂时无法加载作品", 0, true);
        return;
      }
      // The list may have been rebuilt while the download ran, so the work is looked up again.
      bool listed = false;
      for (const Job& j : cloudJobs) listed = listed || j.ID == job.ID;
      if (!listed) return;
      art->adopted = job.Adopted;
      (void)write(fileOf(job.ID), art->raw);
      PetRef p = newPet("toast");
      p->change(job.ID, &*art);
      art->raw.clear();
      add(p);
      save();
      // Comes after add: until the new pet is in the roster, prune would count its freshly written
      // picture as unworn and delete it.
      prune();
    });
  });
}
