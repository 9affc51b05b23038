/*
 * Finds which chip of the device list sits in the socket. It tries each family's signature read in
 * turn, each inside its own programming cycle, and looks the signature up with ChipsWithSignature.
 * ReportIdentified turns the result into status lines and ends with ReportNordicAmbiguity for
 * families whose signature does not name one chip.
 */
#include "identify.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "chip_families.h"
#include "chip_operations.h"
#include "programmer_link.h"
#include "programming_cycle.h"
#include "text_util.h"

namespace morsk {

std::vector<ChipMatch> ChipsWithSignature(const std::string& deviceList, uint8_t family, const Signature& signature)
{
    std::vector<ChipMatch> matches;
    std::vector<ManufacturerEntry> list;
    // An unreadable device list gives no matches rather than an error.
    if (!ReadDeviceNames(deviceList, list))
        return matches;
    for (size_t m = 0; m < list.size(); ++m) {
        for (size_t d = 0; d < list[m].devices.size(); ++d) {
            ChipProfile chip;
            // Entries whose profile does not load are skipped.
            if (LoadChipProfile(chip, deviceList, static_cast<int>(m), static_cast<int>(d), DefaultUi()) != 1)
                continue;
            if (IsDrivenChip(chip) && chip.family == family && signature.Is(chip.signature))
                matches.push_back({list[m].name, list[m].devices[d], static_cast<int>(m), static_cast<int>(d)});
        }
    }
    return matches;
}

IdentifyResult IdentifyChipInSocket(AppState& app)
{
    IdentifyResult result;
    size_t rows = 0;
    const FamilyTraits* families = FamilyRows(rows);
    // Families are tried in the order FamilyRows gives; with the USBasp dialect every non-AVR
    // family is skipped.
    for (const FamilyTraits& family : std::span(families, rows)) {
        // The stock USBasp firmware drives AVR chips only.
        if (app.link.programmer.dialect == FirmwareDialect::Usbasp && family.family != kFamilyAvr)
            continue;
        // A profile that only says which commands to send.
        ChipProfile probe;
        probe.family = family.family;
        std::strcpy(probe.manufacturer, family.manufacturer);
        ProgrammerLink link(app.link, probe);
        Signature id;
        bool read;
        {
            ProgrammingCycle cycle(link);
            if (!cycle.entered())
                return result;  // no programmer: no family will do better
            result.programmerStarted = true;
            read = link.ReadSignature(id) == 1;
        }
        // A failed read or an empty-socket answer moves on to the next family.
        if (!read || family.EmptySocket(id))
            continue;
        // The first signature read is kept until a family with matches overwrites it.
        if (!result.signatureRead)
            id.CopyTo(result.signature);
        result.signatureRead = true;
        result.matches = ChipsWithSignature(app.paths.deviceList, family.family, id);
        if (!result.matches.empty()) {
            id.CopyTo(result.signature);
            result.family = &family;
            return result;
        }
    }
    return result;
}

}  // namespace morsk

namespace morsk {

ReportArg ChipNames(const std::vector<ChipMatch>& matches)
{
    std::vector<std::string> names;
    for (const ChipMatch& m : matches)
        names.push_back(m.manufacturer + "/" + m.device);
    return ReportArg::List(std::move(names));
}

Report SocketHoldsLine(const std::vector<ChipMatch>& matches)
{
    return {ReportCode::SocketHolds, {ChipNames(matches)}};
}

void ReportIdentified(AppState& app, const IdentifyResult& found)
{
    if (!found.programmerStarted) {
        app.Say(ReportCode::ProgrammerInitFailed);
        return;
    }
    if (!found.signatureRead) {
        app.Say(ReportCode::NoChip);
        return;
    }
    // Signature and match lines are shown only once a signature was read.
    app.Say(ChipIdLine(Signature::From(found.signature)));
    app.Say(found.matches.empty() ? Report(ReportCode::NotInDeviceList) : SocketHoldsLine(found.matches));
    ReportNordicAmbiguity(app, found);
}

Report NordicNoteLine(const char* selectedNordicChip)
{
    // An empty name counts as no name.
    if (selectedNordicChip && *selectedNordicChip)
        return {ReportCode::NordicNoteFor, {selectedNordicChip}};
    return ReportCode::NordicNote;
}

void ReportNordicAmbiguity(AppState& app, const IdentifyResult& found)
{
    if (found.matches.empty() || !found.family || found.family->signatureNamesChip)
        return;
    // The selected chip is named only when it belongs to a family whose signature also does not
    // name a chip.
    const bool selectedToo = IsDrivenChip(app.profile) && !TraitsOf(app.profile).signatureNamesChip;
    app.Say(NordicNoteLine(selectedToo ? app.profile.deviceName : nullptr));
}

}  // namespace morsk
