// A chip in the virtual programmer's socket: signature, flash, EEPROM,
// fuses, and the serial instructions the program sends to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chip_profile.h"

namespace morsk {

struct VirtualChip {
    std::string name;
    uint8_t family = kFamilyAvr;
    uint8_t signature[3] = {};
    // Erased flash reads 0xFF; a write can only clear bits (NOR memory).
    std::vector<uint8_t> flash;
    // EEPROM erases each byte before writing it, so a write replaces it.
    // A chip erase clears it too, unless the chip's EESAVE fuse bit is
    // programmed (KeepsEepromAtErase).
    std::vector<uint8_t> eeprom;
    uint8_t fuses[3] = {};  // low, high, extended
    // The lock bits as an AVR's lock byte: 0xFF from the factory and after
    // a chip erase, a bit only goes from 1 to 0 (programmed). An AT89 keeps
    // LB1, LB2, LB3 in bits 0, 1, 2 the same way.
    uint8_t lock = 0xFF;
    // A fault: lock bit writes are taken but change nothing.
    bool lockBitsStuck = false;
    unsigned eraseCount = 0;
    // The fastest ISP clock the chip follows (0: any), as one running from
    // a slow oscillator: a programmer clocking it faster gets no answer.
    // Only the stock USBasp firmware sets a clock; ours ignores this.
    uint32_t maxSckHz = 0;
    // Clocked up to twice too fast, the chip echoes but its data bits
    // come out wrong (instead of not answering at all).
    bool garbledWhenTooFast = false;
    // An AVR's flash page: "Load Program Memory Page" fills the buffer and
    // "Write Program Memory Page" burns it. 0: a chip that writes each byte
    // at once.
    uint32_t flashPageBytes = 0;
    std::vector<uint8_t> pageBuffer;
    uint8_t extendedAddress = 0;  // word address bits 23-16 ("Load Extended Address")

    // A reset pulse: the page buffer and the extended address are cleared.
    void Reset();

    static VirtualChip FromProfile(const ChipProfile& profile);

    // Fuses that cut serial programming off (RSTDISBL or DWEN programmed,
    // SPIEN unprogrammed, an external clock that nobody feeds): from the
    // next programming cycle on the chip no longer answers, as a real one.
    bool LockedOut() const;
    bool KeepsEepromAtErase() const;

    // One 4-byte serial instruction in programming mode. Bytes come back
    // shifted by one as on the AVR's serial interface: reply byte k is
    // instruction byte k-1, except where the chip drives an answer.
    void Serial(const uint8_t in[4], uint8_t out[4]);
    // The AVR's byte-wise memory instructions (read and load program
    // memory, write page, extended address, EEPROM byte read and write).
    bool AvrMemoryInstruction(const uint8_t in[4], uint8_t out[4]);

    // The lock bits of an AVR or an AT89: with LB1 programmed writes to
    // flash and EEPROM change nothing; with LB2 programmed too (the one
    // mode that forbids verifying) they read back as 0xFF.
    bool WriteLocked() const;
    bool ReadLocked() const;
    bool HasLockBits() const { return family == kFamilyAvr || family == kFamilyAt89; }
    // What an AT89's "Read Lock Bits" answers.
    uint8_t At89LockBits() const;

    void WriteFlash(uint32_t address, const uint8_t* data, uint32_t length);
    void ReadFlash(uint32_t address, uint8_t* data, uint32_t length) const;
    void WriteEeprom(uint32_t address, const uint8_t* data, uint32_t length);
    void ReadEeprom(uint32_t address, uint8_t* data, uint32_t length) const;

    // A small text file with the memories and fuses, so that one run of
    // the command line can program a chip and a later one verify it.
    bool Save(const std::string& path) const;
    // False when the file is unreadable or describes another chip.
    bool Load(const std::string& path);
};

}  // namespace morsk
