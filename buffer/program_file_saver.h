// Writes the images back to program files.
#pragma once

#include <string>

#include "data_buffer.h"
#include "program_file.h"

namespace morsk {

// NoSuchMemory: the selected chip has no memory of that kind (an .eep for
// a chip without EEPROM); no file is written.
enum class SaveResult { Saved, UnknownFormat, NoSuchMemory, CannotWrite };
inline constexpr char kNoSuchMemoryText[] = "所选器件没有这种存储器";

// Writes the image a file of that kind loads back to the same bytes: .bin
// the used flash bytes, .hex the flash image, .eep the EEPROM image, as
// Intel HEX. The file is replaced whole or not at all.
SaveResult SaveProgramFile(const std::string& path, const DataBuffer& buffer, const ChipProfile& profile);

}  // namespace morsk
