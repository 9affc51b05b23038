/*
 * Parses, checks and encodes the production serial number and keeps its counter in the settings
 * file. ReadSerialConfig turns the [SERIAL] keys, with defaults for missing ones, into a
 * SerialConfig; CheckSerialPlace and CheckSerialFits test that config against the chip profile and
 * images, and EncodeSerial produces the bytes to write. SerialCounter's Reserve and GiveBack read
 * Next and the comma list Returned and hand back their changes inside a single IniFile::Update
 * callback each; ReadNext only reads. Every number in these keys goes through ParseSerialNumber.
 */
#include "serial_number.h"

#include <algorithm>
#include <sstream>

#include "byte_util.h"
#include "text_util.h"

namespace morsk {
namespace {

// "[SERIAL] Size=9: 1 到 8 字节": the key as it stands, then why, a text
// of its own for the translation.
std::string SerialKeyReason(const char* key, const std::string& value, const char* why)
{
    return std::string("[SERIAL] ") + key + "=" + value + ": " + why;
}

struct FormatName {
    SerialFormat format;
    const char* name;
};
// One table serves both directions, so SerialFormatName and ParseSerialFormat cannot disagree on a
// name.
constexpr FormatName kFormats[] = {
    {SerialFormat::BinLe, "bin-le"},
    {SerialFormat::BinBe, "bin-be"},
    {SerialFormat::AsciiDec, "ascii-dec"},
    {SerialFormat::AsciiHex, "ascii-hex"},
};

// Strips only spaces and tabs; an all-blank item becomes empty, which ParseSerialNumber rejects.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // " 12\t": first is 1, last is 2, so substr(1, 2) gives "12".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<uint64_t> ParseList(const std::string& text)
{
    std::vector<uint64_t> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        uint64_t n;
        // Items that do not parse are dropped without an error: "3, x,5" yields {3, 5}; empty text
        // yields an empty list.
        if (ParseSerialNumber(Trim(item), n))
            out.push_back(n);
    }
    return out;
}

// Commas without spaces, in the given order; an empty list gives an empty string, which ParseList
// reads back as no numbers.
std::string JoinList(const std::vector<uint64_t>& numbers)
{
    std::string out;
    for (uint64_t n : numbers)
        out += (out.empty() ? "" : ",") + std::to_string(n);
    return out;
}

}  // namespace

bool ParseSerialNumber(const std::string& text, uint64_t& out)
{
    if (text.empty())
        return false;
    // Hex needs at least one digit after the prefix: "0x" alone is taken as decimal and fails on
    // the 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // 16 hex or 20 decimal digits is the most a uint64_t can need; leading zeros count toward that
    // cap.
    if (digits.empty() || digits.size() > (hex ? 16u : 20u))
        return false;
    uint64_t value = 0;
    for (char c : digits) {
        const int d = hex ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        // A digit outside the chosen base rejects the whole text, so a sign or blank fails.
        if (d < 0)
            return false;
        const uint64_t base = hex ? 16 : 10;
        // value * base + d fits exactly when value <= (UINT64_MAX - d) / base. For
        // "18446744073709551616" the last step has value 1844674407370955161, d 6 and a bound of
        // 1844674407370955160, so it fails; "...615" has bound 1844674407370955161 and passes.
        if (value > (UINT64_MAX - static_cast<uint64_t>(d)) / base)
            return false;
        value = value * base + static_cast<uint64_t>(d);
    }
    out = value;
    return true;
}

const char* SerialFormatName(SerialFormat format)
{
    for (const FormatName& f : kFormats)
        if (f.format == format)
            return f.name;
    // A format missing from the table is named "bin-le".
    return "bin-le";
}

std::optional<SerialFormat> ParseSerialFormat(const std::string& name)
{
    for (const FormatName& f : kFormats)
        if (name == f.name)
            return f.format;
    return std::nullopt;
}

bool ReadSerialConfig(const std::string& settingsFile, SerialConfig& config, std::string& error)
{
    const IniFile ini(settingsFile);
    return ReadSerialConfig([&ini](const char* key) { return ini.ReadString(kSerialSection, key); }, config, error);
}

bool ReadSerialConfig(const SerialKeyReader& read, SerialConfig& config, std::string& error)
{
    SerialConfig c;
    // Only exactly "1" enables; a missing key or any other text leaves it off.
    c.enabled = read("Enabled").value_or("0") == "1";
    const std::string memory = read("Memory").value_or("FLASH");
    // The comparison is case-sensitive, so "flash" is rejected.
    if (memory == "FLASH" || memory == "EEPROM") {
        c.memory = memory == "FLASH" ? MemoryKind::Flash : MemoryKind::Eeprom;
    } else {
        error = SerialKeyReason("Memory", memory, "FLASH 或 EEPROM");
        return false;
    }
    uint64_t n = 0;
    const std::string address = read("Address").value_or("");
    if (!address.empty()) {
        // The address must fit 32 bits; a missing address is allowed only while the number is
        // disabled.
        if (!ParseSerialNumber(address, n) || n > UINT32_MAX) {
            error = SerialKeyReason("Address", address, "不是地址");
            return false;
        }
        c.address = static_cast<uint32_t>(n);
    } else if (c.enabled) {
        error = std::string("[SERIAL] Enabled=1: ") + "没有 Address, 请指定序列号写在哪里";
        return false;
    }
    // Size defaults to "4" and takes the same forms as other numbers, so "0x8" is accepted; the
    // error re-reads the key to show the text as set.
    if (!ParseSerialNumber(read("Size").value_or("4"), n) || n < 1 || n > 8) {
        error = SerialKeyReason("Size", read("Size").value_or(""), "1 到 8 字节");
        return false;
    }
    c.size = static_cast<int>(n);
    const std::string format = read("Format").value_or("bin-le");
    const std::optional<SerialFormat> f = ParseSerialFormat(format);
    if (!f) {
        error = SerialKeyReason("Format", format, "bin-le、bin-be、ascii-dec 或 ascii-hex");
        return false;
    }
    c.format = *f;
    // Next may be 0; Step may not, since the counter would then never move on.
    if (!ParseSerialNumber(read("Next").value_or("1"), c.next)) {
        error = SerialKeyReason("Next", read("Next").value_or(""), "不是数字");
        return false;
    }
    if (!ParseSerialNumber(read("Step").value_or("1"), c.step) || c.step == 0) {
        error = SerialKeyReason("Step", read("Step").value_or(""), "从 1 起的数字");
        return false;
    }
    // The caller's config changes only after every key passed; on any error it is left as it was.
    config = c;
    return true;
}

std::vector<IniFile::Change> SerialConfigChanges(const SerialConfig& c)
{
    // An unset address is written as an empty string, which ReadSerialConfig reads back as no
    // address; a set one as uppercase hex, such as 0x1FF0.
    return {{kSerialSection, "Enabled", c.enabled ? "1" : "0"},
            {kSerialSection, "Memory", c.memory == MemoryKind::Flash ? "FLASH" : "EEPROM"},
            {kSerialSection, "Address", c.address ? Format("0x%X", *c.address) : ""},
            {kSerialSection, "Size", std::to_string(c.size)},
            {kSerialSection, "Format", SerialFormatName(c.format)},
            {kSerialSection, "Step", std::to_string(c.step)}};
}

bool CheckSerialPlace(const SerialConfig& c, const ChipProfile& profile, const DataBuffer& images,
                      std::optional<Report>& error)
{
    if (!c.address) {
        // Without an address there is no place to check.
        error = ReportCode::SerialNoAddress;
        return false;
    }
    const bool flash = c.memory == MemoryKind::Flash;
    const uint64_t memorySize = flash ? profile.flashSize : profile.eepromSize;
    const std::vector<uint8_t>& image = flash ? images.flash : images.eeprom;
    // Computed in 64 bits so that an address near UINT32_MAX plus the size cannot wrap. Address
    // 0x7FFC, size 4 in a 0x8000-byte flash gives end 0x8000, which fits; end must also be within
    // the image, which keeps image[at] below in range.
    const uint64_t end = static_cast<uint64_t>(*c.address) + static_cast<uint64_t>(c.size);
    if (end > memorySize || end > image.size()) {
        error = Report(ReportCode::SerialBeyondChip, {*c.address, c.size, profile.deviceName, flash ? "FLASH" : "EEPROM",
                                                      static_cast<unsigned long long>(memorySize)});
        return false;
    }
    // Every byte of the place must still be kErasedByte; the first one that is not is named.
    for (uint64_t at = *c.address; at < end; ++at) {
        if (image[at] != kErasedByte) {
            error = Report(ReportCode::SerialPlaceTaken, {static_cast<unsigned long long>(at)});
            return false;
        }
    }
    return true;
}

bool CheckSerialFits(const SerialConfig& c, const ChipProfile& profile, uint64_t number,
                     std::optional<Report>& error)
{
    const bool flash = c.memory == MemoryKind::Flash;
    const uint64_t memorySize = flash ? profile.flashSize : profile.eepromSize;
    // value_or(0) only gives the report a number; a missing address is reported as
    // SerialBeyondChip.
    const uint32_t address = c.address.value_or(0);
    if (!c.address || static_cast<uint64_t>(address) + static_cast<uint64_t>(c.size) > memorySize) {
        error = Report(ReportCode::SerialBeyondChip, {address, c.size, profile.deviceName, flash ? "FLASH" : "EEPROM",
                                                      static_cast<unsigned long long>(memorySize)});
        return false;
    }
    bool fits = true;
    switch (c.format) {
    case SerialFormat::BinLe:
    case SerialFormat::BinBe:
        // Size 8 covers every uint64_t value, and the shift by 64 it would need is undefined, so
        // it is taken apart. Size 2: 65535 fits, 65536 does not.
        fits = c.size == 8 || number < (uint64_t{1} << (8 * c.size));
        break;
    case SerialFormat::AsciiDec:
        // Counts decimal digits: 12345 needs 5, so size 4 rejects it.
        fits = std::to_string(number).size() <= static_cast<size_t>(c.size);
        break;
    case SerialFormat::AsciiHex:
        // Uppercase hex without leading zeros: 0x1FF is "1FF", 3 characters.
        fits = Format("%llX", static_cast<unsigned long long>(number)).size() <= static_cast<size_t>(c.size);
        break;
    }
    if (!fits) {
        error = Report(ReportCode::SerialTooLarge,
                       {static_cast<unsigned long long>(number), c.size, SerialFormatName(c.format)});
        return false;
    }
    return true;
}

std::vector<uint8_t> EncodeSerial(const SerialConfig& c, uint64_t number)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(c.size));
    const size_t n = bytes.size();
    switch (c.format) {
    case SerialFormat::BinLe:
        for (size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<uint8_t>(number >> (8 * i));
        break;
    case SerialFormat::BinBe:
        for (size_t i = 0; i < n; ++i)
            bytes[n - 1 - i] = static_cast<uint8_t>(number >> (8 * i));
        break;
    case SerialFormat::AsciiDec:
    case SerialFormat::AsciiHex: {
        const unsigned base = c.format == SerialFormat::AsciiDec ? 10 : 16;
        uint64_t v = number;
        for (size_t i = 0; i < n; ++i) {
            // Digits fill from the right and v reaches 0, so the left is padded with '0': 42
            // decimal in size 4 is "0042", 255 hex is "00FF".
            bytes[n - 1 - i] = static_cast<uint8_t>("0123456789ABCDEF"[v % base]);
            v /= base;
        }
        break;
    }
    }
    return bytes;
}

bool SerialCounter::Reserve(const SerialConfig& config, uint64_t& number, std::string& error)
{
    const IniFile ini(settingsFile_);
    return ini.Update(
        [&](std::vector<IniFile::Change>& changes, std::string& why) {
            // The lowest returned number is used first; one occurrence is removed and the rest
            // written back, leaving Next as it is.
            std::vector<uint64_t> returned = ParseList(ini.ReadString(section_, "Returned").value_or(""));
            if (!returned.empty()) {
                const auto lowest = std::min_element(returned.begin(), returned.end());
                number = *lowest;
                returned.erase(lowest);
                changes.push_back({section_, "Returned", JoinList(returned)});
                return true;
            }
            // Next comes from the file, or from config.next when the key is missing; a value that
            // is present but does not parse fails the update.
            uint64_t next = config.next;
            const std::optional<std::string> stored = ini.ReadString(section_, "Next");
            if (stored && !ParseSerialNumber(*stored, next)) {
                why = SerialKeyReason("Next", *stored, "不是数字");
                return false;
            }
            // Next + Step must not overflow. Next 10, Step 5: 10 is handed out and 15 stored.
            if (next > UINT64_MAX - config.step) {
                why = std::string("[SERIAL] Next: ") + "没有剩余的号码";
                return false;
            }
            changes.push_back({section_, "Next", std::to_string(next + config.step)});
            number = next;
            return true;
        },
        error);
}

bool SerialCounter::GiveBack(const SerialConfig& config, uint64_t number, std::string& error)
{
    const IniFile ini(settingsFile_);
    return ini.Update(
        [&](std::vector<IniFile::Change>& changes, std::string&) {
            uint64_t next = 0;
            // The number was the last one handed out when Next minus Step equals it; next >= step
            // keeps that subtraction from wrapping. Next 15, Step 5, giving back 10 sets Next to
            // 10.
            const bool lastOne = ParseSerialNumber(ini.ReadString(section_, "Next").value_or(""), next) &&
                                 next >= config.step && next - config.step == number;
            if (lastOne) {
                changes.push_back({section_, "Next", std::to_string(number)});
                return true;
            }
            // Otherwise the number joins Returned once, however often it is given back, and the
            // list is kept sorted.
            std::vector<uint64_t> returned = ParseList(ini.ReadString(section_, "Returned").value_or(""));
            if (std::find(returned.begin(), returned.end(), number) == returned.end())
                returned.push_back(number);
            std::sort(returned.begin(), returned.end());
            changes.push_back({section_, "Returned", JoinList(returned)});
            return true;
        },
        error);
}

bool SerialCounter::ReadNext(const SerialConfig& config, uint64_t& next, std::string& error) const
{
    // A plain read, outside Update: it shows the next number but reserves nothing.
    const std::optional<std::string> stored = IniFile(settingsFile_).ReadString(section_, "Next");
    if (!stored) {
        next = config.next;
        return true;
    }
    if (!ParseSerialNumber(*stored, next)) {
        error = SerialKeyReason("Next", *stored, "不是数字");
        return false;
    }
    return true;
}

}  // namespace morsk
