#include "programmer_link.h"
#include "chip_families.h"
#include "byte_util.h"
#include "text_util.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace morsk {
namespace {

// A lock bit takes its write time before the chip takes the next
// instruction (4.5 ms on the AVRs, less on the AT89S5x).
constexpr unsigned kLockWriteWaitMs = 10;

int Percent(uint32_t done, uint32_t total)
{
    // Division first, in floating point, truncated: 200 of 8192 gives 2.
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

}  // namespace

bool ProgrammerLink::StopForCancel()
{
    if (!state_.CancelRequested())
        return false;
    state_.cancelled = true;
    return true;
}

Report WrongChipLine(const Signature& signature)
{
    return {ReportCode::WrongChip, {signature[0], signature[1], signature[2]}};
}

Report ChipIdLine(const Signature& signature)
{
    return {ReportCode::ChipId, {signature[0], signature[1], signature[2]}};
}

bool NoChipAnswered(uint8_t family, const Signature& signature)
{
    // A family the table does not know goes out with the AVR's commands.
    const FamilyTraits* row = TraitsOf(family);
    return (row ? *row : *TraitsOf(kFamilyAvr)).EmptySocket(signature);
}

const FamilyTraits* ProgrammerLink::Family() const
{
    return TraitsOf(profile_.family);
}

void ProgrammerLink::SetProgress(int percent)
{
    state_.progress->SetProgress(percent);
}

void ProgrammerLink::Wait(unsigned ms)
{
    if (state_.sleep)
        state_.sleep(ms);
    else
        SleepMilliseconds(ms);
}

int ProgrammerLink::IsLinkAvailable()
{
    return transport_.OpenLink() == kOpenHeld ? 1 : 0;
}

int ProgrammerLink::EnterProgramming()
{
    if (transport_.OpenLink() != kOpenHeld)
        return 0;
    transport_.Connect();
    if (const FamilyTraits* family = Family())
        transport_.SelectFamilyMode(family->modeRequest);
    if (transport_.EnableProgramming() == 1) {
        state_.programming = true;
        return 1;
    }
    if (state_.lastFailure == LinkFailure::None)
        state_.lastFailure = LinkFailure::NoAnswer;
    state_.diagnostics->Write(Format("Warning: the programmer (USB %04x:%04x) was found but does not answer "
                                     "(enable programming failed)\n",
                                     kProgrammerVendorId, kProgrammerProductId));
    return 0;
}

int ProgrammerLink::LeaveProgramming()
{
    if (!std::exchange(state_.programming, false))
        return 1;
    transport_.Disconnect();
    return 1;
}

int ProgrammerLink::EraseChip()
{
    if (transport_.EnsureLinkOpen() != kOpenHeld)
        return 0;
    const FamilyTraits* family = Family();
    if (!IsDrivenChip(profile_) || !family)
        return 0;  // no erase instruction for other manufacturers
    Wait(kEraseWaitMs);
    uint8_t reply[4];
    state_.chipChanged = true;
    if (!Instruction(family->erase, reply))
        return 0;
    Wait(kEraseWaitMs);
    return 1;
}

int ProgrammerLink::ReadSignature(uint8_t signature[3])
{
    if (transport_.EnsureLinkOpen() != kOpenHeld)
        return 0;
    const FamilyTraits* family = Family();
    if (!family)
        return 0;
    for (uint8_t i = 0; i < 3; ++i) {
        const std::array<uint8_t, 4> sent = family->signature(i);
        uint8_t reply[4];
        // A failed transfer would hand back the instruction's own bytes.
        if (!Instruction(sent.data(), reply))
            return 0;
        signature[i] = reply[3];
    }
    return 1;
}

int ProgrammerLink::ReadSignature(Signature& signature)
{
    Signature read = signature;
    if (ReadSignature(read.data()) != 1)
        return 0;
    signature = read;
    return 1;
}

bool ProgrammerLink::Instruction(const uint8_t sent[4], uint8_t reply[4])
{
    std::memcpy(reply, sent, 4);
    return transport_.SpiTransfer(reply, reply) == 0 && Echoed(sent, reply);
}

bool ProgrammerLink::Echoed(const uint8_t sent[4], const uint8_t reply[4]) const
{
    const FamilyTraits* family = Family();
    return !(family && family->echoes) || reply[2] == sent[1];
}

int ProgrammerLink::ReadFuse(FuseSelector selector, uint8_t& value)
{
    if (transport_.EnsureLinkOpen() != kOpenHeld)
        return 0;
    if (selector < kFuseLow || selector > kFuseExt)
        return 0;
    const uint8_t sent[4] = {kSpiFuseRead[selector][0], kSpiFuseRead[selector][1], 0x00, 0x00};
    uint8_t reply[4];
    if (!Instruction(sent, reply))
        return 0;
    value = reply[3];
    return 1;
}

int ProgrammerLink::WriteFuse(FuseSelector selector, uint8_t& value)
{
    if (transport_.EnsureLinkOpen() != kOpenHeld)
        return 0;
    if (selector < kFuseLow || selector > kFuseExt)
        return 0;
    const uint8_t sent[4] = {kSpiWrite, kSpiFuseWrite[selector], 0x00, value};
    state_.chipChanged = true;
    uint8_t reply[4];
    if (!Instruction(sent, reply))
        return 0;
    value = reply[3];
    return 1;
}

int ProgrammerLink::ReadLock(uint8_t& value)
{
    const FamilyTraits* family = Family();
    if (!family || family->lock == LockKind::None || transport_.EnsureLinkOpen() != kOpenHeld)
        return 0;
    const uint8_t sent[4] = {family->lockRead[0], family->lockRead[1], 0x00, 0x00};
    uint8_t reply[4];
    if (!Instruction(sent, reply))
        return 0;
    value = reply[3];
    return 1;
}

int ProgrammerLink::WriteLock(uint8_t value)
{
    const FamilyTraits* family = Family();
    if (!family || family->lock != LockKind::LockByte || transport_.EnsureLinkOpen() != kOpenHeld)
        return 0;
    const uint8_t sent[4] = {kSpiWrite, kSpiLockWrite, 0x00, value};
    return SendLockWrite(sent);
}

int ProgrammerLink::WriteAt89LockMode(uint8_t mode)
{
    const FamilyTraits* family = Family();
    if (!family || family->lock != LockKind::LockModes || transport_.EnsureLinkOpen() != kOpenHeld)
        return 0;
    const uint8_t sent[4] = {kSpiWrite, static_cast<uint8_t>(kSpiAt89LockWrite | (mode & kSpiAt89LockModeMask)),
                             0x00, 0x00};
    return SendLockWrite(sent);
}

int ProgrammerLink::SendLockWrite(const uint8_t sent[4])
{
    state_.chipChanged = true;
    uint8_t reply[4];
    if (!Instruction(sent, reply))
        return 0;
    Wait(kLockWriteWaitMs);
    return 1;
}

int ProgrammerLink::WriteMemory(MemoryKind kind, std::span<const uint8_t> source, uint32_t pageSize)
{
    const std::vector<WriteSpan> whole = WholeWrite(source);
    return WriteSpans(kind, source, whole, pageSize);
}

int ProgrammerLink::WriteUsedPages(MemoryKind kind, std::span<const uint8_t> image, uint32_t pageSize)
{
    const std::vector<WriteSpan> used = PlanPageWrites(image, pageSize, LastTransferStart());
    return WriteSpans(kind, image, used, pageSize);
}

int ProgrammerLink::WriteSpans(MemoryKind kind, std::span<const uint8_t> source, std::span<const WriteSpan> spans,
                               uint32_t pageSize)
{
    uint64_t total = 0;
    for (const WriteSpan& span : spans) {
        if (uint64_t{span.offset} + span.length > source.size())
            return 0;  // a plan of another image
        total += span.length;
    }
    SetProgress(0);
    if (transport_.EnsureLinkOpen() != kOpenHeld)
        return 0;
    const uint8_t request = kind == MemoryKind::Flash ? kRequestWriteFlash : kRequestWriteEeprom;
    uint64_t sent = 0;
    for (const WriteSpan& span : spans) {
        uint8_t flags = kFirstBlock;
        for (uint32_t done = 0; done < span.length;) {
            if (StopForCancel())
                return 0;
            const uint32_t remaining = span.length - done;
            const uint16_t block = static_cast<uint16_t>(std::min<uint32_t>(remaining, kBlockBytes));
            if (remaining <= kBlockBytes)
                flags |= kLastBlock;
            // Bytes 0-1: the block's chip address; the firmware starts at
            // the first block's and runs on from there. The protocol gives the page size one byte, so 256
            // and 512 both go out as 0x00: the firmware of the programmer
            // expects exactly that for its large-page chips, and a wider
            // encoding would break the wire contract with programmers
            // already in use.
            const uint32_t offset = span.offset + done;
            const uint8_t setup[4] = {static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8),
                                      static_cast<uint8_t>(pageSize), flags};
            // The transfer only reads from the block of an out request.
            if (transport_.ControlTransfer(TransferDirection::Out, request, setup,
                                           const_cast<uint8_t*>(source.data() + offset), block) != block)
                return 0;
            done += block;
            sent += block;
            SetProgress(Percent(static_cast<uint32_t>(sent), static_cast<uint32_t>(total)));
            flags = 0;
            state_.chipChanged = true;
        }
    }
    SetProgress(100);
    return 1;
}

int ProgrammerLink::ReadMemory(MemoryKind kind, std::span<uint8_t> destination, uint32_t from)
{
    const uint32_t length = static_cast<uint32_t>(destination.size());
    SetProgress(0);
    if (transport_.EnsureLinkOpen() != kOpenHeld)
        return 0;
    const uint8_t request = kind == MemoryKind::Flash ? kRequestReadFlash : kRequestReadEeprom;
    uint32_t offset = 0;
    while (offset < length) {
        if (StopForCancel())
            return 0;
        const uint16_t block = static_cast<uint16_t>(std::min<uint32_t>(length - offset, kBlockBytes));
        const uint32_t address = from + offset;
        const uint8_t setup[4] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address >> 16), 0x00};
        if (transport_.ControlTransfer(TransferDirection::In, request, setup, destination.data() + offset,
                                       block) != block)
            return 0;
        offset += block;
        SetProgress(Percent(offset, length));
    }
    SetProgress(100);
    return 1;
}

int ProgrammerLink::ReadBack(uint8_t request, uint32_t offset, uint32_t length, uint8_t largeChipFlag,
                             std::span<uint8_t> scratch)
{
    for (uint32_t done = 0; done < length;) {
        if (StopForCancel())
            return 0;
        const uint32_t address = offset + done;
        const uint16_t block = static_cast<uint16_t>(std::min<uint32_t>(length - done, kBlockBytes));
        const uint8_t setup[4] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                                  kVerifyMarker,
                                  static_cast<uint8_t>(largeChipFlag | ((address >> 16) & kHighAddressBits))};
        if (transport_.ControlTransfer(TransferDirection::In, request, setup, scratch.data() + address,
                                       block) != block)
            return 0;
        done += block;
    }
    return 1;
}

int ProgrammerLink::RangeCompare(uint8_t request, std::span<const uint8_t> image,
                                 std::span<uint8_t> scratch, uint32_t block, uint8_t largeChipFlag)
{
    const uint32_t length = static_cast<uint32_t>(image.size());
    const auto blank = [&image](uint32_t from, uint32_t count) { return AllErased(image.subspan(from, count)); };
    uint32_t offset = 0;
    while (offset < length) {
        // A run of non-blank compare blocks, with a non-blank tail.
        const uint32_t runStart = offset;
        while (length - offset >= block && !blank(offset, block))
            offset += block;
        if (length - offset > 0 && length - offset < block && !blank(offset, length - offset))
            offset = length;
        if (offset > runStart) {
            if (!ReadBack(request, runStart, offset - runStart, largeChipFlag, scratch))
                return 1;
            for (uint32_t i = runStart; i < offset; ++i) {
                if (image[i] != scratch[i]) {
                    state_.diagnostics->Write(Format("Failed at %04X:%02X-%02X\n", i, image[i], scratch[i]));
                    return 1;
                }
            }
        }
        // Blank blocks are never read: the chip may hold anything there.
        while (length - offset >= block && blank(offset, block))
            offset += block;
        if (length - offset > 0 && length - offset < block && blank(offset, length - offset))
            return 0;
    }
    return 0;
}

int ProgrammerLink::CompareMemory(MemoryKind kind, std::span<const uint8_t> image,
                                  uint32_t compareBlock, bool largeChip)
{
    const uint8_t request = kind == MemoryKind::Flash ? kRequestReadFlash : kRequestReadEeprom;
    // The callers pass the flash page size: a page is what one write
    // commits, so a page that is all 0xFF in the image was never written
    // and need not be read back. Chips without pages use 32 bytes.
    const uint32_t block = compareBlock == 0 ? 32 : compareBlock;
    const uint8_t largeChipFlag = largeChip ? kLargeChipFlag : 0x00;
    const uint32_t length = static_cast<uint32_t>(image.size());
    if (length == 0)
        return 0;
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[length]);
    if (!scratch)
        return 1;
    // The whole length in one pass: the read-backs carry the address bits
    // above 64 KiB, so every byte is compared at its own address.
    return RangeCompare(request, image, {scratch.get(), length}, block, largeChipFlag);
}

}  // namespace morsk
