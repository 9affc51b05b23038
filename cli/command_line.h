// The command line of morsk-cli: its options and commands, parsed
// without touching a file or a device, so that it can be tested and fuzzed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "option_table.h"
#include "programmer_options.h"
#include "settings.h"
#include "translate.h"

namespace morsk::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;


struct Options {
    // Those of the data folder (the current one, or the user's) when unset.
    std::optional<std::string> deviceList;
    std::optional<std::string> settings;
    // --chip MANUF/DEVICE, split.
    std::optional<std::pair<std::string, std::string>> chip;
    // --chip auto: the chip in the socket, identified before anything else.
    bool chipAuto = false;
    std::vector<std::string> loads;
    ProgrammerOptions programmer;
    // --port all: every attached programmer at once, one thread each.
    bool allPorts = false;
    bool skipBlank = false;
    bool wholeFlash = false;
    // program, auto and watch may write the all-0xFF image of a buffer
    // that no --load filled.
    bool blankImage = false;
    bool force = false;
    // Serial numbers and the log, over setup.ini's [SERIAL] and [LOG].
    std::optional<uint64_t> serialNext;
    bool noSerial = false;
    std::optional<std::string> logFile;
    // --job FILE: everything the run needs comes from the job; what would
    // change its data (--load, --chip, fuses-write, restore) is refused.
    std::optional<std::string> job;
    JobSaveOptions jobSave;
    bool jobSaveOptionGiven = false;
    // --line-db: the line's database, over [LINE] Database=.
    std::optional<std::string> lineDb;
    bool csv = false;
    bool noProbe = false;  // programmers: nothing is sent to them
    // Chinese unless --lang en: scripts parse the Chinese lines.
    Language language = Language::Chinese;
    std::vector<std::vector<std::string>> commands;
};

// The first command that would program the chip with an image nobody
// loaded (no --load, no read before it, no --blank-image): program, or
// auto and watch when `autoSequence` has a Program step. Empty when none.
std::string CommandWithoutImage(const Options& options, const char* autoSequence);

// --skip-blank and --whole-flash over setup.ini's SkipBlank and
// WholeFlash, for this call only (never saved).
void ApplyWriteOptions(const Options& options, Settings& settings);

// Fills `options` from the arguments after the program name. -1 to go on,
// or the exit status; `out` and `err` then hold what to print. A usage
// error is one line that points to --help.
int ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& out, std::string& err);

// morsk-cli's own options; with the programmer options between them, in
// the order the help lists them. The parser takes exactly these.
struct CliOption {
    OptionSpec spec;
    // Takes the value (empty for a flag); the reason when it is refused.
    std::function<std::string(Options&, const std::string&)> apply;
};
const std::vector<CliOption>& CliOptions();
// Every option of morsk-cli in help order, the programmer options included.
std::vector<OptionSpec> CliOptionSpecs();

// What --help prints.
const std::string& UsageText();

}  // namespace morsk::cli
