// One row of a command line's option or command table: what the parser,
// the --help text, the manual page and the shell completion all read, so
// that they cannot drift apart.
#pragma once

#include <string>

namespace morsk {

// What the shell offers for an option's value or a command's argument.
enum class ValueCompletion {
    None,     // nothing (a number, hexadecimal bytes)
    File,     // file names
    Chip,     // auto, and MANUF/DEVICE of the device list in use
    SimChip,  // none, and the device names of that list
    Port,     // the port paths of the attached programmers
    Words,    // the fixed words of `words`
};

struct OptionSpec {
    const char* name;
    const char* value = nullptr;  // "FILE"; null for a flag
    const char* help = "";        // one paragraph of plain text
    ValueCompletion completion = ValueCompletion::None;
    const char* words = nullptr;  // for ValueCompletion::Words, blank-separated
};

// "  --name VALUE        help wrapped under its column\n".
std::string HelpRow(const std::string& left, const std::string& help);
std::string HelpRow(const OptionSpec& option);

// The text with roff's special characters escaped, for a manual page.
std::string RoffEscape(const std::string& text);

}  // namespace morsk
