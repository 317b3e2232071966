// The tuning pack: colours and shape tuning of the built-in pets, published by the
// account service, checked strictly, worn at once and kept in "model.json" so that the
// next start wears them before any network access.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The largest pack accepted from the file host, in bytes.
inline constexpr int64_t packCap = 24000;

// The saved pack's file name in dataDir.
inline constexpr std::string_view packFile = "model.json";

// Replaces the live tuning table with the pack in `bytes` when every rule holds, and
// reports whether it did; any refusal leaves the table untouched. UI thread.
bool readPack(std::string_view bytes);

// Wears the pack saved in dataDir; a missing or refused file changes nothing. UI thread.
void loadPack();

// Wears a downloaded pack and, only when it was accepted, saves exactly its bytes as
// the saved pack. UI thread.
void installPack(const std::string& bytes);

// Starts the catalogue task: asks the service where the current pack is, downloads it
// and posts its installation. Every failure is silent.
void catalog();
