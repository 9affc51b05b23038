// Which programmer a run uses, and the one parser of the options that say
// so, shared by the window and the command line.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_filter.h"
#include "option_table.h"
#include "usb_backend.h"
#include "virtual_backend.h"

namespace morsk {

struct ProgrammerOptions {
    bool simulate = false;
    // Makes the real bus's backend; without one (the tests) there is no
    // bus and so no programmer.
    std::function<std::unique_ptr<UsbBackend>()> realBackend;
    // Makes the virtual programmer of --simulate. The programs that offer
    // it set it (MakeVirtualProgrammer), so that the core knows no
    // simulator; without one --simulate cannot start.
    VirtualBackendFactory virtualProgrammer;
    // A device name of the list, or "none" for an empty socket; the
    // selected chip when unset.
    std::optional<std::string> simChip;
    // --sim-chip NAME:sck=HZ: that chip answers only at or below HZ.
    uint32_t simChipSckHz = 0;
    // --sim-firmware usbasp: the virtual programmer runs the stock USBasp
    // firmware instead of ours.
    bool simUsbasp = false;
    // --isp-clock auto|HZ for this run: 0 auto; unset keeps setup.ini's.
    std::optional<uint32_t> ispClockHz;
    // Keeps the virtual chip's memories and fuses between runs.
    std::optional<std::string> simState;
    // Transfers take as long as on the real programmer.
    bool realtime = false;
    // How many virtual programmers are attached (ports 1-1, 1-2, ...); with
    // more than one, programmer i keeps its chip in simState + "." + port.
    int simProgrammers = 1;
    // A control file: while it exists a chip is in the virtual socket,
    // and each time it appears a new one goes in (see VirtualProgrammer).
    std::optional<std::string> simSocket;
    // Only this programmer; the first in bus order when empty.
    DeviceFilter port;
};

// The options below, in the order the help texts list them; the parser
// takes exactly these.
const std::vector<OptionSpec>& ProgrammerOptionSpecs();

// The window's own options beside them (--home, --help, --version).
const std::vector<OptionSpec>& WindowOptionSpecs();

enum class OptionParse { NotMine, Taken, Error };

// Takes args[i] (and its value, advancing i) when it is one of --simulate,
// --sim-chip NAME[:sck=HZ], --sim-firmware own|usbasp, --isp-clock auto|HZ, --sim-state FILE, --sim-realtime, --sim-programmers N,
// --port PATH|BUS:ADDR. Error, with the reason, for a missing or bad value.
OptionParse ParseProgrammerOption(const std::vector<std::string>& args, size_t& i, ProgrammerOptions& options,
                                  std::string& error);

// After all options: what does not go together; empty when all is well.
std::string CheckProgrammerOptions(const ProgrammerOptions& options);

}  // namespace morsk
