#include "eesave_bit.h"

#include <map>

namespace morsk {

std::optional<FuseBitPosition> EesaveBitFor(const std::string& deviceName)
{
    // Bit 3 of the high byte on the ATmegas that have it; the ATtinys
    // differ. ATMEGA161/163, the AT90S parts and ATTINY12/15 have no such
    // bit; ATMEGA103/603 and ATMEGA323 are left out until checked on a
    // chip (their fuse reads answer in an order of their own).
    static const std::map<std::string, FuseBitPosition> table = [] {
        std::map<std::string, FuseBitPosition> t;
        for (const char* name :
             {"ATMEGA8", "ATMEGA16", "ATMEGA32", "ATMEGA64", "ATMEGA128", "ATMEGA162", "ATMEGA164", "ATMEGA165",
              "ATMEGA169", "ATMEGA325", "ATMEGA3250", "ATMEGA645", "ATMEGA6450", "ATMEGA48",
              "ATMEGA88", "ATMEGA168", "ATMEGA328P", "ATMEGA8515", "ATMEGA8535", "ATMEGA640", "ATMEGA644",
              "ATMEGA1280", "ATMEGA1281", "ATMEGA2560", "ATMEGA2561", "AT90CAN128", "ATTINY25", "ATTINY45",
              "ATTINY85"})
            t.emplace(name, FuseBitPosition{1, 3});
        t.emplace("ATTINY13", FuseBitPosition{0, 6});
        t.emplace("ATTINY2313", FuseBitPosition{1, 6});
        t.emplace("ATTINY26", FuseBitPosition{1, 2});
        return t;
    }();
    const auto it = table.find(deviceName);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

}  // namespace morsk
