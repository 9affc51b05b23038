/*
 * Writes the flash or EEPROM image to a file whose kind is chosen by its extension. A .bin file
 * gets the raw used flash bytes, and .hex and .eep files get Intel HEX text of the flash or EEPROM
 * image, each sized by the chip profile. The memory check comes before the switch, so a chip
 * without that memory writes nothing and returns NoSuchMemory.
 */
#include "program_file_saver.h"

#include "hex_writer.h"
#include "text_util.h"

namespace morsk {

SaveResult SaveProgramFile(const std::string& path, const DataBuffer& buffer, const ChipProfile& profile)
{
    const uint8_t* flash = buffer.flash.data();
    const uint8_t* eeprom = buffer.eeprom.data();
    bool written = false;
    const ProgramFileKind kind = ProgramFileKindOf(path);
    // An empty file would pass for the chip's memory, and load back as
    // nothing at all.
    if ((kind == ProgramFileKind::Eep && UsedEeprom(profile) == 0) ||
        ((kind == ProgramFileKind::Bin || kind == ProgramFileKind::Hex) && UsedFlash(profile) == 0))
        return SaveResult::NoSuchMemory;
    switch (kind) {
    case ProgramFileKind::Bin:
        written = WriteFileAtomically(path, flash, UsedFlash(profile));
        break;
    case ProgramFileKind::Hex: {
        const std::string text = FormatIntelHex(flash, UsedFlash(profile));
        written = WriteFileAtomically(path, text.data(), text.size());
        break;
    }
    case ProgramFileKind::Eep: {
        const std::string text = FormatIntelHex(eeprom, UsedEeprom(profile));
        written = WriteFileAtomically(path, text.data(), text.size());
        break;
    }
    // Unknown passes the size check above, because that check names only the three known kinds,
    // and it is turned away here.
    case ProgramFileKind::Unknown:
        return SaveResult::UnknownFormat;
    }
    return written ? SaveResult::Saved : SaveResult::CannotWrite;
}

}  // namespace morsk
