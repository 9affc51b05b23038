/*
 * Turns a whole chip into Intel HEX text and back, and runs backup and restore through the
 * programmer link. FormatBackup lays the sections out at fixed addresses; ParseBackup routes each
 * byte by its address into flash, EEPROM, fuses, lock or signature and refuses anything else.
 * BackupDevice reads the chip with ReadWhole inside one programming cycle, then saves the text.
 * RestoreDevice parses and checks the file against the selected profile before it enters
 * programming mode, judges the fuse and lock changes, and only then hands over to WriteAndVerify,
 * which writes, verifies and locks last. risks_, lockWouldProtect_ and lockToWrite_ are reset by
 * each RestoreDevice and hold what ConsentText and the accessors report.
 */
#include "chip_backup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "byte_util.h"
#include "chip_families.h"
#include "programming_cycle.h"
#include "fuse_transfer.h"
#include "hex_writer.h"
#include "identify.h"
#include "intel_hex_reader.h"
#include "program_file.h"
#include "text_util.h"

namespace morsk {
namespace {

// The bytes of `bytes` past `length` are all erased.
bool NothingBeyond(const std::vector<uint8_t>& bytes, size_t length)
{
    // The size test comes first, so subspan never starts past the end: 10 bytes with length 8
    // checks only bytes 8 and 9, and 6 bytes with length 8 is true at once.
    return bytes.size() <= length || AllErased(std::span<const uint8_t>(bytes).subspan(length));
}

}  // namespace

bool LockProtectsMemories(uint8_t lock)
{
    // Programmed lock bits read 0, so this is true unless both bits read 1; 0xFF gives false.
    return (lock & (kLockBitLb1 | kLockBitLb2)) != (kLockBitLb1 | kLockBitLb2);
}

std::string FormatBackup(const ChipBackup& b)
{
    // Reversed here and back again in ParseBackup, so a backup read in round-trips to the chip's
    // order.
    const uint8_t signature[3] = {b.signature[2], b.signature[1], b.signature[0]};
    std::vector<HexSection> sections = {
        {0, b.flash, false},
        {kHexEepromSection, b.eeprom, false},
    };
    // Fuses as one run from the low byte, up to the last one held.
    const int fuseCount = b.fuseMask & 4 ? 3 : b.fuseMask & 2 ? 2 : b.fuseMask & 1 ? 1 : 0;
    if (fuseCount)
        sections.push_back({kHexFuseSection, {b.fuses, static_cast<size_t>(fuseCount)}, true});
    if (b.hasLock)
        sections.push_back({kHexLockSection, {&b.lock, 1}, true});
    // Always written: ParseBackup refuses a file without all three signature bytes.
    sections.push_back({kHexSignatureSection, signature, true});
    return FormatIntelHex(sections);
}

bool ParseBackup(std::string_view text, ChipBackup& out, std::string& reason)
{
    ChipBackup b;
    // Prefilled erased, so gaps in the file read as 0xFF; data at 0x00–0x1F and at 0x100 gives
    // flashEnd 0x101 and the trim below keeps the 0xFF bytes between.
    b.flash.assign(kFlashCapacity, kErasedByte);
    b.eeprom.assign(kEepromCapacity, kErasedByte);
    size_t flashEnd = 0, eepromEnd = 0;
    uint8_t signatureMask = 0;
    uint8_t signature[3] = {};
    // Only the first address outside every section is kept, for the message.
    uint64_t stray = 0;
    bool strayFound = false;
    const HexReport report = ReadIntelHex(text, [&](uint64_t address, std::span<const uint8_t> data) {
        for (size_t i = 0; i < data.size(); ++i) {
            const uint64_t a = address + i;
            const uint8_t v = data[i];
            if (a < kFlashCapacity) {
                b.flash[a] = v;
                flashEnd = std::max<size_t>(flashEnd, a + 1);
            } else if (a >= kHexEepromSection && a < kHexEepromSection + kEepromCapacity) {
                b.eeprom[a - kHexEepromSection] = v;
                eepromEnd = std::max<size_t>(eepromEnd, a - kHexEepromSection + 1);
            } else if (a >= kHexFuseSection && a < kHexFuseSection + 3) {
                b.fuses[a - kHexFuseSection] = v;
                // The bit is the offset from the section start: address kHexFuseSection + 1 sets
                // bit 1, the high fuse.
                b.fuseMask |= static_cast<uint8_t>(1u << (a - kHexFuseSection));
            } else if (a == kHexLockSection) {
                b.lock = v;
                b.hasLock = true;
            } else if (a >= kHexSignatureSection && a < kHexSignatureSection + 3) {
                signature[a - kHexSignatureSection] = v;
                signatureMask |= static_cast<uint8_t>(1u << (a - kHexSignatureSection));
            } else if (!strayFound) {
                strayFound = true;
                stray = a;
            }
        }
    });
    if (report.fault != HexFault::None) {
        // A line of 0 means the fault has no line to name, so only its detail is given.
        reason = report.line ? Format("第 %d 行", report.line) + ": " + report.detail : report.detail;
        return false;
    }
    if (strayFound) {
        reason = Format("0x%llX 处的数据不属于器件备份的任何部分",
                        static_cast<unsigned long long>(stray));
        return false;
    }
    // Mask 7 means all three signature addresses held data; one or two of them is not enough.
    if (signatureMask != 7) {
        reason = "0x840000 处没有器件ID, 不是器件备份";
        return false;
    }
    b.signature[0] = signature[2];
    b.signature[1] = signature[1];
    b.signature[2] = signature[0];
    // A file with no flash or EEPROM data leaves that part empty.
    b.flash.resize(flashEnd);
    b.eeprom.resize(eepromEnd);
    out = std::move(b);
    return true;
}

bool ChipBackupOperations::ReadChipFuses(uint8_t fuses[3])
{
    // Stops at the first failed read; the bytes after it keep what the caller put there.
    for (FuseSelector s : kFuseSelectors)
        if (!link_.ReadFuse(s, fuses[s])) {
            Line(ReportCode::FuseReadFailed);
            return false;
        }
    return true;
}

bool ChipBackupOperations::ReadWhole(ChipBackup& b)
{
    const ChipProfile& p = app_.profile;
    const FamilyTraits& family = TraitsOf(p);
    ProgrammingCycle cycle(link_);
    if (!ops_.Begin(cycle))
        return false;
    // A read that failed half way leaves programming mode like any other
    // failure: the cycle leaves at its end.
    const auto failed = [] { return false; };
    // The signature comes from the selected profile, not from a read in this method.
    std::memcpy(b.signature, p.signature, 3);
    // The lock byte, which the backup writes back last; an AT89's lock
    // bits only say whether the chip can be read at all.
    if (family.lock != LockKind::None) {
        uint8_t lock = 0;
        if (!link_.ReadLock(lock)) {
            Line(ReportCode::LockReadFailed);
            return failed();
        }
        // Only a lock-byte chip keeps the byte for the file; other lock kinds are read just to
        // decide whether the memories can be read.
        if (family.lock == LockKind::LockByte) {
            b.lock = lock;
            b.hasLock = true;
        }
        // Such a chip reads back anything but its contents.
        if (ReadProtected(family, lock)) {
            Line({ReportCode::BackupLocked, {lock}});
            cycle.Leave();
            return false;
        }
    }
    // Sized to the profile's used flash, so the backup holds exactly that many flash bytes.
    b.flash.assign(UsedFlash(p), kErasedByte);
    if (!ops_.ReadFlashStep(b.flash))
        return failed();
    if (family.hasEeprom) {
        b.eeprom.assign(UsedEeprom(p), kErasedByte);
        if (!ops_.ReadEepromStep(b.eeprom))
            return failed();
    }
    if (family.hasFuses) {
        if (!ReadChipFuses(b.fuses))
            return failed();
        // Every fuse was read, so FormatBackup writes all three.
        b.fuseMask = 7;
        Line({ReportCode::BackupFusesAndLock, {b.fuses[0], b.fuses[1], b.fuses[2], b.lock}});
    }
    return true;
}

bool ChipBackupOperations::BackupDevice(const std::string& path)
{
    ChipBackup backup;
    if (!ReadWhole(backup)) {
        Line(ReportCode::BackupFailed);
        return false;
    }
    const std::string text = FormatBackup(backup);
    // errno is read right after the failed write so that the message names its cause.
    if (!WriteFileAtomically(path, text.data(), text.size())) {
        Line({ReportCode::BackupSaveFailed, {path, std::strerror(errno)}});
        Line(ReportCode::BackupFailed);
        return false;
    }
    Line({ReportCode::BackupDone, {path}});
    return true;
}

bool ChipBackupOperations::CheckAgainstProfile(const ChipBackup& b, const std::string& path)
{
    const ChipProfile& p = app_.profile;
    const Signature own = Signature::From(b.signature);
    // A different chip gets nothing; the device list is searched only to name what the file came
    // from, and an empty match gives an empty note.
    if (!own.Is(p.signature)) {
        const std::vector<ChipMatch> chips = ChipsWithSignature(app_.paths.deviceList, p.family, own);
        const Report names = chips.empty() ? Report(ReportCode::Note, {""})
                                           : Report(ReportCode::ChipNamesInBrackets, {ChipNames(chips)});
        Line({ReportCode::BackupOtherChip, {FileNameOf(path), own.Text(), names, p.deviceName}});
        return false;
    }
    // A backup may be longer than the chip's used area only when the extra bytes are erased: an 8
    // KB flash part passes on a 4 KB chip only if bytes 4096 on are all 0xFF. A chip without
    // EEPROM takes only an erased or empty EEPROM part.
    const bool eepromFits = TraitsOf(p).hasEeprom ? NothingBeyond(b.eeprom, UsedEeprom(p)) : AllErased(b.eeprom);
    if (!NothingBeyond(b.flash, UsedFlash(p)) || !eepromFits) {
        Line({ReportCode::BackupTooLarge, {FileNameOf(path), p.deviceName}});
        return false;
    }
    return true;
}

std::string ChipBackupOperations::ConsentText() const
{
    std::string what;
    if (!risks_.empty())
        what = "熔丝位将" + DescribeRisks(risks_);
    if (lockWouldProtect_)
        what += (what.empty() ? "" : ", ") +
                Format("锁定位 %02X 将禁止再%s器件", lockToWrite_, (lockToWrite_ & kLockBitLb2) ? "写入" : "读出和写入");
    return what;
}

RestoreResult ChipBackupOperations::RestoreDevice(const std::string& path, bool allowRisky)
{
    // Reset first, so the accessors never report a previous restore.
    risks_.clear();
    lockWouldProtect_ = false;
    lockToWrite_ = 0xFF;
    const ChipProfile& p = app_.profile;
    const FamilyTraits& family = TraitsOf(p);

    ChipBackup b;
    std::string content, reason;
    if (!ReadWholeFile(path, content, reason)) {
        Line({ReportCode::BackupOpenFailed, {path, reason}});
        Line(ReportCode::NothingWritten);
        return RestoreResult::Failed;
    }
    if (!ParseBackup(content, b, reason)) {
        Line({ReportCode::NotABackup, {path, ReportArg::Own(reason)}});
        Line(ReportCode::NothingWritten);
        return RestoreResult::Failed;
    }
    if (!CheckAgainstProfile(b, path)) {
        Line(ReportCode::NothingWritten);
        return RestoreResult::Failed;
    }

    ProgrammingCycle cycle(link_);
    if (!ops_.Begin(cycle)) {
        Line(ReportCode::NothingWritten);
        return RestoreResult::Failed;
    }
    // What the fuses and the lock byte would do, judged against the fuses
    // the chip has now, before anything is written.
    if (family.hasFuses && b.fuseMask) {
        uint8_t now[3];
        if (!ReadChipFuses(now)) {
            cycle.Leave();
            Line(ReportCode::NothingWritten);
            return RestoreResult::Failed;
        }
        uint8_t after[3];
        for (int i = 0; i < 3; ++i)
            after[i] = b.fuseMask & (1 << i) ? b.fuses[i] : now[i];
        risks_ = RiskyFuseChanges(p.deviceName, now, after);
    }
    lockToWrite_ = b.lock;
    // Only a lock-byte family can be stopped by its lock byte here; other families never set this.
    lockWouldProtect_ = family.lock == LockKind::LockByte && b.hasLock && LockProtectsMemories(b.lock);
    // Leaves programming mode before returning, so the chip is untouched and a later call with
    // allowRisky starts over.
    if ((!risks_.empty() || lockWouldProtect_) && !allowRisky) {
        cycle.Leave();
        Line({ReportCode::RestoreNeedsConsent, {ReportArg::Own(ConsentText())}});
        Line(ReportCode::NothingWritten);
        return RestoreResult::NeedsConsent;
    }

    if (!WriteAndVerify(b)) {
        cycle.Leave();
        Line(ReportCode::RestoreFailed);
        return RestoreResult::Failed;
    }
    cycle.Leave();
    Line(ReportCode::RestoreDone);
    return RestoreResult::Done;
}

// A failure returns false at once; the caller leaves the cycle and says so.
bool ChipBackupOperations::WriteAndVerify(const ChipBackup& b)
{
    const ChipProfile& p = app_.profile;
    const FamilyTraits& family = TraitsOf(p);

    // A shorter backup is padded with 0xFF up to the used size; a longer one was already checked
    // to hold only 0xFF past it.
    std::vector<uint8_t> flash(UsedFlash(p), kErasedByte);
    std::copy_n(b.flash.begin(), std::min(b.flash.size(), flash.size()), flash.begin());
    // Empty for a family without EEPROM, which skips both its write and its verify below.
    std::vector<uint8_t> eeprom(family.hasEeprom ? UsedEeprom(p) : 0, kErasedByte);
    std::copy_n(b.eeprom.begin(), std::min(b.eeprom.size(), eeprom.size()), eeprom.begin());

    if (!ops_.EraseStep())
        return false;
    Line(ReportCode::ProgramFlashStarted);
    // Past the last used page the erased chip already holds 0xFF.
    if (!ops_.WriteFlash(flash, true)) {
        Line(ReportCode::ProgramFlashFailed);
        return false;
    }
    Line(ReportCode::ProgramFlashDone);
    if (!eeprom.empty()) {
        // Every byte, unless the chip's EESAVE says the erase cleared it.
        Line(ReportCode::ProgramEepromStarted);
        if (!ops_.WriteEeprom(eeprom)) {
            Line(ReportCode::ProgramEepromFailed);
            return false;
        }
        Line(ReportCode::ProgramEepromDone);
    }
    if (family.hasFuses && b.fuseMask) {
        Line(ReportCode::FuseWriteStarted);
        for (FuseSelector s : kFuseSelectors) {
            // Only the fuses the file holds are written; the others stay as the chip has them.
            if (!(b.fuseMask & (1 << s)))
                continue;
            uint8_t value = b.fuses[s];
            if (!link_.WriteFuse(s, value)) {
                Line(ReportCode::FuseWriteFailed);
                return false;
            }
        }
        Line(ReportCode::FusesWritten);
    }

    // Verify everything against the backup, byte for byte.
    Line(ReportCode::RestoreVerifyStarted);
    std::vector<uint8_t> readBack(flash.size(), kErasedByte);
    // A result other than 1 is a failed transfer, not a mismatch, and is reported as such.
    if (link_.ReadMemory(MemoryKind::Flash, readBack) != 1) {
        Line(ReportCode::ReadFlashFailed);
        return false;
    }
    bool same = readBack == flash;
    // The EEPROM is read only when flash matched: the first difference already decides the
    // verdict.
    if (same && !eeprom.empty()) {
        readBack.assign(eeprom.size(), kErasedByte);
        if (link_.ReadMemory(MemoryKind::Eeprom, readBack) != 1) {
            Line(ReportCode::ReadEepromFailed);
            return false;
        }
        same = readBack == eeprom;
    }
    if (same && family.hasFuses && b.fuseMask) {
        uint8_t now[3];
        if (!ReadChipFuses(now))
            return false;
        for (int i = 0; i < 3; ++i)
            same = same && (!(b.fuseMask & (1 << i)) || now[i] == b.fuses[i]);
    }
    if (!same) {
        Line(ReportCode::VerifyFailed);
        return false;
    }
    Line(ReportCode::VerifyDone);

    // Last: once the lock bits are programmed nothing can be verified.
    if (family.lock == LockKind::LockByte && b.hasLock && b.lock != 0xFF) {
        Line({ReportCode::LockWriteStarted, {b.lock}});
        uint8_t lock = 0xFF;
        if (!link_.WriteLock(b.lock) || !link_.ReadLock(lock) || lock != b.lock) {
            Line(ReportCode::LockWriteFailed);
            return false;
        }
        Line(ReportCode::LockWriteDone);
    }
    return true;
}

}  // namespace morsk
