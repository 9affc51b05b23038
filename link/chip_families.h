// What differs between the chip families: how a programming cycle enters
// the family, the signature and erase instructions, whether the chip echoes
// instructions, which memories and protection bytes it has, what an empty
// socket reads as, and the status texts that name it. One row per family;
// the operations ask the row instead of asking which family it is.
#pragma once

#include <array>
#include <optional>
#include <cstdint>

#include "chip_profile.h"
#include "report.h"
#include "signature.h"

namespace morsk {

// How a chip's lock bits are programmed.
enum class LockKind {
    None,       // no lock instruction known
    LockByte,   // AVR: the lock byte, read 58 00, written AC E0
    LockModes,  // AT89S5x: one "Write Lock Bits" per mode, read 24
};

struct FamilyTraits {
    uint8_t family;
    const char* manufacturer;  // the list's name of the family's maker
    const char* name;          // "AVR", "AT89", "NORDIC"
    uint8_t modeRequest;       // the programmer request that selects the family
    // The instruction that reads signature byte i (0..2).
    std::array<uint8_t, 4> (*signature)(uint8_t i);
    const uint8_t* erase;  // 4 bytes
    // An AVR in programming mode clocks the instruction back one byte
    // late: reply byte 2 is instruction byte 1. Without that echo nothing
    // answered (no chip, a wrong one, or a bad contact).
    bool echoes;
    // The EEPROM requests reach the family's EEPROM; how much a chip has
    // is the list's (none on the AT89S51/52).
    bool hasEeprom;
    bool hasFuses;
    LockKind lock;
    // The first two bytes of the instruction that reads the lock bits;
    // unused without a lock.
    uint8_t lockRead[2];
    // The auto run's lock step of the family ('6' Security, '7' Protect);
    // 0 without a lock.
    char lockStep;
    // With nothing driving the data line the signature reads all high, or
    // on some boards all low. Every NORDIC chip reads 00 00 00 on this
    // link, so there only all high says that no chip answered.
    bool emptyReadsAllLow;
    // The signature tells the family's chips from one another; NORDIC
    // chips all answer the same, so the user is asked to make sure.
    bool signatureNamesChip;
    // The program step's lines.
    ReportCode programStart;
    ReportCode programDone;
    ReportCode programFailed;
    // Lines of the family's own for the read button's and the blank
    // check's flash read; none: the flash and EEPROM read steps' lines.
    std::optional<ReportCode> readButtonDone;
    std::optional<ReportCode> readButtonFailed;
    std::optional<ReportCode> blankReadDone;
    std::optional<ReportCode> blankReadFailed;

    // Nothing answered: the signature is what an empty socket reads as.
    bool EmptySocket(const Signature& read) const
    {
        return read == Signature::AllHigh() || (emptyReadsAllLow && read == Signature::AllLow());
    }
};

// The lock bits read from a chip of the family (ProgrammerLink::ReadLock)
// deny reading its flash and EEPROM back: such a chip reads all 0xFF
// whatever it holds. False for a family without a lock.
bool ReadProtected(const FamilyTraits& family, uint8_t lock);

// The row of a family; null for a family the table does not know.
const FamilyTraits* TraitsOf(uint8_t family);
// The row of the profile's family: a chip of another maker takes the AVR
// row, which is the profile's family for it (its commands go out as an
// AVR's; it is neither erased nor locked, see IsDrivenChip).
const FamilyTraits& TraitsOf(const ChipProfile& profile);
// Every row, in the order that identify tries them.
const FamilyTraits* FamilyRows(size_t& count);

// The programmer needs a moment between enabling programming and the erase
// instruction, and the chip needs its erase time (about 10 ms on an AVR,
// longer on the older parts) before the next instruction; 200 ms covers
// every chip of the list without polling.
inline constexpr unsigned kEraseWaitMs = 200;

}  // namespace morsk
