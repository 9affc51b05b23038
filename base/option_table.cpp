/*
 * Formats option help rows for terminal output and escapes text for roff man pages.
 */
#include "option_table.h"

#include <sstream>

namespace morsk {

namespace {
constexpr size_t kHelpColumn = 23;
constexpr size_t kHelpWidth = 79;
}  // namespace

std::string HelpRow(const std::string& left, const std::string& help)
{
    // The help starts at column 23 with at least two spaces before it: "--help" gives "  --help",
    // 8 wide, padded with 15 spaces, while a left side of 20 or more characters pushes the help to
    // the next line.
    std::string out = "  " + left;
    // A long left side gets the help on a line of its own.
    if (out.size() + 2 > kHelpColumn)
        out += "\n" + std::string(kHelpColumn, ' ');
    else
        out += std::string(kHelpColumn - out.size(), ' ');
    size_t lineLength = kHelpColumn;
    std::istringstream words(help);
    std::string word;
    bool first = true;
    while (words >> word) {
        // Wraps before a word that would pass column 79; a word longer than a line still goes on a
        // line of its own, unsplit.
        if (!first && lineLength + 1 + word.size() > kHelpWidth) {
            out += "\n" + std::string(kHelpColumn, ' ');
            lineLength = kHelpColumn;
            first = true;
        }
        if (!first) {
            out += ' ';
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
        first = false;
    }
    return out + "\n";
}

std::string HelpRow(const OptionSpec& option)
{
    return HelpRow(option.value ? std::string(option.name) + " " + option.value : option.name, option.help);
}

std::string RoffEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        // A line may not begin with a control character.
        if ((c == '.' || c == '\'') && (out.size() == 1 || out[out.size() - 2] == '\n'))
            out.insert(out.size() - 1, "\\&");
    }
    return out;
}

}  // namespace morsk
