#include "chip_lock.h"

#include <array>
#include <optional>

#include "auto_sequence.h"
#include "chip_families.h"
#include "text_util.h"
#include "wire_protocol.h"

namespace morsk {
namespace {

// Both return the lock byte read back after the write; nullopt when a
// transfer failed.

// The datasheets' mode with LB1 and LB2 programmed: no programming and no
// verify; the other lock bits stay as the chip holds them.
std::optional<uint8_t> LockAvr(ProgrammerLink& link)
{
    uint8_t lock = 0, readBack = 0;
    if (!link.ReadLock(lock) || !link.WriteLock(static_cast<uint8_t>(lock & ~(kLockBitLb1 | kLockBitLb2))) ||
        !link.ReadLock(readBack))
        return std::nullopt;
    return readBack;
}

bool AvrLocked(uint8_t lock)
{
    return (lock & (kLockBitLb1 | kLockBitLb2)) == 0;
}

// Mode 3 of the AT89S5x, reached through mode 2 as the datasheet asks.
// Mode 4 (no external execution) is the application's business.
std::optional<uint8_t> LockAt89(ProgrammerLink& link)
{
    uint8_t readBack = 0;
    if (!link.WriteAt89LockMode(kAt89LockMode2) || !link.WriteAt89LockMode(kAt89LockMode3) ||
        !link.ReadLock(readBack))
        return std::nullopt;
    return readBack;
}

bool At89Locked(uint8_t bits)
{
    // All high is the data line with nothing driving it, not an answer:
    // LB3 stays unprogrammed, so a locked chip reads a 0 in bit 4.
    return bits != 0xFF && (bits & (kAt89ReadLb1 | kAt89ReadLb2)) == (kAt89ReadLb1 | kAt89ReadLb2);
}

}  // namespace

bool LockChipStep(AppState& app, ProgrammerLink& link, char code)
{
    // A chip of another maker is never locked: its lock instruction is
    // not known, whatever family its profile falls back to.
    const FamilyTraits& family = TraitsOf(app.profile);
    if (!IsDrivenChip(app.profile) || family.lock == LockKind::None) {
        app.Say(ReportCode::LockUnsupported);
        return false;
    }
    const bool avr = family.lock == LockKind::LockByte;
    const char own = family.lockStep;
    if (code != own) {
        app.Say({ReportCode::LockStepMismatch, {StepName(code), StepName(own)}});
        return false;
    }
    app.Say(ReportCode::LockStarted);
    const std::optional<uint8_t> readBack = avr ? LockAvr(link) : LockAt89(link);
    const bool locked = readBack && (avr ? AvrLocked(*readBack) : At89Locked(*readBack));
    if (locked)
        app.Say({ReportCode::LockDone, {*readBack}});
    else if (readBack)
        app.Say({ReportCode::LockNotSet, {*readBack}});
    else
        app.Say(ReportCode::LockFailed);
    return locked;
}

bool JobFusesStep(AppState& app, ProgrammerLink& link)
{
    if (!app.job.fuses)
        return true;
    const std::array<uint8_t, 3> wanted = *app.job.fuses;
    app.Say(ReportCode::FuseWriteStarted);
    std::array<uint8_t, 3> written = wanted, readBack{};
    bool ok = true;
    for (size_t i = 0; i < 3; ++i)
        ok = ok && link.WriteFuse(kFuseSelectors[i], written[i]) == 1;
    for (size_t i = 0; i < 3; ++i)
        ok = ok && link.ReadFuse(kFuseSelectors[i], readBack[i]) == 1;
    if (!ok) {
        app.Say(ReportCode::FuseWriteFailed);
        return false;
    }
    if (readBack != wanted) {
        app.Say({ReportCode::JobFusesDiffer, {wanted[0], wanted[1], wanted[2], readBack[0], readBack[1], readBack[2]}});
        return false;
    }
    app.Say({ReportCode::FuseWriteDone, {wanted[0], wanted[1], wanted[2]}});
    return true;
}

bool JobLockStep(AppState& app, ProgrammerLink& link)
{
    if (!app.job.lock)
        return true;
    const uint8_t wanted = *app.job.lock;
    app.Say({ReportCode::LockWriteStarted, {wanted}});
    uint8_t readBack = 0;
    if (!link.WriteLock(wanted) || !link.ReadLock(readBack)) {
        app.Say(ReportCode::LockWriteFailed);
        return false;
    }
    // The two top bits are unused on most AVRs and read as the chip likes.
    if ((readBack & 0x3F) != (wanted & 0x3F)) {
        app.Say({ReportCode::JobLockDiffers, {wanted, readBack}});
        return false;
    }
    app.Say(ReportCode::LockWriteDone);
    return true;
}

}  // namespace morsk
