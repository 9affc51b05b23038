// Serial numbers for production: a number patched into every programmed
// chip at a fixed address, from a counter in setup.ini ([SERIAL]) that
// several processes share under a file lock, so that no number is ever
// written into two chips and a failed run gives its number back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chip_profile.h"
#include "data_buffer.h"
#include "ini_file.h"
#include "programmer_link.h"

namespace morsk {

enum class SerialFormat { BinLe, BinBe, AsciiDec, AsciiHex };

struct SerialConfig {
    bool enabled = false;
    MemoryKind memory = MemoryKind::Flash;
    // No default: a number written where nobody chose would overwrite
    // the program.
    std::optional<uint32_t> address;
    int size = 4;  // bytes, 1 to 8
    SerialFormat format = SerialFormat::BinLe;
    uint64_t next = 1;
    uint64_t step = 1;
};

inline constexpr char kSerialSection[] = "SERIAL";

// "bin-le", "bin-be", "ascii-dec", "ascii-hex".
const char* SerialFormatName(SerialFormat format);
std::optional<SerialFormat> ParseSerialFormat(const std::string& name);

// Decimal, or hexadecimal after 0x, as [SERIAL] and its dialog take
// numbers; false for anything else (a sign, blanks, too many digits).
bool ParseSerialNumber(const std::string& text, uint64_t& out);

// Reads [SERIAL]; a missing section is a disabled one. False, with the
// reason, for a value that cannot be used (an unknown format, a size out
// of 1..8, an address that is no number, enabled without an address).
bool ReadSerialConfig(const std::string& settingsFile, SerialConfig& config, std::string& error);
// The same from any source of the [SERIAL] keys (a job file's section).
using SerialKeyReader = std::function<std::optional<std::string>(const char* key)>;
bool ReadSerialConfig(const SerialKeyReader& read, SerialConfig& config, std::string& error);
// The [SERIAL] keys the user sets, without Next and Returned: those
// belong to the counter (SaveProductionOptions sets Next).
std::vector<IniFile::Change> SerialConfigChanges(const SerialConfig& config);

// Whether the number's place is usable before any number is taken: an
// address given, inside the memory, and nothing of the image there (an
// image keeps its number's place blank, 0xFF). The reason otherwise,
// naming the first address that holds image data.
bool CheckSerialPlace(const SerialConfig& config, const ChipProfile& profile, const DataBuffer& images,
                      std::optional<Report>& error);

// Whether the number fits the chip: the address range inside the memory,
// and `number` representable in the format and size. The reason otherwise.
bool CheckSerialFits(const SerialConfig& config, const ChipProfile& profile, uint64_t number,
                     std::optional<Report>& error);

// The bytes written for `number`.
std::vector<uint8_t> EncodeSerial(const SerialConfig& config, uint64_t number);

// The shared counter. Reserve takes the lowest number given back, else
// Next (and advances Next by Step); GiveBack returns a number that did not
// end up in a chip: Next steps back when it was the last one handed out,
// otherwise the number waits under Returned= for the next run. Both hold
// an exclusive lock on "setup.ini.lock" beside the file while they read
// and write (the lock every write of setup.ini takes), so parallel
// processes never get the same number.
class SerialCounter {
public:
    // `section`: where the counter's Next and Returned live ([SERIAL]; a
    // job keeps a counter of its own).
    explicit SerialCounter(std::string settingsFile, std::string section = kSerialSection)
        : settingsFile_(std::move(settingsFile)), section_(std::move(section))
    {
    }
    bool Reserve(const SerialConfig& config, uint64_t& number, std::string& error);
    bool GiveBack(const SerialConfig& config, uint64_t number, std::string& error);
    // Next as the file has it now (`config.next` when the file has none).
    bool ReadNext(const SerialConfig& config, uint64_t& next, std::string& error) const;

private:
    std::string settingsFile_;
    std::string section_;
};


}  // namespace morsk
