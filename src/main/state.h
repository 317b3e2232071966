// Process-wide state of the pet core, settled at start-up and used by every subsystem
// on the UI thread.
#pragma once

#include <cstdint>
#include <filesystem>

extern bool headless;                 // bench and smoke mode: no saving, no reminders
extern std::filesystem::path& dataDir;  // team.json and the account-side files
extern int64_t screenW, screenH;      // work-area size in pixels
extern double nextRemind;             // when the next stand-up reminder is due
extern double lastSave;               // when the periodic save last ran
extern double lastStep;               // when patrolling pets last took a step
extern int64_t menuPet;               // slot whose context menu is open, -1 when none

// Refreshes screenW and screenH from the shell.
void screen();
