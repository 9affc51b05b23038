// The gang's work on one programmer, run on that programmer's own thread:
// each call touches only the station it is given, and reports through the
// station's sinks and the callbacks, which the caller hands across.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chip_watch.h"
#include "production_run.h"
#include "station.h"

namespace morsk {

// The programmers on the bus in bus order, by port path ("1-2", or
// "BUS:ADDR" where the bus gives no path). Nothing is opened: opening
// would mark a virtual programmer used, and its chip saved.
std::vector<std::string> AttachedPorts(UsbBackend& backend);
// The filter that picks the programmer AttachedPorts named so.
DeviceFilter PortFilter(const std::string& port);

// What the socket holds, for a person: "ATMEL/ATMEGA328P", a signature
// with the chips of the list that have it, or that it is empty. Reads the
// signature in a programming cycle of its own; writes nothing.
std::string ChipInSocket(Station& station);

struct GangRunResult {
    enum class Kind { Passed, Failed, Cancelled, NotRun };
    Kind kind = Kind::NotRun;
    std::optional<uint64_t> serial;
    std::optional<Report> failure;
};

// One auto run as a production run (its serial number, its log line),
// under the programmer's lock. `stop` is the caller's cancel, also when it
// came before the run began. `chipFound` gets ChipInSocket's text.
GangRunResult RunGangAuto(Station& station, ProductionOptions& options, const std::atomic<bool>& stop,
                          const std::function<void(const std::string&)>& chipFound);

// Station mode until `stop`: polls the socket and runs each chip that goes
// in (ChipWatch), under the programmer's lock for the whole time.
void RunGangWatch(Station& station, ProductionOptions& options, const std::atomic<bool>& stop,
                  const std::function<void(int chip)>& runStarted,
                  const std::function<void(const WatchEvent&)>& onEvent);

}  // namespace morsk
