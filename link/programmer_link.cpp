#include "programmer_link.h"
#include "chip_families.h"
#include "usbasp_protocol.h"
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
    // Lines of an earlier cycle that nobody said are stale now; the
    // programmer's own line waits for the first one that is said.
    std::erase_if(state_.pendingLines, [](const Report& r) { return r.code() != ReportCode::ProgrammerUsbasp; });
    state_.cycleClockHz = 0;
    if (transport_.OpenLink() != kOpenHeld)
        return 0;
    if (Usbasp())
        return EnterUsbasp();
    transport_.Connect();
    if (const FamilyTraits* family = Family())
        transport_.SelectFamilyMode(family->modeRequest);
    int answered = 0;
    const int enabled = transport_.EnableProgramming(&answered);
    if (state_.programmer.dialect == FirmwareDialect::Unknown && answered > 0) {
        // Our firmware answers the enable with four bytes, the stock USBasp
        // firmware with one status byte (and it took request 12 for
        // TPI_DISCONNECT, so nothing answered this enable anyway).
        if (answered == 1) {
            MeetUsbasp();
            return EnterUsbasp(true);
        }
        state_.programmer.dialect = FirmwareDialect::Own;
    }
    if (enabled == 1) {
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

bool ProgrammerLink::Usbasp() const
{
    return state_.programmer.dialect == FirmwareDialect::Usbasp;
}

void ProgrammerLink::MeetUsbasp()
{
    ProgrammerIdentity& known = state_.programmer;
    known.dialect = FirmwareDialect::Usbasp;
    if (state_.backend)
        state_.backend->ReadStrings(state_.handle, known.manufacturer, known.product);
    // Old firmware stalls request 127: then it has no extras.
    uint8_t caps[4] = {};
    known.capabilities = transport_.UsbaspRequest(kUsbaspGetCapabilities, 0, 0, caps, 4) == 4
                             ? static_cast<uint32_t>(caps[0] | caps[1] << 8 | caps[2] << 16 | caps[3] << 24)
                             : 0;
    if (!known.announced) {
        known.announced = true;
        state_.pendingLines.push_back(
            {ReportCode::ProgrammerUsbasp, {known.product.empty() ? "USBasp" : known.product, known.manufacturer}});
    }
}

std::string IspClockText(uint32_t hz)
{
    if (hz >= 1000000)
        return Format("%g MHz", hz / 1e6);
    if (hz >= 1000)
        return Format("%g kHz", hz / 1e3);
    return Format("%u Hz", hz);
}

uint8_t UsbaspClockIndex(uint32_t hz)
{
    for (uint8_t i = kUsbaspSckFastest; i > kUsbaspSckAuto; --i)
        if (UsbaspSckHz(i) <= hz)
            return i;
    return 1;  // the slowest it has
}

bool ProgrammerLink::SignatureSteady()
{
    // A clock too fast for the chip may give garbled bits rather than
    // none: the same signature twice, and not an empty socket's, is an answer.
    const FamilyTraits& family = *TraitsOf(kFamilyAvr);
    Signature read[2];
    for (Signature& id : read) {
        for (uint8_t i = 0; i < 3; ++i) {
            const std::array<uint8_t, 4> sent = family.signature(i);
            uint8_t reply[4];
            if (!Instruction(sent.data(), reply))
                return false;
            id.bytes[i] = reply[3];
        }
    }
    return read[0] == read[1] && !family.EmptySocket(read[0]);
}

int ProgrammerLink::EnterUsbasp(bool detected)
{
    if (profile_.family != kFamilyAvr) {
        // Refused before anything goes to the chip; the pins that the
        // detection's connect drove are released.
        const FamilyTraits* family = Family();
        state_.pendingLines.push_back({ReportCode::UsbaspRefusesFamily, {family ? family->name : "?"}});
        if (detected)
            transport_.UsbaspRequest(kUsbaspDisconnect, 0, 0, nullptr, 0);
        return 0;
    }
    // Fastest first, unless a clock is given; the one that answered last
    // on this programmer, or this chip's from setup.ini, before the rest.
    std::vector<uint8_t> clocks;
    const bool manual = state_.ispClockHz != 0;
    if (manual) {
        clocks.push_back(UsbaspClockIndex(state_.ispClockHz));
    } else {
        uint32_t first = state_.programmer.clockHz;
        if (first == 0 && state_.recallClock)
            first = state_.recallClock(profile_.deviceName);
        if (first != 0)
            clocks.push_back(UsbaspClockIndex(first));
        for (uint8_t i = kUsbaspSckFastest; i > kUsbaspSckAuto; --i)
            if (clocks.empty() || i != clocks.front())
                clocks.push_back(i);
    }
    state_.longAddress = false;
    for (const uint8_t clock : clocks) {
        // A firmware without this clock says so.
        if (transport_.UsbaspStatus(kUsbaspSetIspSck, clock) != 0)
            continue;
        transport_.UsbaspRequest(kUsbaspConnect, 0, 0, nullptr, 0);
        if (transport_.UsbaspStatus(kUsbaspEnableProg) == 0 && (manual || SignatureSteady())) {
            state_.cycleClockHz = UsbaspSckHz(clock);
            break;
        }
        transport_.UsbaspRequest(kUsbaspDisconnect, 0, 0, nullptr, 0);
    }
    state_.programming = true;
    if (state_.cycleClockHz == 0) {
        // The programmer is there, the chip is not: the operation says
        // "no chip" when its signature reads nothing, and this says why.
        // A chosen clock was the only one tried.
        if (manual)
            state_.pendingLines.push_back({ReportCode::IspClockChosenNoAnswer,
                                           {IspClockText(UsbaspSckHz(clocks.front()))}});
        else
            state_.pendingLines.push_back(ReportCode::IspClockNoneAnswered);
        return 1;
    }
    if (state_.programmer.clockHz != state_.cycleClockHz) {
        state_.programmer.clockHz = state_.cycleClockHz;
        if (!manual && state_.rememberClock)
            state_.rememberClock(profile_.deviceName, state_.cycleClockHz);
    }
    if (state_.programmer.clockSaidHz != state_.cycleClockHz) {
        state_.programmer.clockSaidHz = state_.cycleClockHz;
        state_.pendingLines.push_back({ReportCode::IspClock, {IspClockText(state_.cycleClockHz)}});
    }
    return 1;
}

uint16_t ProgrammerLink::BlockBytes(MemoryKind kind, bool write) const
{
    if (!Usbasp() || state_.cycleClockHz == 0)
        return kBlockBytes;
    // The stock firmware sends every byte as a serial instruction of 32
    // clocks, and waits out each EEPROM byte's write: at slow clocks a
    // block must stay well inside the transfer timeout.
    constexpr double kBudgetMs = 1500, kByteOverheadMs = 0.1, kEepromWriteMs = 9.0;
    double perByteMs = 32000.0 / state_.cycleClockHz + kByteOverheadMs;
    if (write && kind == MemoryKind::Eeprom)
        perByteMs += kEepromWriteMs;
    else if (write)
        perByteMs += 32000.0 / state_.cycleClockHz;  // the page write's share, generously
    return static_cast<uint16_t>(std::clamp<double>(kBudgetMs / perByteMs, 1, kBlockBytes));
}

bool ProgrammerLink::UsbaspAddress(uint32_t address, uint16_t block)
{
    // Above 64 KiB the address goes out on its own first, and once sent
    // the firmware runs on it until the next connect, so every block of
    // the cycle after that sends it too.
    if (!state_.longAddress && address + block <= 0x10000)
        return true;
    state_.longAddress = true;
    return transport_.UsbaspRequest(kUsbaspSetLongAddress, static_cast<uint16_t>(address),
                                    static_cast<uint16_t>(address >> 16), nullptr, 0) >= 0;
}

int ProgrammerLink::UsbaspRead(MemoryKind kind, uint32_t address, uint8_t* data, uint16_t block)
{
    if (!UsbaspAddress(address, block))
        return -1;
    const uint8_t request = kind == MemoryKind::Flash ? kUsbaspReadFlash : kUsbaspReadEeprom;
    return transport_.UsbaspRequest(request, static_cast<uint16_t>(address), 0, data, block);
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
    // Our firmware waits out the fuse's write time itself; the stock one
    // sends the next instruction at once.
    if (Usbasp())
        Wait(kLockWriteWaitMs);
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
    const uint16_t blockBytes = BlockBytes(kind, true);
    uint64_t sent = 0;
    for (const WriteSpan& span : spans) {
        uint8_t flags = kFirstBlock;
        for (uint32_t done = 0; done < span.length;) {
            if (StopForCancel())
                return 0;
            const uint32_t remaining = span.length - done;
            const uint16_t block = static_cast<uint16_t>(std::min<uint32_t>(remaining, blockBytes));
            if (remaining <= blockBytes)
                flags |= kLastBlock;
            const uint32_t offset = span.offset + done;
            if (Usbasp()) {
                // Page size in 12 bits of wIndex beside the flags.
                const uint16_t wIndex = UsbaspBlockIndex(static_cast<uint16_t>(pageSize), flags);
                const uint8_t setup[4] = {static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8),
                                          static_cast<uint8_t>(wIndex), static_cast<uint8_t>(wIndex >> 8)};
                if (!UsbaspAddress(offset, block) ||
                    transport_.ControlTransfer(TransferDirection::Out, request, setup,
                                               const_cast<uint8_t*>(source.data() + offset), block) != block)
                    return 0;
            } else {
                // Bytes 0-1: the block's chip address; the firmware starts
                // at the first block's and runs on from there. The protocol
                // gives the page size one byte, so 256 and 512 both go out
                // as 0x00: the firmware of the programmer expects exactly
                // that for its large-page chips, and a wider encoding would
                // break the wire contract with programmers already in use.
                const uint8_t setup[4] = {static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8),
                                          static_cast<uint8_t>(pageSize), flags};
                // The transfer only reads from the block of an out request.
                if (transport_.ControlTransfer(TransferDirection::Out, request, setup,
                                               const_cast<uint8_t*>(source.data() + offset), block) != block)
                    return 0;
            }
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
    const uint16_t blockBytes = BlockBytes(kind, false);
    uint32_t offset = 0;
    while (offset < length) {
        if (StopForCancel())
            return 0;
        const uint16_t block = static_cast<uint16_t>(std::min<uint32_t>(length - offset, blockBytes));
        const uint32_t address = from + offset;
        if (Usbasp()) {
            if (UsbaspRead(kind, address, destination.data() + offset, block) != block)
                return 0;
            offset += block;
            SetProgress(Percent(offset, length));
            continue;
        }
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
    const MemoryKind kind = request == kRequestReadFlash ? MemoryKind::Flash : MemoryKind::Eeprom;
    const uint16_t blockBytes = BlockBytes(kind, false);
    for (uint32_t done = 0; done < length;) {
        if (StopForCancel())
            return 0;
        const uint32_t address = offset + done;
        const uint16_t block = static_cast<uint16_t>(std::min<uint32_t>(length - done, blockBytes));
        if (Usbasp()) {
            // The stock firmware has no verify read-back of its own.
            if (UsbaspRead(kind, address, scratch.data() + address, block) != block)
                return 0;
            done += block;
            continue;
        }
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
