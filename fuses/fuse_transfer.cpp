/*
 * Reads and writes the AVR fuse bytes over ProgrammerLink, each inside one ProgrammingCycle, after
 * checking that the chip's signature matches the profile. Both transfers refuse a family without
 * fuse bytes before touching the link. FuseTransferLines turns a result into the status reports
 * that the dialog and the status list show.
 */
#include "fuse_transfer.h"

#include <algorithm>

#include "chip_families.h"
#include "programming_cycle.h"
#include "text_util.h"

namespace morsk {
namespace {

// In programming mode: the chip must be the profile's.
FuseTransfer CheckChip(const ChipProfile& profile, ProgrammerLink& link, FuseChipId* id)
{
    Signature read;
    // An empty socket is caught before the id is copied, so a wrong-chip message only ever shows a
    // signature that answered.
    if (link.ReadSignature(read) != 1 || TraitsOf(profile).EmptySocket(read))
        return FuseTransfer::NoChip;
    // The id is copied before the comparison, so the caller can name the chip that answered.
    if (id)
        read.CopyTo(id->bytes);
    if (!read.Is(profile.signature))
        return FuseTransfer::WrongChip;
    return FuseTransfer::Done;
}

}  // namespace

bool HasFuseBytes(const ChipProfile& profile)
{
    return IsAtmelChip(profile) && TraitsOf(profile).hasFuses;
}

FuseTransfer ReadFuseBytes(ChipProfile& profile, uint8_t& failureCount, ProgrammerLink& link, FuseChipId* id)
{
    // An AT89 or NORDIC chip answers the fuse instructions with whatever
    // its data line holds: nothing to show as read.
    if (!HasFuseBytes(profile))
        return FuseTransfer::NoFuses;
    // Only the read counts failures to reach or start the programmer. WriteFuseBytes returns the
    // same result without counting.
    if (!link.IsLinkAvailable()) {
        ++failureCount;
        return FuseTransfer::NoProgrammer;
    }
    ProgrammingCycle cycle(link);
    if (!cycle.entered()) {
        ++failureCount;
        return FuseTransfer::NoProgrammer;
    }
    if (const FuseTransfer chip = CheckChip(profile, link, id); chip != FuseTransfer::Done)
        return chip;
    // `&=` does not short-circuit, so all four reads are tried even after one fails. Example: a
    // failed high read still reads extended and lock, and the result is NoAnswer.
    bool ok = link.ReadFuse(kFuseLow, profile.fuseLow) == 1;
    ok &= link.ReadFuse(kFuseHigh, profile.fuseHigh) == 1;
    ok &= link.ReadFuse(kFuseExt, profile.fuseExt) == 1;
    ok &= link.ReadLock(profile.lock) == 1;
    return ok ? FuseTransfer::Done : FuseTransfer::NoAnswer;
}

FuseTransfer WriteFuseBytes(const ChipProfile& profile, ProgrammerLink& link, FuseChipId* id)
{
    if (!HasFuseBytes(profile))
        return FuseTransfer::NoFuses;
    if (!link.IsLinkAvailable())
        return FuseTransfer::NoProgrammer;
    ProgrammingCycle cycle(link);
    if (!cycle.entered())
        return FuseTransfer::NoProgrammer;
    if (const FuseTransfer chip = CheckChip(profile, link, id); chip != FuseTransfer::Done)
        return chip;
    uint8_t low = profile.fuseLow, high = profile.fuseHigh, ext = profile.fuseExt;
    // The three writes are likewise all attempted. The lock byte is never written here.
    bool ok = link.WriteFuse(kFuseLow, low) == 1;
    ok &= link.WriteFuse(kFuseHigh, high) == 1;
    ok &= link.WriteFuse(kFuseExt, ext) == 1;
    return ok ? FuseTransfer::Done : FuseTransfer::NoAnswer;
}

std::vector<Report> FuseTransferLines(FuseTransfer result, bool reading, const ChipProfile& profile,
                                      const FuseChipId& id)
{
    // Done gives one line carrying the three values. NoProgrammer, WrongChip and NoChip give their
    // cause, then the failed line. NoFuses and NoAnswer give only the failed line.
    const ReportCode failed = reading ? ReportCode::FuseReadFailed : ReportCode::FuseWriteFailed;
    switch (result) {
    case FuseTransfer::Done:
        return {{reading ? ReportCode::FuseReadDone : ReportCode::FuseWriteDone,
                 {profile.fuseLow, profile.fuseHigh, profile.fuseExt}}};
    case FuseTransfer::NoProgrammer:
        return {ReportCode::ProgrammerInitFailed, failed};
    case FuseTransfer::WrongChip:
        return {WrongChipLine(id.bytes), failed};
    case FuseTransfer::NoChip:
        return {ReportCode::NoChip, failed};
    case FuseTransfer::NoFuses:
    case FuseTransfer::NoAnswer:
        break;
    }
    return {failed};
}

}  // namespace morsk
