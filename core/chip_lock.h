// The auto run's "Security" (AVR) and "Protect" (AT89) steps: program the
// lock bits that forbid further programming and reading back, then read
// them back. A locked chip can no longer be verified, so a run locks last.
#pragma once

#include "app_state.h"
#include "programmer_link.h"

namespace morsk {

inline constexpr char kLockStartLine[] = "加密器件...";
inline constexpr char kLockFailedLine[] = "加密器件失败!";
inline constexpr char kLockDoneLine[] = "加密器件成功! 锁定字节: 0x%02X";
inline constexpr char kLockUnsupportedLine[] = "此器件不支持加密!";
// A chip that failed an earlier step of the run is left unlocked, so that
// it can still be read back and programmed again.
inline constexpr char kLockSkippedLine[] = "前面的步骤失败, 器件没有加密!";
// Inside the line of a lock step that is not the chip family's.
inline constexpr char kLockStepMismatch[] = "步骤不适用于此器件";

// Whether a step code is a lock step ("6" Security, "7" Protect).
inline bool IsLockStep(char code) { return code == '6' || code == '7'; }

// Runs lock step `code` on the identified chip in programming mode. An
// AVR takes "Security" only, an AT89 "Protect" only; a chip without a
// known lock instruction (NORDIC) fails the step. True only when the lock
// bits read back programmed.
bool LockChipStep(AppState& app, ProgrammerLink& link, char code);

}  // namespace morsk
