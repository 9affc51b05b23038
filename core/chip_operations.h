// The operations behind the main window's buttons, and the steps that the
// auto run strings together. Every stage is reported as a status line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app_state.h"
#include "chip_families.h"
#include "programmer_link.h"
#include "programming_cycle.h"

namespace morsk {

// How much of the flash image a write must cover when only the used part
// is programmed (skipBlank with wholeFlash): from 0 to the end of the last page that holds a byte
// other than 0xFF (32-byte blocks for chips without pages); 0 for an image
// that is all 0xFF. Flash cells only go from 1 to 0 when written, so the
// bytes left out would not change the chip.
uint32_t UsedFlashLength(std::span<const uint8_t> image, uint32_t pageSize);

class ChipOperations {
public:
    ChipOperations(AppState& app, ProgrammerLink& link) : app_(app), link_(link) {}

    // The start of every operation on the chip: the cycle entered (else
    // the programmer's failure line) and the profile's chip in the socket
    // (else the line that says what is there). After a wrong chip or an
    // empty socket the cycle has been left.
    bool Begin(ProgrammingCycle& cycle) { return Started(cycle) && IdentifyChip(cycle) && ChipIdentified(cycle); }
    bool Started(ProgrammingCycle& cycle);
    bool IdentifyChip(ProgrammingCycle& cycle);
    // The run's say after identification (AppState::chipIdentified).
    bool ChipIdentified(ProgrammingCycle& cycle);

    // Steps, inside a cycle.
    bool EraseStep();
    // Writes a flash image from address 0 as the settings say: only its
    // pages that hold a byte other than 0xFF, or with wholeFlash all of it
    // (with `usedOnly` up to its last used page). Either leaves the chip
    // the same, as flash cells only go from 1 to 0.
    bool WriteFlash(std::span<const uint8_t> image, bool usedOnly);
    // Writes an EEPROM image whole, but leaves its blank pages out where
    // the chip holds 0xFF already: after a chip erase in this cycle, on a
    // chip whose EESAVE bit reads unprogrammed (never with wholeFlash).
    bool WriteEeprom(std::span<const uint8_t> image);
    bool ProgramFlashStep();
    // ATMEL: the EEPROM image, as the program button writes it.
    bool ProgramEepromStep();
    // The EEPROM image holds data for an ATMEL chip with EEPROM: the auto
    // run writes it and every verify compares it.
    bool EepromLoaded() const;
    // False, with the reason in a status line of kind `refusal`
    // (ImageBeyondChip or VerifyBeyondChip), when the images hold data
    // beyond the chip's flash or EEPROM; a program (or a verify) must not
    // start then.
    bool ImageFitsChip(ReportCode refusal = ReportCode::ImageBeyondChip);
    // Read the used part of the chip's memory into the first bytes of
    // `destination`, which must hold at least the chip's size.
    bool ReadFlashStep(std::span<uint8_t> destination);
    bool ReadFlashStep() { return ReadFlashStep(app_.buffer.flash); }
    bool ReadEepromStep(std::span<uint8_t> destination);
    bool ReadEepromStep() { return ReadEepromStep(app_.buffer.eeprom); }
    bool IsImageBlank(std::span<const uint8_t> flash, std::span<const uint8_t> eeprom) const;
    // Compares the chip's flash with the flash image, and the EEPROM when
    // it is loaded, and adds the outcome.
    bool VerifyStep();
    // A serial number in the EEPROM, for the auto run, whose steps leave
    // the EEPROM alone otherwise: written, and compared. Nothing to do
    // without one.
    bool WriteSerialEepromStep();
    bool VerifySerialEepromStep();
    // After a write that carried the run's number, in flash or EEPROM:
    // reads the number back, so that no number is reported (and logged) as
    // written that the chip does not hold. Nothing to do without one.
    bool CheckSerialStep();
    // Reads flash and (ATMEL) EEPROM; the images and the view take them,
    // and the checksum line says so, only when every read succeeded.
    // The read button announces a NORDIC chip's read in lines of its own;
    // the auto run's read step uses the flash step's lines for every chip.
    enum class ReadLines { ReadButton, AutoStep };
    bool ReadChip(ReadLines lines);
    // Reads the chip into a scratch area (never into the images) and adds
    // the read lines and the verdict.
    bool BlankCheckStep();

    // A transfer stopped at the user's request: leaves programming mode
    // and says so, once per run.
    void ReportCancelled();
    // A status line of the operation. After the user stopped it only the
    // cancel line is said, in place of the first failure.
    void Line(const Report& report);

    // Operations; each returns whether it did all it set out to do.
    bool ProgramDevice();
    bool EraseDevice();
    bool ReadDevice();
    bool VerifyDevice();
    bool BlankCheckDevice();

private:
    const FamilyTraits& Family() const { return TraitsOf(app_.profile); }
    // The EEPROM image is written to the chip (an ATMEL chip of a family
    // with EEPROM); a chip of another maker is not written.
    bool WritesEeprom() const { return IsDrivenChip(app_.profile) && Family().hasEeprom; }
    bool BlankRead(std::vector<uint8_t>& flash, std::vector<uint8_t>& eeprom);
    // After a read that gave only 0xFF: the lock bits allow reading the
    // chip back, so those are its contents. Reads the lock only for a
    // family that has one; a failed lock read is reported and allows
    // nothing.
    enum class Readable { Yes, Protected, Unknown };
    Readable ChipReadable(uint8_t& lock);
    bool BlankVerdict(bool readOk, const std::vector<uint8_t>& flash, const std::vector<uint8_t>& eeprom);
    bool CompareFlash();
    // Empty when the chip matches; else the verdict.
    std::optional<Report> CompareImages();
    bool VerifyVerdict(const std::optional<Report>& failure);
    // The EEPROM holds only 0xFF: the erase of this cycle cleared it, as
    // the chip's EESAVE bit, read now, says.
    bool EepromErased();

    AppState& app_;
    ProgrammerLink& link_;
    // A chip erase succeeded in this cycle and no EEPROM write followed.
    bool eraseClearedEeprom_ = false;
};

}  // namespace morsk
