// The chip-level commands: programming cycle, erase, signature, fuses and
// the block transfers of flash and EEPROM.
//
// Addresses on the wire. Below 64 KiB every request carries the byte
// offset in setup bytes 0 (bits 0-7) and 1 (bits 8-15) and nothing else of
// the address. Above 64 KiB:
//   - block writes (6, 8): bytes 0-1 carry the low 16 bits only. The
//     firmware keeps a running address: the first-block flag (bit 0 of
//     byte 3) sets it to the offset in bytes 0-1, every block advances it by
//     its length, so a whole transfer lands contiguously however long it is;
//   - block reads (4, 7 with byte 2 != 0x5A): byte 2 carries bits 16-23;
//   - verify read-backs (4, 7 with byte 2 == 0x5A): byte 3 carries bits
//     16-22 in its low seven bits beside the large-chip flag 0x80.
// sim/ implements exactly this contract.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "signature.h"
#include "usb_transport.h"
#include "write_plan.h"

namespace morsk {

enum class MemoryKind { Flash, Eeprom };

enum FuseSelector : int { kFuseLow = 0, kFuseHigh = 1, kFuseExt = 2 };
inline constexpr FuseSelector kFuseSelectors[] = {kFuseLow, kFuseHigh, kFuseExt};

// "读取错误器件ID:1E 94 03": another chip answered with this signature.
Report WrongChipLine(const Signature& signature);
inline Report WrongChipLine(const uint8_t signature[3]) { return WrongChipLine(Signature::From(signature)); }
// "器件ID:1E 93 07": the signature read.
Report ChipIdLine(const Signature& signature);
inline Report ChipIdLine(const uint8_t signature[3]) { return ChipIdLine(Signature::From(signature)); }

// One rule for an empty socket, for every family and every operation: the
// family row's (FamilyTraits::EmptySocket).
bool NoChipAnswered(uint8_t family, const Signature& signature);
inline bool NoChipAnswered(uint8_t family, const uint8_t signature[3])
{
    return NoChipAnswered(family, Signature::From(signature));
}

struct FamilyTraits;

// "93.75 kHz", "1.5 MHz", "500 Hz".
std::string IspClockText(uint32_t hz);
// The stock firmware's clock index for `hz`: the fastest at or below it.
uint8_t UsbaspClockIndex(uint32_t hz);

class ProgrammerLink {
public:
    ProgrammerLink(LinkState& state, const ChipProfile& profile)
        : transport_(state, profile), state_(state), profile_(profile)
    {
    }

    UsbTransport& transport() { return transport_; }
    LinkState& state() { return state_; }

    int IsLinkAvailable();
    int EnterProgramming();
    int LeaveProgramming();
    int EraseChip();
    int ReadSignature(uint8_t signature[3]);
    // Unchanged when the read failed.
    int ReadSignature(Signature& signature);
    // A failed transfer, or an AVR that does not echo the instruction,
    // leaves `value` as it was and returns 0.
    int ReadFuse(FuseSelector selector, uint8_t& value);
    int WriteFuse(FuseSelector selector, uint8_t& value);
    // The lock byte as the chip answers it: the AVR's (0 = programmed) or
    // the AT89's "Read Lock Bits" (kAt89ReadLb1.., 1 = programmed); 0 for
    // other families and failed transfers.
    int ReadLock(uint8_t& value);
    // The AVR lock byte; 0 for other families.
    int WriteLock(uint8_t value);
    // AT89: programs the lock bit of one mode (kAt89LockMode2..4).
    int WriteAt89LockMode(uint8_t mode);
    // Writes the whole span from chip address 0 as one transfer.
    int WriteMemory(MemoryKind kind, std::span<const uint8_t> source, uint32_t pageSize);
    // Writes only the pages of `image` that hold a byte other than 0xFF,
    // in as few transfers as the firmware's addressing allows
    // (PlanPageWrites with LastTransferStart).
    int WriteUsedPages(MemoryKind kind, std::span<const uint8_t> image, uint32_t pageSize);
    // The highest chip address a write transfer can start at: the stock
    // firmware takes any, after a long address.
    uint32_t LastTransferStart() const { return Usbasp() ? UINT32_MAX : kLastTransferStart; }
    // Sends each span of `source` as a transfer of its own to the chip
    // address of its offset; the progress runs from 0 to 100 over all of
    // them. 0 for a span beyond the source.
    int WriteSpans(MemoryKind kind, std::span<const uint8_t> source, std::span<const WriteSpan> spans,
                   uint32_t pageSize);
    // Fills the whole span from chip address `from` (0: the whole memory's
    // start).
    int ReadMemory(MemoryKind kind, std::span<uint8_t> destination, uint32_t from = 0);
    // 0 when the chip matches the image, 1 on a mismatch or a failed read.
    int CompareMemory(MemoryKind kind, std::span<const uint8_t> image, uint32_t compareBlock,
                      bool largeChip);

    // The programmer speaks the stock USBasp firmware's requests.
    bool Usbasp() const;

private:
    // The first enable said: the stock firmware. Its strings and
    // capabilities are read once, and the status list names it.
    void MeetUsbasp();
    // The cycle's start on the stock firmware: AVR only, at the first
    // clock at which the chip answers.
    // `detected`: the detection's requests went out just before.
    int EnterUsbasp(bool detected = false);
    bool SignatureSteady();
    // Bytes per block: 200, fewer at a slow clock of the stock firmware.
    uint16_t BlockBytes(MemoryKind kind, bool write) const;
    bool UsbaspAddress(uint32_t address, uint16_t block);
    int UsbaspRead(MemoryKind kind, uint32_t address, uint8_t* data, uint16_t block);
    void SetProgress(int percent);
    // At a block boundary: true (and the link state says so) when the user
    // asked to stop.
    bool StopForCancel();
    const FamilyTraits* Family() const;
    bool Echoed(const uint8_t sent[4], const uint8_t reply[4]) const;
    // Sends one instruction; false when the transfer failed or an AVR did
    // not echo it. `reply` gets the four bytes that came back.
    bool Instruction(const uint8_t sent[4], uint8_t reply[4]);
    // A lock-bit write, then the chip's write time.
    int SendLockWrite(const uint8_t sent[4]);
    void Wait(unsigned ms);
    int ReadBack(uint8_t request, uint32_t offset, uint32_t length, uint8_t largeChipFlag,
                 std::span<uint8_t> scratch);
    int RangeCompare(uint8_t request, std::span<const uint8_t> image, std::span<uint8_t> scratch,
                     uint32_t block, uint8_t largeChipFlag);

    UsbTransport transport_;
    LinkState& state_;
    const ChipProfile& profile_;
};

}  // namespace morsk
