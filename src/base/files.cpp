#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>
#include <thread>

#include "base/utf8.h"

#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string describe(std::string_view what, const fs::path& path, int err) {
  return std::string(what) + " " + toUtf8(path) + ": " + std::generic_category().message(err);
}

// Thin wrappers over the C runtime's descriptor calls: the wide-character ones on
// Windows, the POSIX ones elsewhere. Each returns 0 or an errno value.
#ifdef _WIN32
int openExclusive(const fs::path& path, int& fd) {
  return _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _SH_DENYNO, _S_IREAD | _S_IWRITE);
}
int openReading(const fs::path& path, int& fd) {
  return _wsopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
}
// _read and _write take at most INT_MAX bytes per call.
constexpr size_t chunk = 1 << 30;
long long writeSome(int fd, const char* p, size_t n) {
  return _write(fd, p, static_cast<unsigned>(std::min(n, chunk)));
}
long long readSome(int fd, char* p, size_t n) {
  return _read(fd, p, static_cast<unsigned>(std::min(n, chunk)));
}
// _commit is FlushFileBuffers: the data reaches the disk before the rename.
int flush(int fd) { return _commit(fd) == 0 ? 0 : errno; }
int closeFile(int fd) { return _close(fd) == 0 ? 0 : errno; }
#else
int openExclusive(const fs::path& path, int& fd) {
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  return fd < 0 ? errno : 0;
}
int openReading(const fs::path& path, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}
long long writeSome(int fd, const char* p, size_t n) { return ::write(fd, p, n); }
long long readSome(int fd, char* p, size_t n) { return ::read(fd, p, n); }
int flush(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }
// close is not retried after EINTR: on Linux the descriptor is gone either way.
int closeFile(int fd) { return ::close(fd) == 0 ? 0 : errno; }
#endif

int writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    long long n = writeSome(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

constexpr std::string_view tempPrefix = ".tmp-";
constexpr size_t randomDigits = 16;

// A random part for temporary names. Each thread has its own generator, since
// background tasks write files too.
std::string randomPart() {
  thread_local std::mt19937_64 engine{[] {
    std::random_device device;
    auto t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    auto id = std::hash<std::thread::id>{}(std::this_thread::get_id());
    std::seed_seq seed{device(), device(), static_cast<unsigned>(t), static_cast<unsigned>(t >> 32),
                       static_cast<unsigned>(id)};
    return std::mt19937_64{seed};
  }()};
  char text[randomDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(engine()));
  return text;
}

// Creates a new file in dir named ".tmp-" and a random part. A name that is taken is
// drawn again, as mkstemp does.
int createTemp(const fs::path& dir, fs::path& name, int& fd) {
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    name = dir / fromUtf8(std::string(tempPrefix) + randomPart());
    err = openExclusive(name, fd);
  }
  return err;
}

}  // namespace

fs::path fromUtf8(std::string_view text) {
#ifdef _WIN32
  std::string valid = fixUtf8(text);
  text = valid;
#endif
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string toUtf8(const fs::path& path) {
#ifdef _WIN32
  const std::wstring& name = path.native();
  return utf16To8(std::u16string(name.begin(), name.end()));
#else
  return path.native();
#endif
}

std::optional<std::string> readFile(const fs::path& path) {
  int fd = -1;
  if (openReading(path, fd) != 0) return std::nullopt;
  std::string content;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    long long n = readSome(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  closeFile(fd);
  if (!ok) return std::nullopt;
  return content;
}

std::optional<std::string> replaceFile(const fs::path& tempDir, const fs::path& target,
                                       std::string_view data) {
  fs::path temp;
  int fd = -1;
  if (int err = createTemp(tempDir, temp, fd)) return describe("create temporary file in", tempDir, err);

  // Without the flush a crash soon after the rename can leave an empty target.
  std::optional<std::string> error;
  if (int err = writeAll(fd, data)) {
    error = describe("write", temp, err);
  } else if (int err = flush(fd)) {
    error = describe("flush", temp, err);
  }
  if (int err = closeFile(fd); err && !error) error = describe("close", temp, err);

  std::error_code ec;
  if (!error) {
    // Replaces an existing target (on Windows libstdc++ uses MoveFileExW with
    // MOVEFILE_REPLACE_EXISTING).
    fs::rename(temp, target, ec);
    if (ec) error = "rename " + toUtf8(temp) + " to " + toUtf8(target) + ": " + ec.message();
  }
  // After a successful rename the temporary name belongs to nobody, and removing it
  // could hit a file another writer has just created under the same name.
  if (error) fs::remove(temp, ec);
  return error;
}

void removeTempFiles(const fs::path& dir) {
  auto isTempName = [](const std::string& name) {
    if (name.size() != tempPrefix.size() + randomDigits || !name.starts_with(tempPrefix)) return false;
    return std::all_of(name.begin() + tempPrefix.size(), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  };
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (isTempName(toUtf8(it->path().filename())) && it->is_regular_file(fileEc) &&
        !it->is_symlink(fileEc))
      fs::remove(it->path(), fileEc);
  }
}

