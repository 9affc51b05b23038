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
    WrongChip,     // another chip answered: nothing was read or written
    NoFuses,       // the chip's family has no fuse bytes: nothing was sent
};

// The reason of NoFuses.
inline constexpr char kNoFusesLine[] = "此器件没有熔丝位, 不能读写熔丝位!";
bool HasFuseBytes(const ChipProfile& profile);

// The status lines of a fuse read or write that did not go through.
inline constexpr char kFuseReadFailedLine[] = "读熔丝位错误...!";
inline constexpr char kFuseWriteFailedLine[] = "写熔丝位错误...!";

// The signature the last transfer read, for the message of a wrong chip.
struct FuseChipId {
    uint8_t bytes[3] = {};
};

// The lines of a fuse read or write that went through, with the values.
inline constexpr char kFuseReadDoneLine[] = "读熔丝位成功: 低 0x%02X, 高 0x%02X, 扩展 0x%02X";
inline constexpr char kFuseWriteDoneLine[] = "写熔丝位成功: 低 0x%02X, 高 0x%02X, 扩展 0x%02X";

// The status lines of a read (`reading`) or a write: the values on
// success, else the cause (programmer, wrong chip) and the failed line.
std::vector<std::string> FuseTransferLines(FuseTransfer result, bool reading, const ChipProfile& profile,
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
