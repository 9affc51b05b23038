// Where an AVR chip keeps EESAVE, the fuse bit that makes a chip erase
// leave the EEPROM alone. Taken from the datasheets and kept apart from
// what the fuse dialog draws, like the lock-out bits.
#pragma once

#include <optional>
#include <string>

#include "lockout_bits.h"

namespace morsk {

// By exact device name; nothing for a chip without the bit and for names
// not checked against a datasheet (a caller must then assume that an
// erase may have kept the EEPROM).
std::optional<FuseBitPosition> EesaveBitFor(const std::string& deviceName);

}  // namespace morsk
