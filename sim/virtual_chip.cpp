/*
 * Models one target chip: flash, EEPROM, fuses, lock bits, a page buffer and an extended address
 * byte. Serial decodes each 4-byte instruction by family, and AVR memory instructions go on to
 * AvrMemoryInstruction. That in turn uses the read and write helpers, which apply the lock bits
 * and wrap addresses. FromProfile builds a blank chip, and the USBasp firmware calls Reset at each
 * programming enable. Save and Load move the whole state through a text file whose chip name and
 * memory sizes must match.
 */
#include "virtual_chip.h"

#include "eesave_bit.h"
#include "lockout_bits.h"
#include "usbasp_protocol.h"
#include "wire_protocol.h"
#include "text_util.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace morsk {

VirtualChip VirtualChip::FromProfile(const ChipProfile& profile)
{
    VirtualChip chip;
    chip.name = profile.deviceName;
    chip.family = profile.family;
    std::copy_n(profile.signature, 3, chip.signature);
    // The memory sizes are capped at the capacity constants, and both memories start erased to
    // 0xFF.
    chip.flash.assign(std::min(profile.flashSize, kFlashCapacity), 0xFF);
    chip.eeprom.assign(std::min(profile.eepromSize, kEepromCapacity), 0xFF);
    chip.fuses[0] = profile.fuseLowDefault;
    chip.fuses[1] = profile.fuseHighDefault;
    chip.fuses[2] = profile.fuseExtDefault;
    // Only AVR chips get a page size; the others keep the default.
    if (profile.family == kFamilyAvr)
        chip.flashPageBytes = profile.flashPageSize;
    return chip;
}

void VirtualChip::Reset()
{
    pageBuffer.assign(flashPageBytes, 0xFF);
    extendedAddress = 0;
}

bool VirtualChip::KeepsEepromAtErase() const
{
    const std::optional<FuseBitPosition> eesave = EesaveBitFor(name);
    // EESAVE works when it is programmed, that is, when the bit reads 0. A chip with no known
    // EESAVE position always loses its EEPROM at erase.
    return eesave && (fuses[eesave->byte] >> eesave->bit & 1) == 0;
}

bool VirtualChip::LockedOut() const
{
    return family == kFamilyAvr && FusesLockOut(name, fuses);
}

namespace {

// Which fuse byte (0 low, 1 high, 2 extended) an instruction reads.
bool FuseOf(const uint8_t in[4], const uint8_t (&table)[3][2], int& fuse)
{
    for (fuse = 0; fuse < 3; ++fuse)
        if (in[0] == table[fuse][0] && in[1] == table[fuse][1])
            return true;
    return false;
}

bool FuseWriteOf(uint8_t second, int& fuse)
{
    for (fuse = 0; fuse < 3; ++fuse)
        if (second == kSpiFuseWrite[fuse])
            return true;
    return false;
}

}  // namespace

void VirtualChip::Serial(const uint8_t in[4], uint8_t out[4])
{
    int fuse = 0;
    // Default reply: byte 0 is 0 and bytes 1-3 echo instruction bytes 0-2, so byte 3 carries in[2]
    // unless a case below sets it.
    out[0] = 0x00;
    out[1] = in[0];
    out[2] = in[1];
    out[3] = in[2];
    const bool atmel = family == kFamilyAvr || family == kFamilyAt89;
    // The mask accepts any second byte from 0x80 to 0x9F as chip erase. Erase also unprograms
    // every lock bit, and it clears EEPROM only on an AVR chip without EESAVE.
    if (atmel && in[0] == kSpiAtmelErase[0] && (in[1] & kSpiEraseMask) == kSpiAtmelErase[1]) {
        std::fill(flash.begin(), flash.end(), 0xFF);
        if (family == kFamilyAvr && !KeepsEepromAtErase())
            std::fill(eeprom.begin(), eeprom.end(), 0xFF);
        lock = 0xFF;
        ++eraseCount;
    } else if (family == kFamilyNordic && in[0] == kSpiNordicErase[0]) {
        // Nordic erase matches on the first byte alone and leaves the EEPROM and the lock byte
        // untouched.
        std::fill(flash.begin(), flash.end(), 0xFF);
        ++eraseCount;
    } else if (family == kFamilyAvr && in[0] == kSpiAvrSignature) {
        // The signature index wraps, so index 3 reads byte 0 again.
        out[3] = signature[in[2] % 3];
    } else if (family == kFamilyAt89 && in[0] == kSpiAt89Signature) {
        out[3] = signature[in[1] % 3];
    } else if (family == kFamilyAvr && in[0] == kSpiLockRead[0] && in[1] == kSpiLockRead[1]) {
        out[3] = lock;
    } else if (family == kFamilyAvr && in[0] == kSpiWrite && in[1] == kSpiLockWrite) {
        // Because of the AND, a 1 in the value leaves a bit as it is and a 0 programs it; only
        // erase unprograms a bit.
        if (!lockBitsStuck)
            lock &= in[3];
    } else if (family == kFamilyAt89 && in[0] == kSpiAt89LockRead) {
        out[3] = At89LockBits();
    } else if (family == kFamilyAt89 && in[0] == kSpiWrite &&
               (in[1] & ~kSpiAt89LockModeMask) == kSpiAt89LockWrite) {
        // Mode 2, 3, 4 program LB1, LB2, LB3: bit 0, 1, 2 of `lock`.
        if (const uint8_t mode = in[1] & kSpiAt89LockModeMask; mode != 0 && !lockBitsStuck)
            lock &= static_cast<uint8_t>(~(1u << (mode - 1)));
    } else if (family == kFamilyAvr && FuseOf(in, kSpiFuseRead, fuse)) {
        out[3] = fuses[fuse];
    } else if (family == kFamilyAvr && in[0] == kSpiWrite && FuseWriteOf(in[1], fuse)) {
        // Fuses take any value, including unprogramming bits. LockedOut sees the new value, but
        // the USBasp firmware checks it only at the next enable.
        fuses[fuse] = in[3];
    } else if (family == kFamilyAvr && AvrMemoryInstruction(in, out)) {
    } else if (family != kFamilyAvr && in[0] != 0x00) {
        // Instructions the chip does not know: the data line stays high.
        out[3] = 0xFF;
    }
}

namespace {
// Address bits above the memory's size are ignored, as on a real chip.
uint32_t Wrap(uint32_t address, size_t size)
{
    return size ? static_cast<uint32_t>(address % size) : 0;
}
}  // namespace

bool VirtualChip::AvrMemoryInstruction(const uint8_t in[4], uint8_t out[4])
{
    // Program memory is addressed in words: the high byte of word w is
    // flash byte 2w+1.
    const uint32_t word = static_cast<uint32_t>(extendedAddress) << 16 | in[1] << 8 | in[2];
    // For example, extended byte 1 and bytes 00 10 with the high-byte flag give word 0x10010,
    // which is flash byte 0x20021.
    const uint32_t byte = word * 2 + ((in[0] & kSpiHighByte) ? 1 : 0);
    const uint32_t eepromAddress = static_cast<uint32_t>(in[1]) << 8 | in[2];
    switch (in[0]) {
    case kSpiReadProgram:
    case kSpiReadProgram | kSpiHighByte:
        ReadFlash(byte, &out[3], 1);
        return true;
    case kSpiLoadPage:
    case kSpiLoadPage | kSpiHighByte:
        if (flashPageBytes == 0) {
            WriteFlash(byte, &in[3], 1);
        } else {
            // Within the page only the low address bits count.
            pageBuffer.resize(flashPageBytes, 0xFF);
            // With 128-byte pages, byte 0x20021 goes to buffer slot 0x21.
            pageBuffer[byte % flashPageBytes] = in[3];
        }
        return true;
    case kSpiWritePage:
        if (flashPageBytes != 0) {
            pageBuffer.resize(flashPageBytes, 0xFF);
            // The page is ANDed into flash at its start, and the buffer is then refilled with
            // 0xFF, so bytes that were not loaded leave flash as it was.
            WriteFlash(byte - byte % flashPageBytes, pageBuffer.data(), flashPageBytes);
            pageBuffer.assign(flashPageBytes, 0xFF);
        }
        return true;
    case kSpiLoadExtendedAddress:
        extendedAddress = in[2];
        return true;
    case kSpiReadEeprom:
        ReadEeprom(eepromAddress, &out[3], 1);
        return true;
    case kSpiWriteEeprom:
        WriteEeprom(eepromAddress, &in[3], 1);
        return true;
    default:
        return false;
    }
}

bool VirtualChip::WriteLocked() const
{
    // The chip is write-locked as soon as either LB1 or LB2 is programmed (reads 0).
    return HasLockBits() && (lock & (kLockBitLb1 | kLockBitLb2)) != (kLockBitLb1 | kLockBitLb2);
}

bool VirtualChip::ReadLocked() const
{
    return HasLockBits() && (lock & kLockBitLb2) == 0;
}

uint8_t VirtualChip::At89LockBits() const
{
    uint8_t bits = 0;
    // Each programmed (0) lock bit sets its reply bit, so lock 0xFC (LB1 and LB2 programmed)
    // answers 0x0C. AT89 modes 2, 3 and 4 program bits 0, 1 and 2 of lock.
    for (const auto [mask, answer] : {std::pair<uint8_t, uint8_t>{kLockBitLb1, kAt89ReadLb1},
                                      {kLockBitLb2, kAt89ReadLb2},
                                      {0x04, kAt89ReadLb3}})
        if ((lock & mask) == 0)
            bits |= answer;
    return bits;
}

void VirtualChip::WriteFlash(uint32_t address, const uint8_t* data, uint32_t length)
{
    if (WriteLocked())
        return;
    // Flash bits can only be cleared, so a write over unerased bytes ANDs with the old contents. A
    // write-locked chip drops writes without a sign.
    for (uint32_t i = 0; i < length && !flash.empty(); ++i)
        flash[Wrap(address + i, flash.size())] &= data[i];
}

void VirtualChip::ReadFlash(uint32_t address, uint8_t* data, uint32_t length) const
{
    // An empty or read-locked memory reads as 0xFF.
    for (uint32_t i = 0; i < length; ++i)
        data[i] = flash.empty() || ReadLocked() ? 0xFF : flash[Wrap(address + i, flash.size())];
}

void VirtualChip::WriteEeprom(uint32_t address, const uint8_t* data, uint32_t length)
{
    if (WriteLocked())
        return;
    // EEPROM bytes are replaced whole, not ANDed.
    for (uint32_t i = 0; i < length && !eeprom.empty(); ++i)
        eeprom[Wrap(address + i, eeprom.size())] = data[i];
}

void VirtualChip::ReadEeprom(uint32_t address, uint8_t* data, uint32_t length) const
{
    for (uint32_t i = 0; i < length; ++i)
        data[i] = eeprom.empty() || ReadLocked() ? 0xFF : eeprom[Wrap(address + i, eeprom.size())];
}

namespace {

void WriteHexBlock(std::ostream& out, const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // Each line holds 32 bytes, as two uppercase hex digits per byte.
    for (size_t i = 0; i < bytes.size(); i += 32) {
        std::string line;
        for (size_t j = i; j < std::min(bytes.size(), i + 32); ++j) {
            line += kDigits[bytes[j] >> 4];
            line += kDigits[bytes[j] & 15];
        }
        out << line << '\n';
    }
}

bool ReadHexBlock(std::istream& in, std::vector<uint8_t>& bytes, size_t size)
{
    bytes.assign(size, 0xFF);
    size_t pos = 0;
    std::string line;
    // An odd trailing character on a line is ignored. The result is true only when exactly size
    // bytes were read, so a short file fails.
    while (pos < size && std::getline(in, line)) {
        for (size_t j = 0; j + 1 < line.size() && pos < size; j += 2) {
            unsigned v = 0;
            if (std::sscanf(line.c_str() + j, "%2x", &v) != 1)
                return false;
            bytes[pos++] = static_cast<uint8_t>(v);
        }
    }
    return pos == size;
}

}  // namespace

bool VirtualChip::Save(const std::string& path) const
{
    std::ostringstream out;
    out << "morsk-virtual-chip 1\n";
    out << "chip " << name << '\n';
    char line[64];
    std::snprintf(line, sizeof line, "fuses %02X %02X %02X\nlock %02X\n", fuses[0], fuses[1], fuses[2], lock);
    out << line;
    out << "flash " << flash.size() << '\n';
    WriteHexBlock(out, flash);
    out << "eeprom " << eeprom.size() << '\n';
    WriteHexBlock(out, eeprom);
    const std::string text = out.str();
    // The whole text goes out in one WriteFileAtomically call.
    return WriteFileAtomically(path, text.data(), text.size());
}

bool VirtualChip::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic, key, chipName;
    if (!in || !std::getline(in, magic) || magic != "morsk-virtual-chip 1")
        return false;
    if (!std::getline(in, chipName) || chipName != "chip " + name)
        return false;
    unsigned f0, f1, f2, lk;
    std::string k1, k2;
    // Fuses and lock are read as hex; the stream stays in hex until the std::dec below, which the
    // decimal sizes need.
    if (!(in >> k1 >> std::hex >> f0 >> f1 >> f2 >> k2 >> lk) || k1 != "fuses" || k2 != "lock")
        return false;
    size_t flashSize = 0, eepromSize = 0;
    std::vector<uint8_t> newFlash, newEeprom;
    // A file with another memory size is rejected, so state cannot move between chips of different
    // sizes.
    if (!(in >> std::dec >> key >> flashSize) || key != "flash" || flashSize != flash.size())
        return false;
    in.ignore(1);
    if (!ReadHexBlock(in, newFlash, flashSize))
        return false;
    if (!(in >> key >> eepromSize) || key != "eeprom" || eepromSize != eeprom.size())
        return false;
    in.ignore(1);
    if (!ReadHexBlock(in, newEeprom, eepromSize))
        return false;
    // Nothing changes until everything has parsed, so a failed Load leaves the chip as it was.
    flash = std::move(newFlash);
    eeprom = std::move(newEeprom);
    fuses[0] = static_cast<uint8_t>(f0);
    fuses[1] = static_cast<uint8_t>(f1);
    fuses[2] = static_cast<uint8_t>(f2);
    lock = static_cast<uint8_t>(lk);
    return true;
}

}  // namespace morsk
