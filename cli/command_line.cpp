/*
 * Builds morsk-cli's option table, its help text and the parser that turns the arguments into an
 * Options value without touching a file or a device. CliOptions pairs each option's spec with a
 * lambda that stores the value in Options and returns a refusal reason or an empty string.
 * CliOptionSpecs splices the programmer options into that list for the help and swaps in a --port
 * spec that also documents "all". ParseCommandLine walks the arguments once, in this order: --help
 * and --version, --port all, the programmer options, this table, then the commands of CommandSpecs
 * with their argument counts and parse-time checks. After the loop it enforces the rules that span
 * several options. CommandWithoutImage and ApplyWriteOptions read the finished Options later.
 */
#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "auto_sequence.h"

namespace morsk::cli {

namespace {

// Stores the value and returns the empty string that the apply contract reads as accepted; a
// repeated option overwrites the earlier value, so the last one given wins.
std::string Set(std::optional<std::string>& field, const std::string& value)
{
    field = value;
    return {};
}

// The options before the programmer's in the help, and those after.
constexpr size_t kOptionsBeforeProgrammer = 4;

// Picks the message only by the argument count: three means the fuse bytes (LL HH EE), and any
// other count gets the file-name message, which fits the one-argument commands save, job-save,
// backup and restore.
std::string ArgumentsWanted(const CommandSpec& command)
{
    if (command.arguments == 3)
        return std::string(command.name) + " needs three hexadecimal bytes";
    return std::string(command.name) + " needs a file name";
}

}  // namespace

// A function-local static, built once on first use and shared by the parser, the help and
// CliOptionSpecs. Its order is the help order: the first four entries (device list, settings,
// chip, load) are printed before the programmer options and the rest after them.
const std::vector<CliOption>& CliOptions()
{
    using enum ValueCompletion;
    static const std::vector<CliOption> options = {
        {{"--device-list", "FILE", "read this device list instead of the data folder's Device.csv", File},
         [](Options& o, const std::string& v) { return Set(o.deviceList, v); }},
        {{"--settings", "FILE", "read this settings file instead of the data folder's setup.ini", File},
         [](Options& o, const std::string& v) { return Set(o.settings, v); }},
        {{"--chip", "MANUF/DEVICE",
          "the first enabled DEVICE under MANUF instead of the stored choice (letter case counts only where "
          "it tells two chips apart); --chip auto: the chip in the socket, when its signature names one",
          Chip},
         [](Options& o, const std::string& v) {
             // "auto" is tested before the slash split, so it never reaches the MANUF/DEVICE
             // check. It sets chipAuto without clearing an earlier --chip pair; the --job and
             // --port all checks test both fields.
             if (v == "auto") {
                 o.chipAuto = true;
                 return std::string();
             }
             // The split is at the first slash: "Atmel/ATmega8" gives {"Atmel", "ATmega8"}, and
             // any later slash stays in the device half. Empty halves such as "/x" are not refused
             // here.
             const size_t slash = v.find('/');
             if (slash == std::string::npos)
                 return std::string("--chip takes MANUF/DEVICE");
             o.chip = std::pair{v.substr(0, slash), v.substr(slash + 1)};
             return std::string();
         }},
        {{"--load", "FILE", "load a program file (.bin, .hex, .eep) first; repeatable", File},
         [](Options& o, const std::string& v) {
             // Repeatable: each path is appended in the order given, and LoadFiles later loads
             // them in that order.
             o.loads.push_back(v);
             return std::string();
         }},
        {{"--skip-blank", nullptr,
          "program only the used part of the images: an all-FF EEPROM image is not written (also SkipBlank=1 in "
          "setup.ini)"},
         [](Options& o, const std::string&) {
             o.skipBlank = true;
             return std::string();
         }},
        {{"--whole-flash", nullptr,
          "write every flash page, all-FF ones too, and the whole EEPROM (also WholeFlash=1 in setup.ini); by "
          "default pages holding only FF are left out, as writing them changes nothing"},
         [](Options& o, const std::string&) {
             o.wholeFlash = true;
             return std::string();
         }},
        {{"--blank-image", nullptr,
          "let program, auto and watch write an all-FF image when nothing is loaded (without it they refuse: "
          "name the image with --load)"},
         [](Options& o, const std::string&) {
             o.blankImage = true;
             return std::string();
         }},
        {{"--serial-next", "N",
          "write serial number N (then N+Step ...) for this call, leaving the [SERIAL] counter of setup.ini "
          "alone"},
         [](Options& o, const std::string& v) {
             // strtoull sets errno only on failure, so errno is cleared first; otherwise a stale
             // ERANGE from earlier code would refuse a valid number.
             char* end = nullptr;
             errno = 0;
             const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
             // strtoull alone would take "-5" by wrapping it to a huge value and would stop
             // quietly at "12a". The extra tests refuse an empty value, trailing characters ("12a"
             // leaves end at 'a'), overflow past 2^64-1 (ERANGE) and a leading minus sign.
             if (v.empty() || *end != '\0' || errno == ERANGE || v[0] == '-')
                 return std::string("--serial-next takes a decimal number");
             o.serialNext = n;
             return std::string();
         }},
        {{"--no-serial", nullptr, "write no serial number in this call"},
         [](Options& o, const std::string&) {
             o.noSerial = true;
             return std::string();
         }},
        {{"--log", "FILE", "append one CSV line per run to FILE (also [LOG] File= in setup.ini)", File},
         [](Options& o, const std::string& v) { return Set(o.logFile, v); }},
        {{"--job", "FILE",
          "take chip, images, fuse and lock bytes, auto sequence, serial numbers and log from the job file "
          "FILE (.mjob); refused with --load, --chip, fuses-write and restore",
          File},
         [](Options& o, const std::string& v) { return Set(o.job, v); }},
        {{"--job-name", "NAME", "job-save: the job's name (the file's name otherwise)"},
         [](Options& o, const std::string& v) {
             // Each --job-... option raises jobSaveOptionGiven, so the parser can refuse them when
             // no job-save command follows.
             o.jobSave.name = v;
             o.jobSaveOptionGiven = true;
             return std::string();
         }},
        {{"--job-password-file", "FILE",
          "job-save: the engineer password (its first line) that leaves operator mode, from FILE or - for "
          "standard input; stored as a salted scrypt hash",
          File},
         [](Options& o, const std::string& v) {
             o.jobSave.passwordFile = v;
             o.jobSaveOptionGiven = true;
             return std::string();
         }},
        {{"--job-fuses", "LL:HH:EE",
          "job-save: fuse bytes the job's auto run writes and reads back after programming (AVR)"},
         [](Options& o, const std::string& v) {
             // Splits LL:HH:EE: the first two bytes end at the next ':' and the third runs to the
             // end of the string. "E2:D9:FF" gives the segments "E2", "D9", "FF". "E2:D9" fails at
             // the second find, and "E2:D9:FF:00" fails because the third segment "FF:00" is no
             // hex byte.
             std::array<uint8_t, 3> bytes{};
             size_t start = 0;
             for (size_t i = 0; i < 3; ++i) {
                 const size_t end = i < 2 ? v.find(':', start) : v.size();
                 // The npos test comes first and short-circuits, so substr never sees the length
                 // npos - start.
                 if (end == std::string::npos || !ParseHexByte(v.substr(start, end - start), bytes[i]))
                     return std::string("--job-fuses takes three hexadecimal bytes LL:HH:EE");
                 start = end + 1;
             }
             // Stored only after all three bytes have parsed, so a refused value leaves the fuses
             // of an earlier --job-fuses in place.
             o.jobSave.fuses = bytes;
             o.jobSaveOptionGiven = true;
             return std::string();
         }},
        {{"--job-lock", "LB", "job-save: the lock byte the job's auto run writes last and reads back (AVR)"},
         [](Options& o, const std::string& v) {
             uint8_t lock = 0;
             // ParseHexByte takes one or two hex digits, so "3" is read as 03 and "1FF" is
             // refused.
             if (!ParseHexByte(v, lock))
                 return std::string("--job-lock takes a hexadecimal byte");
             o.jobSave.lock = lock;
             o.jobSaveOptionGiven = true;
             return std::string();
         }},
        {{"--operator", nullptr,
          "job-save: the job opens the window in operator mode (needs --job-password-file)"},
         [](Options& o, const std::string&) {
             o.jobSave.operatorMode = true;
             o.jobSaveOptionGiven = true;
             return std::string();
         }},
        {{"--line-db", "URI",
          "take serial numbers from and record every run in the production line's PostgreSQL database "
          "(postgresql://...), shared by every station of the line, instead of setup.ini's counter and the "
          "CSV log (also [LINE] Database= in setup.ini)"},
         [](Options& o, const std::string& v) { return Set(o.lineDb, v); }},
        {{"--no-probe", nullptr,
          "programmers lists the ports without sending the programmers anything (their firmware is not "
          "named; a chip in a socket is not reset)"},
         [](Options& o, const std::string&) {
             o.noProbe = true;
             return std::string();
         }},
        {{"--csv", nullptr, "line-report prints every run of the line as CSV"},
         [](Options& o, const std::string&) {
             o.csv = true;
             return std::string();
         }},
        {{"--force", nullptr,
          "write fuses (fuses-write) or restore a backup even where the change can lock the chip out "
          "(RSTDISBL, DWEN, SPIEN, an external clock, a lock byte that protects the memories)"},
         [](Options& o, const std::string&) {
             o.force = true;
             return std::string();
         }},
        {{"--lang", "zh|en", "status lines in Chinese (the default, which scripts parse) or English", Words,
          "zh en"},
         [](Options& o, const std::string& v) {
             const std::optional<Language> language = ParseLanguage(v);
             // Any value that ParseLanguage does not map to a language is refused with this one
             // message.
             if (!language)
                 return std::string("--lang takes zh or en");
             o.language = *language;
             return std::string();
         }},
        // Answered by the parser before anything else.
        {{"--help", nullptr, "print this help and exit"}, nullptr},
        {{"--version", nullptr, "print the version and exit"}, nullptr},
    };
    // The same vector on every call, so the iterators that ParseCommandLine compares across calls
    // belong to one object.
    return options;
}

// morsk-cli's --port also takes "all", which the window does not.
const OptionSpec kPortSpec = {
    "--port", "PATH|BUS:ADDR|all",
    "use only the programmer on this USB port path (such as 1-2.3, see morsk-cli programmers) or bus and "
    "address; the first one in bus order otherwise. --port all runs auto or watch (alone) on every attached "
    "programmer at once, one line per chip prefixed with its port (\"1-3: ...\"); with --sim-socket FILE, "
    "programmer 1-k watches FILE.k (1-1 watches FILE); exit 1 when any chip failed",
    ValueCompletion::Port};

// Builds a fresh list on each call. When the loop reaches index kOptionsBeforeProgrammer, the
// programmer options are inserted before that entry, so --skip-blank and the options after it
// follow them.
std::vector<OptionSpec> CliOptionSpecs()
{
    std::vector<OptionSpec> specs;
    for (size_t i = 0; i < CliOptions().size(); ++i) {
        if (i == kOptionsBeforeProgrammer)
            for (const OptionSpec& o : ProgrammerOptionSpecs())
                specs.push_back(std::string(o.name) == kPortSpec.name ? kPortSpec : o);
        specs.push_back(CliOptions()[i].spec);
    }
    return specs;
}

const std::string& UsageText()
{
    // Built lazily once; a command with argument names gets a row such as "fuses-write LL HH EE",
    // and the others show their name alone.
    static const std::string text = [] {
        std::string t = "Usage: morsk-cli [OPTIONS] COMMAND [COMMAND ...]\n\nOptions:\n";
        for (const OptionSpec& o : CliOptionSpecs())
            t += HelpRow(o);
        t += "\nCommands, run in order, stopping at the first that fails:\n";
        for (const CommandSpec& c : CommandSpecs())
            t += HelpRow(c.argumentNames ? std::string(c.name) + " " + c.argumentNames : c.name, c.help);
        t += "\n"
             "Data: ./Device.csv and ./setup.ini when the current folder has either, otherwise\n"
             "~/.morsk (or $MORSK_HOME), made on first use with the shipped device list.\n"
             "morsk-cli writes setup.ini only to move the serial number counter on\n"
             "([SERIAL] Next and Returned); options such as --skip-blank last one call.\n"
             "\n"
             "Ctrl+C or SIGTERM stops a running transfer at the next block and leaves\n"
             "programming mode; a second one ends the program at once.\n"
             "\n"
             "Exit status: 0 all succeeded, 1 an operation failed, was stopped, or a file's\n"
             "content was refused, 2 a usage error or a file that cannot be read.\n";
        return t;
    }();
    return text;
}

// Walks the commands in order, so position matters: "read program" passes because the read fills
// the images first, but "program read" returns "program". Any --load, --blank-image or --job
// counts as loaded from the start.
std::string CommandWithoutImage(const Options& options, const char* autoSequence)
{
    bool loaded = !options.loads.empty() || options.blankImage || options.job;
    for (const std::vector<std::string>& cmd : options.commands) {
        // cmd[0] always exists: the parser builds each entry starting with the command's name.
        if (cmd[0] == "read")
            loaded = true;
        // auto and watch count only when the stored sequence has a program step, so an auto that
        // only verifies needs no image.
        const bool programs = cmd[0] == "program" ||
                              ((cmd[0] == "auto" || cmd[0] == "watch") && SequencePrograms(autoSequence));
        if (programs && !loaded)
            return cmd[0];
    }
    return {};
}

// Only turns the settings on; an option that is absent never clears a SkipBlank=1 or WholeFlash=1
// read from setup.ini.
void ApplyWriteOptions(const Options& options, Settings& settings)
{
    if (options.skipBlank)
        settings.skipBlank = true;
    if (options.wholeFlash)
        settings.wholeFlash = true;
}

int ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& out, std::string& err)
{
    // Every usage error shares one format and the exit status kExitUsage (2).
    const auto Usage = [&err](const std::string& why) {
        err = "morsk-cli: " + why + "; try morsk-cli --help\n";
        return kExitUsage;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // --help and --version are answered where they appear: "--bogus --help" still reports the
        // unknown option, while the arguments after --help are never checked.
        if (a == "--help") {
            out = UsageText();
            return kExitOk;
        }
        if (a == "--version") {
            out = "morsk-cli 1.0\n";
            return kExitOk;
        }
        // "--port all" is taken here, before the programmer options see it, and only when the next
        // argument is exactly "all"; any other --port value goes to the programmer parser.
        if (a == "--port" && i + 1 < args.size() && args[i + 1] == "all") {
            options.allPorts = true;
            ++i;
            continue;
        }
        std::string why;
        switch (ParseProgrammerOption(args, i, options.programmer, why)) {
        // Taken means the programmer parser consumed the argument, and its value when there is
        // one.
        case OptionParse::Taken:
            continue;
        case OptionParse::Error:
            return Usage(why);
        case OptionParse::NotMine:
            break;
        }
        // An exact, case-sensitive name match. The --help and --version entries, whose apply is
        // null, are answered above and never reach the apply call.
        const auto option = std::find_if(CliOptions().begin(), CliOptions().end(),
                                         [&a](const CliOption& o) { return a == o.spec.name; });
        if (option != CliOptions().end()) {
            std::string value;
            // A value option takes the next argument whatever it looks like: "--log --csv" stores
            // "--csv" as the log file name.
            if (option->spec.value) {
                if (i + 1 >= args.size())
                    return Usage(a + " needs a value");
                value = args[++i];
            }
            why = option->apply(options, value);
            if (!why.empty())
                return Usage(why);
            continue;
        }
        // Anything left that begins with "--" is an unknown option; every other word must be a
        // command.
        if (a.rfind("--", 0) == 0)
            return Usage("unknown option " + a);
        const CommandSpec* command = FindCommandSpec(a);
        if (!command)
            return Usage("unknown command " + a);
        // The command needs that many arguments after it: with args {"save"}, i = 0 and 1
        // argument, 0 + 1 >= 1 is refused. Arguments are taken verbatim, even ones that begin with
        // "--".
        if (i + static_cast<size_t>(command->arguments) >= args.size())
            return Usage(ArgumentsWanted(*command));
        std::vector<std::string> cmd = {a};
        cmd.insert(cmd.end(), args.begin() + static_cast<long>(i) + 1,
                   args.begin() + static_cast<long>(i) + 1 + command->arguments);
        // The check sees only the arguments, not the command's name, and runs before anything is
        // executed, so "fuses-write 1 2 ZZ" fails at parse time.
        if (command->check) {
            why = command->check(Arguments(cmd.begin() + 1, cmd.end()));
            if (!why.empty())
                return Usage(why);
        }
        options.commands.push_back(std::move(cmd));
        // Skips the arguments just copied; the loop's ++i then moves to the next word.
        i += static_cast<size_t>(command->arguments);
    }
    if (options.commands.empty())
        return Usage("no command given");
    // The checks below run in a fixed order, so when several are broken only the first message
    // shows: --load, then --chip, then the serial options, --log, and last the refused commands.
    if (options.job) {
        // The job is what the engineer made: an operator's call cannot
        // change its chip, images or fuses.
        const auto refused = std::find_if(options.commands.begin(), options.commands.end(), [](const auto& c) {
            return c[0] == "fuses-write" || c[0] == "restore" || c[0] == "job-save";
        });
        if (!options.loads.empty())
            return Usage("--job: the job's images cannot be changed; --load is refused");
        if (options.chip || options.chipAuto)
            return Usage("--job: the job's chip cannot be changed; --chip is refused");
        // Its serial numbers and its log are the job's too.
        if (options.noSerial || options.serialNext)
            return Usage("--job: the job's serial numbers cannot be changed; --no-serial and --serial-next are refused");
        if (options.logFile)
            return Usage("--job: the job's log cannot be changed; --log is refused");
        if (refused != options.commands.end())
            return Usage("--job: " + (*refused)[0] + " would change the job's data and is refused");
    }
    // job-save is looked for anywhere in the list; the --job-... options only make sense with it.
    const bool saving = std::any_of(options.commands.begin(), options.commands.end(),
                                    [](const auto& c) { return c[0] == "job-save"; });
    if (options.jobSaveOptionGiven && !saving)
        return Usage("--job-name, --job-password-file, --job-fuses, --job-lock and --operator belong to job-save");
    if (saving && options.jobSave.operatorMode && !options.jobSave.passwordFile)
        return Usage("--operator: a job for operator mode needs an engineer password (--job-password-file)");
    if (options.noSerial && options.serialNext)
        return Usage("--serial-next and --no-serial contradict each other");
    // watch must be the only command: with any other command beside it the call is refused.
    if (options.commands.size() > 1 &&
        std::any_of(options.commands.begin(), options.commands.end(), [](const auto& c) { return c[0] == "watch"; }))
        return Usage("watch runs alone: it programs each chip with the auto sequence");
    const bool lineReport = std::any_of(options.commands.begin(), options.commands.end(),
                                        [](const auto& c) { return c[0] == "line-report"; });
    if (lineReport && options.commands.size() > 1)
        return Usage("line-report runs alone");
    if (options.csv && !lineReport)
        return Usage("--csv goes with line-report");
    // The programmer options are checked together only here, once every argument has been read.
    if (const std::string why = CheckProgrammerOptions(options.programmer); !why.empty())
        return Usage(why);
    if (options.allPorts) {
        const DeviceFilter& port = options.programmer.port;
        // Refused when a path or a bus was also given with another --port; bus is negative when
        // unset.
        if (!port.portPath.empty() || port.bus >= 0)
            return Usage("--port all and another --port contradict each other");
        // Exactly one command, and it must be auto or watch.
        if (options.commands.size() != 1 || (options.commands[0][0] != "auto" && options.commands[0][0] != "watch"))
            return Usage("--port all runs auto or watch alone");
        if (options.chipAuto)
            return Usage("--port all needs the chip by name: --chip MANUF/DEVICE, not --chip auto");
        // Each programmer would count on from the same N.
        if (options.serialNext)
            return Usage("--port all takes its numbers from the counter in setup.ini, not --serial-next");
    }
    // -1 tells the caller to go on with the parsed options.
    return -1;
}

}  // namespace morsk::cli
