#include "programmer_options.h"

#include <algorithm>
#include <cstdlib>

namespace morsk {

const std::vector<OptionSpec>& ProgrammerOptionSpecs()
{
    static const std::vector<OptionSpec> specs = {
        {"--simulate", nullptr, "use the virtual programmer instead of USB; no hardware needed"},
        {"--sim-chip", "NAME",
         "the chip in the virtual socket: a device name of the list, or none for an empty socket "
         "(default: the selected chip)",
         ValueCompletion::SimChip},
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
        {"--port", "PATH|BUS:ADDR",
         "use only the programmer on this USB port path (such as 1-2.3, see morsk-cli programmers) or bus "
         "and address; the first one in bus order otherwise",
         ValueCompletion::Port},
    };
    return specs;
}

const std::vector<OptionSpec>& WindowOptionSpecs()
{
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
    if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return OptionParse::Error;
    }
    const std::string& v = args[++i];
    if (a == "--sim-chip") {
        options.simChip = v;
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
    if (!options.simulate &&
        (options.realtime || options.simProgrammers > 1 || options.simChip || options.simState || options.simSocket))
        return "--sim-chip, --sim-state, --sim-socket, --sim-realtime and --sim-programmers need --simulate";
    return {};
}

}  // namespace morsk
