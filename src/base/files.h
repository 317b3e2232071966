// File names from and to UTF-8, whole-file reading and atomic replacement.
//
// Strings in the program are UTF-8. On Windows every file is opened, renamed and deleted
// by its UTF-16 name, so paths are always built through these helpers and never from a
// plain std::string, which Windows would read in the ANSI code page.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The path named by UTF-8 text. On Windows ill-formed UTF-8 is first repaired to U+FFFD,
// so the conversion cannot fail.
std::filesystem::path fromUtf8(std::string_view text);

// The path's name as UTF-8; on Windows an unpaired surrogate becomes U+FFFD.
std::string toUtf8(const std::filesystem::path& path);

// The whole content of a file; nothing when it cannot be opened or read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Replaces target with data so that readers see either the old or the new complete
// file: the bytes go to a new, uniquely named ".tmp-*" file in tempDir, are flushed to
// the disk and the file is renamed over target. Returns an error text, or nothing on
// success; the temporary file never survives a failure.
std::optional<std::string> replaceFile(const std::filesystem::path& tempDir,
                                       const std::filesystem::path& target,
                                       std::string_view data);

// Deletes the temporary files that replaceFile leaves in dir when the process dies
// during a write: regular files named ".tmp-" and 16 lower-case hexadecimal digits.
// Nothing else is touched. Only safe while no write into dir is under way.
void removeTempFiles(const std::filesystem::path& dir);
