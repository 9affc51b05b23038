#include "gang.h"
#include "job_file.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "chip_watch.h"
#include "programmer_ports.h"
#include "text_util.h"

namespace morsk::cli {
namespace {

// The stations of a running gang, for the signal handler: the list is set
// before the threads start and cleared after they ended.
std::atomic<Station* const*> gStations{nullptr};
std::atomic<size_t> gStationCount{0};
std::atomic<bool> gStopped{false};

struct Port {
    DeviceFilter filter;
    std::string name;  // the prefix of its lines
};

// Every programmer on the bus, in bus order. False, with the reason, when
// the bus cannot be read.
bool AttachedPorts(const ProgrammerOptions& programmer, std::vector<Port>& out, std::string& error)
{
    std::unique_ptr<UsbBackend> real;
    std::unique_ptr<VirtualBackend> simulated;
    UsbBackend* bus = nullptr;
    if (programmer.simulate) {
        // Only the bus: no chip, and so no state file read or written.
        VirtualSetup setup;
        setup.chip = "none";
        setup.programmers = programmer.simProgrammers;
        setup.usbaspFirmware = programmer.simUsbasp;
        simulated = programmer.virtualProgrammer ? programmer.virtualProgrammer(setup, error) : nullptr;
        if (simulated)
            bus = &simulated->bus();
    } else if (programmer.realBackend) {
        real = programmer.realBackend();
        bus = real.get();
    }
    std::vector<ProgrammerPort> ports;
    if (bus && !ListProgrammers(*bus, ports, error))
        return false;
    for (const ProgrammerPort& p : ports) {
        Port port;
        if (!p.device.portPath.empty()) {
            port.filter.portPath = p.device.portPath;
            port.name = p.device.portPath;
        } else {
            port.filter.bus = p.device.busNumber;
            port.filter.address = p.device.address;
            port.name = Format("%03u:%03u", p.device.busNumber, p.device.address);
        }
        out.push_back(port);
    }
    return true;
}

struct PortResult {
    bool ok = false;
    unsigned long passed = 0;
    unsigned long failed = 0;
};

// The files, the chip, the programmer and its lock, as main has them for
// one programmer. False, having said why.
bool PreparePort(Station& station, ConsoleUi& ui, const Port& port, const Options& options, const StartOptions& start)
{
    AppState& app = station.app();
    if (station.StartUp(".", start) != StartResult::Started) {
        ui.Line("morsk-cli: cannot read " + start.paths->deviceList, stderr);
        return false;
    }
    ApplyWriteOptions(options, app.settings);
    // The production settings came from the job in main already, with the
    // call's options over them; each port takes the rest.
    if (options.job) {
        ProductionOptions taken;
        JobFile job;
        if (std::string why; !OpenJob(app, taken, *options.job, job, why)) {
            ui.Line("morsk-cli: " + Report(ReportCode::JobRefused, {*options.job, ReportArg::Own(why)}).Render(), stderr);
            return false;
        }
    }
    if (LoadFiles(app, options.loads) >= 0)
        return false;
    ProgrammerOptions programmer = options.programmer;
    programmer.port = port.filter;
    std::string error;
    if (!station.StartProgrammer(programmer, error) || !station.Claim(error)) {
        ui.Line("morsk-cli: " + error, stderr);
        return false;
    }
    return true;
}

// One programmer's thread: everything of `station` happens here.
void RunPort(Station& station, ConsoleUi& ui, const Port& port, const Options& options, const StartOptions& start,
             ProductionOptions production, PortResult& result)
{
    station.app().AttachUi(&ui, &ui, &ui, &ui);
    const bool ready = PreparePort(station, ui, port, options, start);
    if (ready && options.commands[0][0] == "watch") {
        Context context{station, ui, options.force, production, nullptr, port.filter};
        result.ok = FindCommandSpec("watch")->run(context, {});
        result.passed = context.passed;
        result.failed = context.failed;
    } else if (ready) {
        ui.quiet = true;  // the run's status lines go to the log; one line per chip here
        ChipWatch run(station, production);
        const WatchEvent event = run.RunChip({});
        result.ok = event.kind == WatchEvent::Kind::Passed;
        (result.ok ? result.passed : result.failed) = 1;
        if (const std::optional<Report> line = WatchLine(event, station.app()))
            ui.Line(line->Render());
    }
    std::string error;
    if (!station.Shutdown(error)) {
        ui.Line("morsk-cli: " + error, stderr);
        result.ok = false;
    }
}

}  // namespace

void StopAllPorts()
{
    gStopped.store(true);
    Station* const* stations = gStations.load();
    const size_t count = gStationCount.load();
    for (size_t i = 0; stations && i < count; ++i)
        stations[i]->RequestCancel();
}

int RunOnAllPorts(const Options& options, const StartOptions& start, const ProductionOptions& production)
{
    std::vector<Port> ports;
    std::string error;
    if (!AttachedPorts(options.programmer, ports, error)) {
        std::fprintf(stderr, "morsk-cli: %s\n", error.c_str());
        return kExitFailed;
    }
    if (ports.empty()) {
        std::fprintf(stderr, "morsk-cli: no programmer attached\n");
        return kExitFailed;
    }

    // Made here, so that the signal handler can reach the stations; each
    // is used by its own thread only, and goes after it ended. The stations
    // go before their sinks.
    std::mutex output;
    std::vector<std::unique_ptr<ConsoleUi>> uis;
    std::vector<std::unique_ptr<Station>> owned;
    std::vector<Station*> stations;
    for (const Port& port : ports) {
        uis.push_back(std::make_unique<ConsoleUi>(port.name, output));
        owned.push_back(std::make_unique<Station>());
        stations.push_back(owned.back().get());
    }
    gStations.store(stations.data());
    gStationCount.store(stations.size());
    if (gStopped.load())  // a stop before the list was there
        StopAllPorts();

    std::vector<PortResult> results(ports.size());
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < ports.size(); ++i)
            threads.emplace_back(RunPort, std::ref(*stations[i]), std::ref(*uis[i]), std::cref(ports[i]),
                                 std::cref(options), std::cref(start), production, std::ref(results[i]));
    }
    gStationCount.store(0);
    gStations.store(nullptr);

    unsigned long passed = 0, failed = 0;
    bool ok = true;
    for (const PortResult& r : results) {
        passed += r.passed;
        failed += r.failed;
        ok = ok && r.ok;
    }
    // The watch ends only when stopped; an auto run may have been.
    const bool stopped = options.commands[0][0] == "watch" || gStopped.load();
    std::printf("%s\n", Translate(Format(stopped ? "已停止: 成功 %lu, 失败 %lu" : "合计: 成功 %lu, 失败 %lu", passed,
                                         failed))
                            .c_str());
    std::fflush(stdout);
    return ok ? kExitOk : kExitFailed;
}

}  // namespace morsk::cli
