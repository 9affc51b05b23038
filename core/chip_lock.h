// The auto run's "Security" (AVR) and "Protect" (AT89) steps: program the
// lock bits that forbid further programming and reading back, then read
// them back. A locked chip can no longer be verified, so a run locks last.
#pragma once

#include "app_state.h"
#include "programmer_link.h"

namespace morsk {

// A chip that failed an earlier step of the run is left unlocked
// (LockSkipped), so that it can still be read back and programmed again.

// Whether a step code is a lock step ("6" Security, "7" Protect).
inline bool IsLockStep(char code) { return code == '6' || code == '7'; }

// Runs lock step `code` on the identified chip in programming mode. An
// AVR takes "Security" only, an AT89 "Protect" only; a chip without a
// known lock instruction (NORDIC) fails the step. True only when the lock
// bits read back programmed.
bool LockChipStep(AppState& app, ProgrammerLink& link, char code);

// A job's fuse bytes and lock byte (app.job), inside the run's cycle after
// every other step: written, then read back; true only when the chip holds
// them. Nothing to do when the job has none.
bool JobFusesStep(AppState& app, ProgrammerLink& link);
bool JobLockStep(AppState& app, ProgrammerLink& link);

}  // namespace morsk
