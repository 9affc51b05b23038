#include "chip_operations.h"
#include "identify.h"
#include "eesave_bit.h"
#include "byte_util.h"
#include "text_util.h"

#include <algorithm>

namespace morsk {
namespace {

std::span<const uint8_t> FlashImage(const AppState& app)
{
    return std::span<const uint8_t>(app.ImagesToProgram().flash).first(UsedFlash(app.profile));
}

std::span<const uint8_t> EepromImage(const AppState& app)
{
    return std::span<const uint8_t>(app.ImagesToProgram().eeprom).first(UsedEeprom(app.profile));
}

// A run that wrote no number does not know which one the chip holds: the
// compared image gets the chip's own bytes at the number's place.
bool WithChipSerial(const AppState& app, ProgrammerLink& link, MemoryKind kind, std::span<const uint8_t>& image,
                    std::vector<uint8_t>& copy)
{
    const std::optional<AppState::SerialPlace>& place = app.chipSerialPlace;
    if (!place || place->eeprom != (kind == MemoryKind::Eeprom) ||
        static_cast<uint64_t>(place->address) + place->size > image.size())
        return true;
    copy.assign(image.begin(), image.end());
    const std::span<uint8_t> number(copy.data() + place->address, place->size);
    if (link.ReadMemory(kind, number, place->address) != 1)
        return false;
    image = copy;
    return true;
}

}  // namespace

uint32_t UsedFlashLength(std::span<const uint8_t> image, uint32_t pageSize)
{
    const uint32_t page = pageSize == 0 ? 32 : pageSize;
    const auto last = std::find_if(image.rbegin(), image.rend(), [](uint8_t b) { return b != kErasedByte; });
    if (last == image.rend())
        return 0;
    const uint64_t lastIndex = static_cast<uint64_t>(image.rend() - last) - 1;
    const uint64_t end = (lastIndex / page + 1) * page;
    return static_cast<uint32_t>(std::min<uint64_t>(end, image.size()));
}

void ChipOperations::ReportCancelled()
{
    LinkState& link = app_.link;
    if (link.cancelReported)
        return;
    link.cancelReported = true;
    link_.LeaveProgramming();
    app_.Say(link.chipChanged ? ReportCode::CancelledPartlyWritten : ReportCode::Cancelled);
}

void ChipOperations::Line(const Report& report)
{
    // After a stopped transfer the operation has nothing more to say than
    // the stop: no stage's failure, no stage that starts after it.
    if (!app_.link.cancelled)
        app_.Say(report);
    else if (report.outcome() == Outcome::Failure)
        ReportCancelled();
}

bool ChipOperations::WriteFlash(std::span<const uint8_t> image, bool usedOnly)
{
    const uint32_t page = app_.profile.flashPageSize;
    if (!app_.settings.wholeFlash)
        return link_.WriteUsedPages(MemoryKind::Flash, image, page) == 1;
    return link_.WriteMemory(MemoryKind::Flash, usedOnly ? image.first(UsedFlashLength(image, page)) : image, page) ==
           1;
}

bool ChipOperations::EepromErased()
{
    const ChipProfile& p = app_.profile;
    if (!eraseClearedEeprom_ || app_.settings.wholeFlash || p.family != kFamilyAvr)
        return false;
    const std::optional<FuseBitPosition> eesave = EesaveBitFor(p.deviceName);
    uint8_t fuse = 0;
    if (!eesave || link_.ReadFuse(kFuseSelectors[eesave->byte], fuse) != 1)
        return false;
    return (fuse >> eesave->bit & 1) != 0;
}

bool ChipOperations::WriteEeprom(std::span<const uint8_t> image)
{
    const uint32_t page = app_.profile.eepromPageSize;
    // The fuse is read only when there is a blank page to leave out.
    const bool leaveOut = PlanPageWrites(image, page) != WholeWrite(image) && EepromErased();
    // Once written, the EEPROM no longer holds only what the erase left.
    eraseClearedEeprom_ = false;
    if (leaveOut)
        return link_.WriteUsedPages(MemoryKind::Eeprom, image, page) == 1;
    return link_.WriteMemory(MemoryKind::Eeprom, image, page) == 1;
}

bool ChipOperations::Started(ProgrammingCycle& cycle)
{
    eraseClearedEeprom_ = false;
    if (cycle.entered())
        return true;
    Line(ReportCode::ProgrammerInitFailed);
    return false;
}

bool ChipOperations::IdentifyChip(ProgrammingCycle& cycle)
{
    Signature id;
    if (!link_.ReadSignature(id) || Family().EmptySocket(id)) {
        cycle.Leave();
        Line(ReportCode::NoChip);
        return false;
    }
    app_.record.signatureRead = true;
    id.CopyTo(app_.record.signature);
    if (id.Is(app_.profile.signature)) {
        Line(ChipIdLine(id));
        if (!Family().signatureNamesChip)
            Line(NordicNoteLine(app_.profile.deviceName));
        return true;
    }
    cycle.Leave();
    Line(WrongChipLine(id));
    // Which chip of the list is in the socket, when the list knows it.
    const std::vector<ChipMatch> chips = ChipsWithSignature(app_.paths.deviceList, app_.profile.family, id);
    if (!chips.empty())
        Line(SocketHoldsLine(chips));
    return false;
}

bool ChipOperations::ChipIdentified(ProgrammingCycle& cycle)
{
    if (!app_.chipIdentified || app_.chipIdentified())
        return true;
    cycle.Leave();
    return false;
}

bool ChipOperations::EraseStep()
{
    Line(ReportCode::EraseStarted);
    const bool ok = link_.EraseChip() == 1;
    eraseClearedEeprom_ = ok;
    Line(ok ? ReportCode::EraseDone : ReportCode::EraseFailed);
    return ok;
}

bool ChipOperations::ProgramFlashStep()
{
    const FamilyTraits& family = Family();
    Line(family.programStart);
    if (app_.serial && !app_.serial->eeprom)
        app_.serialSent = true;
    const bool ok = WriteFlash(FlashImage(app_), app_.settings.skipBlank);
    Line(ok ? family.programDone : family.programFailed);
    return ok;
}

bool ChipOperations::EepromLoaded() const
{
    if (!WritesEeprom() || UsedEeprom(app_.profile) == 0 || !app_.ImagesToProgram().eepromLoaded)
        return false;
    // With skipBlank an all-0xFF image is not written, so not compared.
    return !(app_.settings.skipBlank && AllErased(EepromImage(app_)));
}

bool ChipOperations::ProgramEepromStep()
{
    Line(ReportCode::ProgramEepromStarted);
    // With skipBlank an all-0xFF EEPROM image is not written, so the
    // chip keeps the EEPROM data it has (an erase clears it anyway).
    const bool skip = app_.settings.skipBlank && AllErased(EepromImage(app_));
    if (!skip && app_.serial && app_.serial->eeprom)
        app_.serialSent = true;
    const bool ok = skip || WriteEeprom(EepromImage(app_));
    Line(ok ? ReportCode::ProgramEepromDone : ReportCode::ProgramEepromFailed);
    return ok;
}

bool ChipOperations::ImageFitsChip(ReportCode refusal)
{
    const std::string reason = ImageBeyondChipReason(app_);
    if (reason.empty())
        return true;
    Line({refusal, {ReportArg::Own(reason)}});
    return false;
}

bool ChipOperations::ReadFlashStep(std::span<uint8_t> destination)
{
    Line(ReportCode::ReadFlashStarted);
    const bool ok = link_.ReadMemory(MemoryKind::Flash, destination.first(UsedFlash(app_.profile))) == 1;
    Line(ok ? ReportCode::ReadFlashDone : ReportCode::ReadFlashFailed);
    return ok;
}

bool ChipOperations::ReadEepromStep(std::span<uint8_t> destination)
{
    if (UsedEeprom(app_.profile) == 0)
        return true;
    Line(ReportCode::ReadEepromStarted);
    const bool ok = link_.ReadMemory(MemoryKind::Eeprom, destination.first(UsedEeprom(app_.profile))) == 1;
    Line(ok ? ReportCode::ReadEepromDone : ReportCode::ReadEepromFailed);
    return ok;
}

bool ChipOperations::IsImageBlank(std::span<const uint8_t> flash, std::span<const uint8_t> eeprom) const
{
    if (!AllErased(flash.first(UsedFlash(app_.profile))))
        return false;
    return !Family().hasEeprom || AllErased(eeprom.first(UsedEeprom(app_.profile)));
}

bool ChipOperations::CompareFlash()
{
    const bool large = app_.profile.flashSize > kLargeChipFlash;
    std::span<const uint8_t> image = FlashImage(app_);
    std::vector<uint8_t> copy;
    if (!WithChipSerial(app_, link_, MemoryKind::Flash, image, copy))
        return false;
    return link_.CompareMemory(MemoryKind::Flash, image, app_.profile.flashPageSize, large) == 0;
}

std::optional<Report> ChipOperations::CompareImages()
{
    if (!CompareFlash())
        return ReportCode::VerifyFailed;
    if (!EepromLoaded())
        return {};
    const std::span<const uint8_t> image = EepromImage(app_);
    // Written whole, so compared whole: an 0xFF in the image is a byte too.
    std::vector<uint8_t> chip(image.size(), kErasedByte);
    if (link_.ReadMemory(MemoryKind::Eeprom, chip) != 1)
        return ReportCode::VerifyFailed;
    std::vector<uint8_t> expected(image.begin(), image.end());
    // A verify that took no number leaves the chip's own number alone.
    const std::optional<AppState::SerialPlace>& place = app_.chipSerialPlace;
    if (place && place->eeprom && static_cast<uint64_t>(place->address) + place->size <= expected.size())
        std::copy_n(chip.begin() + place->address, place->size, expected.begin() + place->address);
    const auto differ = std::mismatch(expected.begin(), expected.end(), chip.begin());
    if (differ.first == expected.end())
        return {};
    return Report(ReportCode::EepromDiffers, {static_cast<unsigned>(differ.first - expected.begin())});
}

bool ChipOperations::VerifyVerdict(const std::optional<Report>& failure)
{
    Line(failure ? *failure : Report(ReportCode::VerifyDone));
    return !failure;
}

bool ChipOperations::VerifyStep()
{
    return VerifyVerdict(CompareImages());
}

bool ChipOperations::WriteSerialEepromStep()
{
    const SerialPatch* serial = app_.serial;
    if (!serial || !serial->eeprom)
        return true;
    // Only the number's bytes change: the rest of the range is written
    // back as the chip holds it.
    Line(ReportCode::SerialWriteStarted);
    std::vector<uint8_t> range(serial->address + serial->bytes.size(), kErasedByte);
    bool ok = link_.ReadMemory(MemoryKind::Eeprom, range) == 1;
    if (ok) {
        std::copy(serial->bytes.begin(), serial->bytes.end(), range.begin() + serial->address);
        app_.serialSent = true;
        eraseClearedEeprom_ = false;
        ok = link_.WriteMemory(MemoryKind::Eeprom, range, app_.profile.eepromPageSize) == 1;
    }
    Line(ok ? ReportCode::SerialWriteDone : ReportCode::SerialWriteFailed);
    return ok;
}

bool ChipOperations::CheckSerialStep()
{
    const SerialPatch* serial = app_.serial;
    if (!serial)
        return true;
    std::vector<uint8_t> number(serial->bytes.size(), kErasedByte);
    const MemoryKind kind = serial->eeprom ? MemoryKind::Eeprom : MemoryKind::Flash;
    const bool ok = link_.ReadMemory(kind, number, serial->address) == 1 && number == serial->bytes;
    Line(ok ? ReportCode::SerialCheckDone : ReportCode::SerialCheckFailed);
    return ok;
}

bool ChipOperations::VerifySerialEepromStep()
{
    const SerialPatch* serial = app_.serial;
    if (!serial || !serial->eeprom)
        return true;
    std::vector<uint8_t> range(serial->address + serial->bytes.size(), kErasedByte);
    const bool ok = link_.ReadMemory(MemoryKind::Eeprom, range) == 1 &&
                    std::equal(serial->bytes.begin(), serial->bytes.end(), range.begin() + serial->address);
    Line(ok ? ReportCode::SerialCheckDone : ReportCode::SerialCheckFailed);
    return ok;
}

bool ChipOperations::BlankRead(std::vector<uint8_t>& flash, std::vector<uint8_t>& eeprom)
{
    if (const FamilyTraits& family = Family(); family.blankReadDone) {
        const bool ok = link_.ReadMemory(MemoryKind::Flash, flash) == 1;
        Line(ok ? *family.blankReadDone : *family.blankReadFailed);
        return ok;
    }
    const bool flashOk = ReadFlashStep(flash);
    const bool eepromOk = ReadEepromStep(eeprom);
    return flashOk && eepromOk;
}

ChipOperations::Readable ChipOperations::ChipReadable(uint8_t& lock)
{
    const FamilyTraits& family = Family();
    if (!IsDrivenChip(app_.profile) || family.lock == LockKind::None)
        return Readable::Yes;
    if (!link_.ReadLock(lock)) {
        Line(ReportCode::LockReadFailed);
        return Readable::Unknown;
    }
    return ReadProtected(family, lock) ? Readable::Protected : Readable::Yes;
}

bool ChipOperations::BlankVerdict(bool readOk, const std::vector<uint8_t>& flash,
                                  const std::vector<uint8_t>& eeprom)
{
    // A chip that could not be read is not known to be blank.
    if (!readOk) {
        Line(ReportCode::VerifyFailed);
        return false;
    }
    if (!IsImageBlank(flash, eeprom)) {
        Line(ReportCode::NotBlank);
        return false;
    }
    uint8_t lock = 0;
    switch (ChipReadable(lock)) {
    case Readable::Yes:
        break;
    case Readable::Protected:
        Line(ReportCode::BlankButLocked);
        return false;
    case Readable::Unknown:
        Line(ReportCode::VerifyFailed);
        return false;
    }
    Line(ReportCode::BlankDone);
    return true;
}

bool ChipOperations::BlankCheckStep()
{
    // The images keep what the user loaded; the chip is read beside them.
    std::vector<uint8_t> flash(UsedFlash(app_.profile), 0xFF);
    std::vector<uint8_t> eeprom(UsedEeprom(app_.profile), 0xFF);
    const bool readOk = BlankRead(flash, eeprom);
    return BlankVerdict(readOk, flash, eeprom);
}

bool ChipOperations::ProgramDevice()
{
    // Nothing is written into an empty socket or into another chip, nor
    // the first part of an image that the chip cannot hold.
    if (!ImageFitsChip())
        return false;
    ProgrammingCycle cycle(link_);
    if (!Begin(cycle))
        return false;
    if (!ProgramFlashStep() || (WritesEeprom() && UsedEeprom(app_.profile) != 0 && !ProgramEepromStep())) {
        return false;
    }
    // A chip that was not erased keeps only the bits both images share.
    if (!CheckSerialStep())
        return false;
    cycle.Leave();
    Line(ReportCode::ProgramDone);
    return true;
}

bool ChipOperations::EraseDevice()
{
    ProgrammingCycle cycle(link_);
    if (!Begin(cycle))
        return false;
    if (!EraseStep()) {
        return false;
    }
    return true;
}

bool ChipOperations::ReadChip(ReadLines lines)
{
    // Into a scratch area: the images take the chip's contents only when
    // all of them arrived, never a mix of the chip and the old file.
    std::vector<uint8_t> flash(UsedFlash(app_.profile), kErasedByte);
    std::vector<uint8_t> eeprom(UsedEeprom(app_.profile), kErasedByte);
    const FamilyTraits& family = Family();
    bool ok;
    if (family.readButtonDone && lines == ReadLines::ReadButton) {
        ok = link_.ReadMemory(MemoryKind::Flash, flash) == 1;
        Line(ok ? *family.readButtonDone : *family.readButtonFailed);
    } else {
        const bool flashOk = ReadFlashStep(flash);
        const bool eepromOk = !family.hasEeprom || ReadEepromStep(eeprom);
        ok = flashOk && eepromOk;
    }
    // Only a chip that read all 0xFF may be a locked one.
    if (ok && IsImageBlank(flash, eeprom)) {
        uint8_t lock = 0;
        const Readable readable = ChipReadable(lock);
        if (readable == Readable::Protected)
            Line({ReportCode::ReadProtected, {lock}});
        ok = readable == Readable::Yes;
    }
    if (ok) {
        std::copy(flash.begin(), flash.end(), app_.buffer.flash.begin());
        if (family.hasEeprom && !eeprom.empty()) {
            std::copy(eeprom.begin(), eeprom.end(), app_.buffer.eeprom.begin());
            app_.buffer.eepromLoaded = true;
        }
        ComposeView(app_.buffer, app_.profile);
        ShowDataFromChip(app_);
    }
    return ok;
}

bool ChipOperations::ReadDevice()
{
    ProgrammingCycle cycle(link_);
    if (!Begin(cycle))
        return false;
    const bool ok = ReadChip(ReadLines::ReadButton);
    cycle.Leave();
    Line(ok ? ReportCode::ReadDone : ReportCode::ReadFailed);
    return ok;
}

bool ChipOperations::VerifyDevice()
{
    if (!ImageFitsChip(ReportCode::VerifyBeyondChip))
        return false;
    ProgrammingCycle cycle(link_);
    if (!Begin(cycle))
        return false;
    const std::optional<Report> failure = CompareImages();
    cycle.Leave();
    return VerifyVerdict(failure);
}

bool ChipOperations::BlankCheckDevice()
{
    // An empty socket must not pass for a blank chip.
    ProgrammingCycle cycle(link_);
    if (!Begin(cycle))
        return false;
    std::vector<uint8_t> flash(UsedFlash(app_.profile), 0xFF);
    std::vector<uint8_t> eeprom(UsedEeprom(app_.profile), 0xFF);
    const bool readOk = BlankRead(flash, eeprom);
    // Inside the cycle: the verdict may read the lock bits.
    const bool blank = BlankVerdict(readOk, flash, eeprom);
    cycle.Leave();
    return blank;
}

}  // namespace morsk
