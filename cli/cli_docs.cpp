/*
 * Builds three texts from the program's own command and option tables: the roff man pages of
 * morsk-cli and of the window, and a bash completion script for morsk-cli. Each man page is fixed
 * roff text in which ManItem turns the table entries into .TP items, followed by the shared
 * data-folder and files sections, so an option or command appears in the pages once it is in its
 * table. BashCompletion joins the names into word lists and sorts each option or command that
 * takes a value into a case arm by its completion kind. The generated script runs morsk-cli itself
 * to list chip names and ports.
 */
#include "cli_docs.h"

#include <cctype>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "option_table.h"
#include "programmer_options.h"

namespace morsk::cli {

namespace {

const char kManHeader[] = "\"2026-12-11\" \"morsk 1.0\" \"User Commands\"\n";

// ".TP" with the name in bold and its value in italics, then the help.
std::string ManItem(const std::string& name, const char* value, const std::string& help)
{
    std::string out = ".TP\n";
    // .BI joins its arguments with no space between them, so the italic value is quoted with a
    // leading blank.
    out += value ? ".BI " + RoffEscape(name) + " \" " + RoffEscape(value) + "\"\n" : ".B " + RoffEscape(name) + "\n";
    // The help's first byte is upper-cased and a period is added, so a help text "erase the chip"
    // prints as "Erase the chip.".
    std::string text = help;
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return out + RoffEscape(text) + ".\n";
}

std::string ManOptions(const std::vector<OptionSpec>& specs)
{
    std::string out;
    for (const OptionSpec& o : specs)
        out += ManItem(o.name, o.value, o.help);
    return out;
}

// Both pages use this text and kFilesText, so the two programs are described alike.
const char kDataFolderText[] =
    ".SH DATA FOLDER\n"
    "The device list\n"
    ".I Device.csv\n"
    "and the settings\n"
    ".I setup.ini\n"
    "are those of the current folder when it has either.\n"
    "Otherwise they are those of the user's folder,\n"
    ".I ~/.morsk\n"
    "(or\n"
    ".BR $MORSK_HOME ),\n"
    "which is made on first use with a copy of the shipped device list\n"
    "(never over a list the user edited), and a line on standard error\n"
    "names it.\n"
    "Where no list can be had there, the shipped one is read.\n";

const char kFilesText[] =
    ".SH ENVIRONMENT\n"
    ".TP\n"
    ".B MORSK_HOME\n"
    "The user's folder, instead of\n"
    ".IR ~/.morsk .\n"
    ".SH FILES\n"
    ".TP\n"
    ".I /usr/share/morsk/Device.csv\n"
    "The device list as shipped.\n"
    ".TP\n"
    ".I ~/.morsk/setup.ini\n"
    "The chosen chip, the auto sequence, the options and the serial number\n"
    "counter, when the current folder has no files of its own.\n"
    ".TP\n"
    ".I /lib/udev/rules.d/60\\-morsk\\-programmer.rules\n"
    "Gives users at the seat access to the programmer without root.\n";

// Spaces become newlines because the completion function sets IFS to a newline, and compgen -W
// splits its word list on IFS. A null pointer gives no words.
std::string Words(const char* words)
{
    std::string out = words ? words : "";
    for (char& c : out)
        if (c == ' ')
            c = '\n';
    return out;
}

}  // namespace

// Unlike the window page, the CLI page adds COMMANDS, SIGNALS, EXIT STATUS and EXAMPLES sections.
std::string CliManPage()
{
    std::string page = std::string(".TH MORSK-CLI 1 ") + kManHeader +
                       ".SH NAME\n"
                       "morsk-cli \\- erase, program, verify, read and back up AVR, AT89 and NORDIC chips with "
                       "the Morsk USB programmer\n"
                       ".SH SYNOPSIS\n"
                       ".B morsk-cli\n"
                       ".RI [ OPTIONS ]\n"
                       ".I COMMAND\n"
                       ".RI [ COMMAND \" ...]\"\n"
                       ".SH DESCRIPTION\n"
                       ".B morsk-cli\n"
                       "drives the Morsk USB in-system programmer (USB vendor 0x16C0, product\n"
                       "0x05DC) with the same core as the window\n"
                       ".BR morsk (1).\n"
                       "The commands run in the order given and stop at the first that fails.\n"
                       "Status lines go to standard output in Chinese, as the window shows them,\n"
                       "so that scripts can parse them (English with\n"
                       ".BR \"\\-\\-lang en\" );\n"
                       "messages go to standard error.\n"
                       "It reads\n"
                       ".I setup.ini\n"
                       "and writes it only to move the serial number counter on\n"
                       "(\\fBNext\\fR and \\fBReturned\\fR under \\fB[SERIAL]\\fR);\n"
                       "options such as\n"
                       ".B \\-\\-skip\\-blank\n"
                       "last one call.\n"
                       ".SH COMMANDS\n";
    // Commands appear in table order. A command whose argumentNames is null gets a bold name
    // alone, and any other gets its argument names in italics.
    for (const CommandSpec& c : CommandSpecs())
        page += ManItem(c.name, c.argumentNames, c.help);
    page += ".SH OPTIONS\n" + ManOptions(CliOptionSpecs());
    page += kDataFolderText;
    page += ".SH SIGNALS\n"
            "Ctrl+C or SIGTERM stops a running transfer at the next block and leaves\n"
            "programming mode; a second one ends the program at once.\n"
            ".SH EXIT STATUS\n"
            "0 when every command succeeded; 1 when an operation failed, was stopped,\n"
            "or a file's content was refused; 2 for a usage error or a file that cannot\n"
            "be read.\n";
    page += kFilesText;
    page += ".SH EXAMPLES\n"
            "Try it without hardware, from any folder:\n"
            ".PP\n"
            ".nf\n"
            "morsk\\-cli \\-\\-simulate chips\n"
            "morsk\\-cli \\-\\-simulate \\-\\-chip ATMEL/ATMEGA8 \\-\\-load firmware.hex erase program verify\n"
            ".fi\n"
            ".PP\n"
            "With the programmer plugged in:\n"
            ".PP\n"
            ".nf\n"
            "morsk\\-cli \\-\\-chip ATMEL/ATMEGA8 \\-\\-load firmware.hex erase program verify\n"
            "morsk\\-cli \\-\\-chip auto backup chip.hex\n"
            ".fi\n"
            ".PP\n"
            "A production line with several programmers, one chip each per line:\n"
            ".PP\n"
            ".nf\n"
            "morsk\\-cli \\-\\-port all \\-\\-chip ATMEL/ATMEGA8 \\-\\-load firmware.hex watch\n"
            ".fi\n"
            ".SH SEE ALSO\n"
            ".BR morsk (1)\n";
    return page;
}

std::string WindowManPage()
{
    std::string page = std::string(".TH MORSK 1 ") + kManHeader +
                       ".SH NAME\n"
                       "morsk \\- the window of the Morsk USB programmer for AVR, AT89 and NORDIC chips\n"
                       ".SH SYNOPSIS\n"
                       ".B morsk\n"
                       ".RI [ OPTIONS ]\n"
                       ".RI [ FILE ]\n"
                       ".SH DESCRIPTION\n"
                       ".B morsk\n"
                       "is the desktop front end of the Morsk USB in-system programmer: pick a chip\n"
                       "from the device list, load a program image (raw binary, Intel HEX, or Intel\n"
                       "HEX of EEPROM data), then erase, blank-check, program, read back and verify\n"
                       "the chip, edit its fuse bits, back a whole chip up and restore it, and run\n"
                       "a configurable auto sequence for small production batches.\n"
                       "The first status line names the user's folder when the window works there.\n"
                       ".SH OPTIONS\n"
                       ".TP\n"
                       ".I FILE\n"
                       "A program file (.bin, .hex, .eep) to load at start.\n";
    // The window page puts two tables into one OPTIONS section, in this order, after the FILE
    // operand.
    page += ManOptions(ProgrammerOptionSpecs());
    page += ManOptions(WindowOptionSpecs());
    page += kDataFolderText;
    page += kFilesText;
    page += ".SH SEE ALSO\n"
            ".BR morsk\\-cli (1)\n";
    return page;
}

std::string BashCompletion()
{
    std::vector<std::string> files, none;
    std::string words;  // the case arms of fixed words
    std::string options;
    // Every option name goes into the list offered for a word starting with '-'. Only options that
    // take a value get an arm for the word after them.
    for (const OptionSpec& o : CliOptionSpecs()) {
        options += std::string(options.empty() ? "" : " ") + o.name;
        if (!o.value)
            continue;
        switch (o.completion) {
        case ValueCompletion::File:
            files.push_back(o.name);
            break;
        // A value with no completion gets an arm with an empty body, which returns before the
        // command list can be offered for that value.
        case ValueCompletion::None:
            none.push_back(o.name);
            break;
        // Each option with a fixed word list gets an arm of its own, in table order, offering only
        // those words.
        case ValueCompletion::Words:
            words += std::string("        ") + o.name + ")\n            COMPREPLY=($(compgen -W \"" + Words(o.words) +
                     "\" -- \"$cur\"))\n            return\n            ;;\n";
            break;
        // These kinds have hand-written arms in the script because their words come from running
        // morsk-cli when completion happens.
        case ValueCompletion::Chip:
        case ValueCompletion::SimChip:
        case ValueCompletion::Port:
            break;  // arms of their own below
        }
    }
    std::string commands;
    for (const CommandSpec& c : CommandSpecs()) {
        commands += std::string(commands.empty() ? "" : " ") + c.name;
        // A command that takes arguments goes to the file arm only when its argument completion is
        // File; any other kind puts it in the no-completion arm.
        if (c.arguments > 0)
            (c.argumentCompletion == ValueCompletion::File ? files : none).push_back(c.name);
    }
    // "        a | b)\n<body>            return\n            ;;\n", none for no names.
    const auto arm = [](const std::vector<std::string>& names, const std::string& body) {
        std::string out;
        for (const std::string& n : names)
            out += (out.empty() ? "" : " | ") + n;
        return out.empty() ? out : "        " + out + ")\n" + body + "            return\n            ;;\n";
    };
    // The nested morsk-cli calls get the --device-list and --settings words of the line being
    // completed, so the chip names offered come from the device list that call would use; their
    // errors go to /dev/null. --sim-chip strips everything up to the last '/', so "ATMEL/ATMEGA8"
    // offers ATMEGA8, and --port takes the first blank-separated field of each programmer line.
    // IFS is a newline while the arms run, so each listed name stays one word, and it is reset
    // before the space-joined command and option lists are split.
    return "# bash completion for morsk-cli: commands, options, chip names from the\n"
           "# device list the call would use, port paths of the attached programmers.\n"
           "# Made from morsk-cli's own option and command tables when it is built.\n"
           "\n"
           "# The words of this call that choose its device list.\n"
           "_morsk_cli_list_args()\n"
           "{\n"
           "    local i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "            --device-list | --settings) printf '%s\\n' \"${COMP_WORDS[i]}\" \"${COMP_WORDS[i + 1]}\" ;;\n"
           "        esac\n"
           "    done\n"
           "}\n"
           "\n"
           "# The programmer options of this call, so that --port lists the virtual\n"
           "# programmers of a --simulate call.\n"
           "_morsk_cli_programmer_args()\n"
           "{\n"
           "    local i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "            --simulate) printf '%s\\n' --simulate ;;\n"
           "            --sim-programmers) printf '%s\\n' --sim-programmers \"${COMP_WORDS[i + 1]}\" ;;\n"
           "        esac\n"
           "    done\n"
           "}\n"
           "\n"
           "_morsk_cli()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
           "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    local commands=\"" + commands + "\"\n"
           "    local options=\"" + options + "\"\n"
           "    local IFS=$'\\n'\n"
           "    case $prev in\n" +
           arm(files, "            COMPREPLY=($(compgen -f -- \"$cur\"))\n") +
           "        --chip)\n"
           "            COMPREPLY=($(compgen -W \"auto\n"
           "$(morsk-cli $(_morsk_cli_list_args) chips 2> /dev/null)\" -- \"$cur\"))\n"
           "            return\n"
           "            ;;\n"
           "        --sim-chip)\n"
           "            COMPREPLY=($(compgen -W \"none\n"
           "$(morsk-cli $(_morsk_cli_list_args) chips 2> /dev/null | sed 's|.*/||')\" -- \"$cur\"))\n"
           "            return\n"
           "            ;;\n"
           "        --port)\n"
           "            COMPREPLY=($(compgen -W \"all\n"
           "$(morsk-cli $(_morsk_cli_programmer_args) programmers --no-probe 2> /dev/null |\n"
           "                cut -d' ' -f1)\" -- \"$cur\"))\n"
           "            return\n"
           "            ;;\n" +
           words + arm(none, "") +
           "    esac\n"
           "    IFS=$' \\t\\n'\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -F _morsk_cli morsk-cli\n";
}

}  // namespace morsk::cli
