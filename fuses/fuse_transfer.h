// Reading and writing the three fuse bytes of the chip in one programming
// cycle each; a read reads the lock byte too. Only the AVR family has fuse
// bytes on this link. The lock byte is never written from here: the auto
// run's "Security" step locks a chip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chip_profile.h"
#include "programmer_link.h"

namespace morsk {

enum class FuseTransfer {
    Done,          // all three went through
    NoProgrammer,  // the programmer could not be reached or started
    NoAnswer,      // a fuse command failed or the chip did not echo it
    NoChip,        // the socket is empty: nothing was read or written
    WrongChip,     // another chip answered: nothing was read or written
    NoFuses,       // the chip's family has no fuse bytes: nothing was sent
};

// NoFuses is said with ReportCode::NoFuses.
bool HasFuseBytes(const ChipProfile& profile);

// The signature the last transfer read, for the message of a wrong chip.
struct FuseChipId {
    uint8_t bytes[3] = {};
};

// The status lines of a read (`reading`) or a write: the values on
// success, else the cause (programmer, wrong chip) and the failed line.
std::vector<Report> FuseTransferLines(FuseTransfer result, bool reading, const ChipProfile& profile,
                                           const FuseChipId& id);

// Reads low, high and extended fuse and the lock byte into the profile. A
// byte whose read fails keeps its value. When the programmer cannot be reached or started,
// adds one to failureCount (8 bits, wrapping).
// Both transfers first check the chip's signature against the profile, so
// that no fuse byte of one chip is ever written into another.
FuseTransfer ReadFuseBytes(ChipProfile& profile, uint8_t& failureCount, ProgrammerLink& link,
                           FuseChipId* id = nullptr);

// Writes low, high and extended fuse from the profile; the profile's
// values are not touched.
FuseTransfer WriteFuseBytes(const ChipProfile& profile, ProgrammerLink& link, FuseChipId* id = nullptr);

}  // namespace morsk
