/*
 * Describes the command-line options of the programmer and the window, and parses the programmer's
 * options one argument at a time. ParseProgrammerOption checks ProgrammerOptionSpecs to decide
 * whether an argument is its own, takes the next argument as the value, checks it and stores it in
 * ProgrammerOptions. Once all arguments are parsed, CheckProgrammerOptions rejects simulator
 * options given without --simulate.
 */
#include "programmer_options.h"

#include <algorithm>
#include <cstdlib>

namespace morsk {

const std::vector<OptionSpec>& ProgrammerOptionSpecs()
{
    // Built once, on the first call. Its names decide which arguments ParseProgrammerOption takes,
    // and the two entries without a value name are the flags handled before the lookup.
    static const std::vector<OptionSpec> specs = {
        {"--simulate", nullptr, "use the virtual programmer instead of USB; no hardware needed"},
        {"--sim-chip", "NAME",
         "the chip in the virtual socket: a device name of the list, or none for an empty socket "
         "(default: the selected chip); NAME:sck=HZ answers only at an ISP clock of HZ or slower",
         ValueCompletion::SimChip},
        {"--sim-firmware", "own|usbasp",
         "the firmware the virtual programmer runs: ours (default), or the stock USBasp firmware (AVR only)"},
        {"--sim-state", "FILE", "keep the virtual chip's memories and fuses in FILE between calls",
         ValueCompletion::File},
        {"--sim-realtime", nullptr, "the virtual programmer takes as long per transfer as the real one"},
        {"--sim-programmers", "N",
         "N virtual programmers (1 to 16) on ports 1-1 ... 1-N, each with its own chip (kept in FILE.1-k "
         "with --sim-state)"},
        {"--sim-socket", "FILE",
         "a chip is in the virtual socket while FILE exists, a new one each time it appears (FILE holds "
         "nothing, a chip name, and/or \"random\" for random contents); FILE.2 ... for the other programmers",
         ValueCompletion::File},
        {"--isp-clock", "auto|HZ",
         "the ISP clock of a programmer with the stock USBasp firmware: found by itself (auto), or HZ "
         "(such as 93750); for this call, over the window's choice"},
        {"--port", "PATH|BUS:ADDR",
         "use only the programmer on this USB port path (such as 1-2.3, see morsk-cli programmers) or bus "
         "and address; the first one in bus order otherwise",
         ValueCompletion::Port},
    };
    return specs;
}

const std::vector<OptionSpec>& WindowOptionSpecs()
{
    // ParseProgrammerOption does not consult this table, so it answers NotMine for these names.
    static const std::vector<OptionSpec> specs = {
        {"--home", nullptr,
         "work in ~/.morsk (or $MORSK_HOME) even where the current folder has a Device.csv or setup.ini; "
         "the desktop menu starts the window this way"},
        {"--job", "FILE", "open the job file FILE (.mjob): chip, images, sequence, serial numbers and log",
         ValueCompletion::File},
        {"--operator", nullptr,
         "with --job: operator mode, only the auto run, station mode, the result and the counters; leaving it "
         "asks for the job's engineer password"},
        {"--help", nullptr, "print this help and exit"},
        {"--version", nullptr, "print the version and exit"},
    };
    return specs;
}

// On Taken, `i` points at the last argument used, which is the value for an option that has one.
// On NotMine it is unchanged.
OptionParse ParseProgrammerOption(const std::vector<std::string>& args, size_t& i, ProgrammerOptions& options,
                                  std::string& error)
{
    const std::string& a = args[i];
    if (a == "--simulate") {
        options.simulate = true;
        return OptionParse::Taken;
    }
    if (a == "--sim-realtime") {
        options.realtime = true;
        return OptionParse::Taken;
    }
    const std::vector<OptionSpec>& specs = ProgrammerOptionSpecs();
    if (std::none_of(specs.begin(), specs.end(), [&a](const OptionSpec& s) { return a == s.name; }))
        return OptionParse::NotMine;
    // A valued option given as the last argument is an error, not NotMine.
    if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return OptionParse::Error;
    }
    const std::string& v = args[++i];
    if (a == "--sim-chip") {
        options.simChip = v;
        // Cleared first, so a plain name given after a NAME:sck=HZ one drops the earlier clock.
        options.simChipSckHz = 0;
        if (const size_t at = v.find(":sck="); at != std::string::npos) {
            const std::string hz = v.substr(at + 5);
            const unsigned long n = std::strtoul(hz.c_str(), nullptr, 10);
            // The clock must be one to nine digits and nonzero. ATMEGA8:sck=8000 gives the chip
            // ATMEGA8 at 8000 Hz, while ATMEGA8:sck= or ATMEGA8:sck=0 fails. Nine digits keep the
            // value below 1e9, inside uint32_t.
            if (hz.empty() || hz.size() > 9 || hz.find_first_not_of("0123456789") != std::string::npos || n == 0) {
                error = "--sim-chip NAME:sck=HZ takes a clock in Hz, such as ATMEGA8:sck=8000";
                return OptionParse::Error;
            }
            options.simChip = v.substr(0, at);
            options.simChipSckHz = static_cast<uint32_t>(n);
        }
    } else if (a == "--sim-firmware") {
        if (v != "own" && v != "usbasp") {
            error = "--sim-firmware takes own or usbasp";
            return OptionParse::Error;
        }
        options.simUsbasp = v == "usbasp";
    } else if (a == "--isp-clock") {
        const unsigned long n = std::strtoul(v.c_str(), nullptr, 10);
        // auto is stored as 0. A number must be digits only, at most nine of them, and at least
        // 500: 93750 is taken, 400 is not.
        if (v == "auto") {
            options.ispClockHz = 0;
        } else if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos || n < 500) {
            error = "--isp-clock takes auto or a clock in Hz from 500, such as 93750";
            return OptionParse::Error;
        } else {
            options.ispClockHz = static_cast<uint32_t>(n);
        }
    } else if (a == "--sim-state") {
        options.simState = v;
    } else if (a == "--sim-socket") {
        options.simSocket = v;
    } else if (a == "--port") {
        if (!DeviceFilter::Parse(v, options.port)) {
            error = "--port takes a port path such as 1-2.3, or BUS:ADDR";
            return OptionParse::Error;
        }
    } else {
        // The one option with a value left here is --sim-programmers. The round trip through
        // to_string rejects whatever atoi reads loosely: "08", "4x" and "+4" all fail, as do 0 and
        // 17.
        const int n = std::atoi(v.c_str());
        if (n < 1 || n > 16 || v != std::to_string(n)) {
            error = "--sim-programmers takes a number from 1 to 16";
            return OptionParse::Error;
        }
        options.simProgrammers = n;
    }
    return OptionParse::Taken;
}

std::string CheckProgrammerOptions(const ProgrammerOptions& options)
{
    // An empty string means the options agree. Only a programmer count above 1 counts as a
    // simulator option, so a count of 1 passes. --isp-clock and --port are allowed with or without
    // --simulate.
    if (!options.simulate && (options.realtime || options.simProgrammers > 1 || options.simChip || options.simState ||
                              options.simSocket || options.simUsbasp))
        return "--sim-chip, --sim-state, --sim-socket, --sim-realtime, --sim-programmers and --sim-firmware need "
               "--simulate";
    return {};
}

}  // namespace morsk
