// The roster file team.json and the atomic file writer shared by every saved file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "main/pet.h"

// Writes data to path through a uniquely named ".tmp-*" file in dataDir that is
// flushed to the disk and then renamed over path. Returns an error text, or nothing on
// success; no temporary file survives a failure.
std::optional<std::string> write(const std::filesystem::path& path, std::string_view data);

// Writes the roster to dataDir/team.json; does nothing in bench and smoke mode.
void save();

// Fills the roster from dataDir/team.json and guarantees an occupied slot 0. A file
// that cannot be read is kept as team.json.bad (the newest one) before the next save
// replaces it.
void read();

using Slots = std::array<PetRef, 6>;

// The six slots stored in team.json text; nothing when any part of it is unreadable.
// Elements after the sixth are not looked at.
std::optional<Slots> decodeRoster(std::string_view text);
// The six slots in the team.json form.
std::string encodeRoster(const Slots& slots);
// What reading does to decoded slots: every pet cleaned and given a fresh frame, pets
// that cannot be shown dropped, and the default main pet in an empty slot 0.
void repairRoster(Slots& slots);

// One pet in the team.json object form (the menu's copy command duplicates through it).
std::string encodePet(const Pet& pet);
// Decodes one pet object into a fresh record; nothing when the text is not a valid
// pet object. The record is not cleaned.
std::optional<Pet> decodePet(std::string_view json);
