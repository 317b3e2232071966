// snapshot: one pet drawn as the preview picture, 512 x 512 at 1.1 s, into a PNG file.
#include "render/snapshot.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "render/frame.h"
#include "render/png.h"

namespace {

constexpr int32_t side = 512;

// Removes what a failed write left behind, but never anything that is not a plain
// file (the path may name a device).
void discard(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
    std::filesystem::remove(path, ec);
}

}  // namespace

std::optional<std::string> snapshot(const Pet& pet, const std::filesystem::path& path) {
  frame(pet, side, side, 1.1);
  std::optional<std::string> png = encodePng(frameBuffer, side);
  if (!png) return "png";

  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    const int error = errno;
    return error != 0 ? std::generic_category().message(error)
                      : std::make_error_code(std::errc::io_error).message();
  }
  out.write(png->data(), static_cast<std::streamsize>(png->size()));
  out.close();
  if (out.fail()) {
    discard(path);
    return "png";
  }
  return std::nullopt;
}
