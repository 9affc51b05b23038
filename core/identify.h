// "What chip is this?": reads the signature of the chip in the socket with
// each family's commands and looks it up in the device list. Nothing is
// written to the chip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app_state.h"
#include "chip_families.h"
#include "signature.h"

namespace morsk {

struct ChipMatch {
    std::string manufacturer;
    std::string device;
    int manufIndex = 0;
    int deviceIndex = 0;
};

struct IdentifyResult {
    bool programmerStarted = false;  // false: nothing could be asked
    bool signatureRead = false;      // some family's signature came back
    uint8_t signature[3] = {};       // of the family that matched, else the first read
    std::vector<ChipMatch> matches;  // in list order
    const FamilyTraits* family = nullptr;  // of the matches
};

// AVR, then AT89, then NORDIC, each in a programming cycle of its own;
// stops at the first family whose signature names chips of that family.
IdentifyResult IdentifyChipInSocket(AppState& app);

// The status lines of an identification: the failure, or the signature
// read and which chips of the list have it (or that none has).
void ReportIdentified(AppState& app, const IdentifyResult& found);
// After an identification that found chips of a family whose signature
// does not tell them apart (NORDIC): NordicNoteLine.
void ReportNordicAmbiguity(AppState& app, const IdentifyResult& found);

// The NORDIC chips of the list all answer 00 00 00 on this link, so the ID
// tells none from another: "NORDIC 器件无法通过ID区分: 请确认插座中是
// NRF24LE1" with the selected chip, or without a NORDIC chip selected the
// first half alone.
Report NordicNoteLine(const char* selectedNordicChip);

// "插座中的器件是: ATMEL/ATMEGA8、ATMEL/ATMEGA8L".
Report SocketHoldsLine(const std::vector<ChipMatch>& matches);
// The names as a list argument of a report.
ReportArg ChipNames(const std::vector<ChipMatch>& matches);

// The list's chips of a family with this signature.
std::vector<ChipMatch> ChipsWithSignature(const std::string& deviceList, uint8_t family, const Signature& signature);

}  // namespace morsk
