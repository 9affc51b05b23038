#include "chip_families.h"

#include <iterator>

#include "wire_protocol.h"

namespace morsk {
namespace {

std::array<uint8_t, 4> AvrSignature(uint8_t i) { return {kSpiAvrSignature, 0x00, i, 0x00}; }
std::array<uint8_t, 4> At89Signature(uint8_t i) { return {kSpiAt89Signature, i, 0x00, 0x00}; }
std::array<uint8_t, 4> NordicSignature(uint8_t) { return {0x00, 0x00, 0x00, 0x00}; }

// clang-format off
const FamilyTraits kFamilies[] = {
    {kFamilyAvr, kAtmel, "AVR", kRequestModeAvr, AvrSignature, kSpiAtmelErase,
     /*echoes*/ true, /*eeprom*/ true, /*fuses*/ true,
     LockKind::LockByte, {kSpiLockRead[0], kSpiLockRead[1]}, '6',
     /*empty all low*/ true, /*names chip*/ true,
     ReportCode::ProgramFlashStarted, ReportCode::ProgramFlashDone, ReportCode::ProgramFlashFailed,
     std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {kFamilyAt89, kAtmel, "AT89", kRequestModeAt89, At89Signature, kSpiAtmelErase,
     /*echoes*/ false, /*eeprom*/ true, /*fuses*/ false,
     LockKind::LockModes, {kSpiAt89LockRead, 0x00}, '7',
     /*empty all low*/ true, /*names chip*/ true,
     ReportCode::ProgramFlashStarted, ReportCode::ProgramFlashDone, ReportCode::ProgramFlashFailed,
     std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {kFamilyNordic, kNordic, "NORDIC", kRequestModeNordic, NordicSignature, kSpiNordicErase,
     /*echoes*/ false, /*eeprom*/ false, /*fuses*/ false,
     LockKind::None, {0x00, 0x00}, 0,
     /*empty all low*/ false, /*names chip*/ false,
     ReportCode::ProgramNordicStarted, ReportCode::ProgramNordicDone, ReportCode::ProgramNordicFailed,
     ReportCode::ReadNordicDone, ReportCode::ReadNordicFailed, ReportCode::BlankReadNordicDone,
     ReportCode::BlankReadNordicFailed},
};
// clang-format on

}  // namespace

bool ReadProtected(const FamilyTraits& family, uint8_t lock)
{
    switch (family.lock) {
    case LockKind::LockByte:
        return (lock & kLockBitLb2) == 0;  // a programmed bit reads 0
    case LockKind::LockModes:
        // A programmed bit reads 1; all high is the data line with nothing
        // driving it, not an answer.
        return lock != 0xFF && (lock & kAt89ReadLb2) != 0;
    case LockKind::None:
        break;
    }
    return false;
}

const FamilyTraits* TraitsOf(uint8_t family)
{
    return family < std::size(kFamilies) ? &kFamilies[family] : nullptr;
}

const FamilyTraits& TraitsOf(const ChipProfile& profile)
{
    const FamilyTraits* row = TraitsOf(profile.family);
    return row ? *row : kFamilies[kFamilyAvr];
}

const FamilyTraits* FamilyRows(size_t& count)
{
    count = std::size(kFamilies);
    return kFamilies;
}

}  // namespace morsk
