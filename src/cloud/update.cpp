/*
 * Runs the update check away from the UI thread and brings its result back. update() raises
 * updateBusy and starts a task; the task runs checkUpdate and posts the outcome to the UI queue,
 * where reportUpdate lowers the flag and lets the main pet speak. An outcome starts with the
 * failure text and no archive, so an early return already carries a complete answer.
 */
#include "cloud/update.h"

#include <optional>
#include <span>

#include "base/base64.h"
#include "base/crypto.h"
#include "base/files.h"
#include "cloud/release.h"
#include "cloud/transport.h"
#include "main/clock.h"
#include "main/pet.h"
#include "main/state.h"
#include "main/team.h"
#include "main/ui_queue.h"
#include "native/tovi.h"

namespace fs = std::filesystem;

bool updateBusy = false;

namespace {

std::string downloadURL(std::string_view name) {
  return std::string(serviceOrigin) + "/downloads/" + std::string(name);
}

std::string sum(std::string_view bytes) {
  return sha256Hex(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

UpdateOutcome checkUpdate(bool interactive, const fs::path& dir, std::string_view key) {
  UpdateOutcome outcome;
  // Without a usable key no announcement can be trusted, so none is fetched.
  std::optional<std::vector<uint8_t>> keyBytes = fromBase64(key);
  if (!keyBytes || keyBytes->size() != 32) return outcome;

  Result<std::string> manifest =
      request(downloadURL("lite-" + std::string(platformTag) + ".json"), "", std::nullopt,
              manifestCap);
  if (!manifest) return outcome;
  release r;
  // Build, SHA and the archive name are used only once r.valid has accepted the manifest under
  // key.
  if (!decodeReply(*manifest, r) || !r.valid(key)) return outcome;
  // An equal build counts as current: with runningBuild 12, a manifest for 12 stops here and one
  // for 13 goes on.
  if (r.Build <= runningBuild) {
    outcome.text = upToDate;
    return outcome;
  }

  const std::string name = r.archiveName();
  const fs::path path = dir / fromUtf8(name);
  // Only an archive that is there counts: the hash of a missing file proves nothing.
  std::optional<std::string> present = readFile(path);
  if (!present || sum(*present) != r.SHA) {
    Result<std::string> archive = request(downloadURL(name), "", std::nullopt, archiveCap);
    // The hash is compared before write, so mismatching bytes never reach dir. write returns an
    // error text, so a filled result means the archive was not saved.
    if (!archive || sum(*archive) != r.SHA || write(path, *archive)) return outcome;
  }
  outcome.archive = path;
  outcome.text = interactive ? unpackUpdate : updateReady;
  return outcome;
}

void reportUpdate(bool interactive, const UpdateOutcome& outcome) {
  updateBusy = false;
  const bool ready = !outcome.archive.empty();
  if ((interactive || ready) && roster[0]) roster[0]->say(outcome.text, 0, true);
  if (interactive && ready)
    ct(toUtf8(outcome.archive), [](const char* path) { toviOpen(path); });
}

void update(bool interactive) {
  if (updateBusy) return;
  updateBusy = true;
  startTask([interactive, dir = dataDir] {
    UpdateOutcome outcome = checkUpdate(interactive, dir, updateKey);
    uiQueue().post([interactive, outcome] { reportUpdate(interactive, outcome); });
  });
}
