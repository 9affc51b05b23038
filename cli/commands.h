// morsk-cli's commands: one table row each (name, argument count, whether
// it drives the chip, the check of its arguments at parse time, and what it
// runs), used by the parser and by main alike.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console_ui.h"
#include "option_table.h"
#include "production_run.h"
#include "station.h"

namespace morsk::cli {

using Arguments = std::vector<std::string>;

// What job-save puts into the job beside the chip, the images and the
// production settings.
struct JobSaveOptions {
    std::string name;  // the file's stem when empty
    // The engineer password's first line is read from here ("-": standard
    // input), never from the command line, where other users see it.
    std::optional<std::string> passwordFile;
    std::optional<std::array<uint8_t, 3>> fuses;
    std::optional<uint8_t> lock;
    bool operatorMode = false;
};

// What a command works with while it runs.
struct Context {
    Station& station;
    ConsoleUi& ui;
    bool force;  // write fuses even where they can lock the chip out
    ProductionOptions& production;
    ProductionRun* run;  // the call's run; null for watch, which runs one per chip
    DeviceFilter port = {};  // --port: programmers lists only that one
    const JobSaveOptions* jobSave = nullptr;
    // The chips a watch ran, for the totals of several programmers.
    unsigned long passed = 0;
    unsigned long failed = 0;
    bool csv = false;  // line-report: every run as CSV
    bool noProbe = false;  // programmers: the ports only, nothing sent

    AppState& app() { return station.app(); }
};

struct CommandSpec {
    const char* name;
    int arguments;
    bool usesChip;  // drives the programmer; refused for manufacturers the operations do not know
    // Checks the arguments while the command line is parsed; empty = fine.
    std::function<std::string(const Arguments&)> check;
    std::function<bool(Context&, const Arguments&)> run;
    // Works whatever chip is selected (it finds out which one is there).
    bool anyChip = false;
    // For --help, the manual page and the shell completion.
    const char* argumentNames = nullptr;  // "FILE", "LL HH EE"
    const char* help = "";
    ValueCompletion argumentCompletion = ValueCompletion::None;
};

// Identifies the chip in the socket; with `select`, a single match becomes
// the chip of the rest of the call. Prints what it found.
bool IdentifyAndSelect(Context& c, bool select);

const std::vector<CommandSpec>& CommandSpecs();
const CommandSpec* FindCommandSpec(const std::string& name);

// Why there is no chip when the stored choice names none (an index past
// the list); for standard error.
std::string NoChipText(const AppState& app);

// Loads the --load files in order; an exit status, or -1 when all loaded.
// A refused file has told why in one line on standard error.
int LoadFiles(AppState& app, const std::vector<std::string>& paths);

// Two hexadecimal digits at most.
bool ParseHexByte(const std::string& text, uint8_t& out);

}  // namespace morsk::cli
