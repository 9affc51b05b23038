/*
 * Runs the gang's work for one programmer. AttachedPorts and PortFilter name and pick programmers
 * on the bus, and ChipInSocket says what a socket holds. RunGangAuto and RunGangWatch each Claim
 * the station, call BeginOperation, then CarryStop, do their work and Release. CarryStop must
 * follow BeginOperation, which clears the station's cancel. A refused Claim is said as
 * ProgrammerInUse, and nothing runs.
 */
#include "gang_run.h"

#include <chrono>
#include <thread>

#include "auto_sequence.h"
#include "chip_families.h"
#include "identify.h"
#include "programmer_ports.h"
#include "programming_cycle.h"
#include "text_util.h"
#include "translate.h"

namespace morsk {

std::vector<std::string> AttachedPorts(UsbBackend& backend)
{
    std::vector<std::string> ports;
    std::vector<UsbBus> buses;
    // A backend that fails to start or to scan gives an empty list, the same as a bus with no
    // programmers.
    if (backend.Init() != 0 || backend.ScanBuses(buses) != 0)
        return ports;
    for (const UsbBus& bus : buses)
        for (const UsbDeviceInfo& device : bus)
            if (IsProgrammer(device))
                ports.push_back(!device.portPath.empty() ? device.portPath
                                                         : Format("%u:%u", device.busNumber, device.address));
    return ports;
}

DeviceFilter PortFilter(const std::string& port)
{
    DeviceFilter filter;
    // Text that DeviceFilter::Parse rejects is taken whole as a port path.
    if (!DeviceFilter::Parse(port, filter))
        filter.portPath = port;
    return filter;
}

std::string ChipInSocket(Station& station)
{
    AppState& app = station.app();
    ProgrammerLink& link = station.link();
    Signature signature;
    bool read;
    {
        ProgrammingCycle cycle(link);
        if (!cycle.entered())
            return Translate("编程器无响应");
        read = link.ReadSignature(signature) == 1;
    }
    // The same test as the watch's probe: a failed read, or a signature the family calls empty, is
    // an empty socket.
    if (!read || TraitsOf(app.profile).EmptySocket(signature))
        return Translate("插座为空");
    if (signature.Is(app.profile.signature))
        return std::string(app.profile.manufacturer) + "/" + app.profile.deviceName;
    std::string names;
    for (const ChipMatch& m : ChipsWithSignature(app.paths.deviceList, app.profile.family, signature))
        names += (names.empty() ? "" : ", ") + m.manufacturer + "/" + m.device;
    return signature.Text() + (names.empty() ? std::string() : " (" + names + ")");
}

namespace {

// After BeginOperation, which clears the station's own flag: a stop that
// came earlier still holds.
void CarryStop(Station& station, const std::atomic<bool>& stop)
{
    if (stop.load())
        station.RequestCancel();
}

}  // namespace

GangRunResult RunGangAuto(Station& station, ProductionOptions& options, const std::atomic<bool>& stop,
                          const std::function<void(const std::string&)>& chipFound)
{
    GangRunResult result;
    AppState& app = station.app();
    std::string error;
    // A stop before the start returns Cancelled without claiming the programmer.
    if (stop.load()) {
        result.kind = GangRunResult::Kind::Cancelled;
        return result;
    }
    if (!station.Claim(error)) {
        app.Say(ReportCode::ProgrammerInUse);
        app.link.diagnostics->Write("Warning: " + error + "\n");
        // The kind stays NotRun; only the failure says why.
        result.failure = Report(ReportCode::ProgrammerInUse);
        return result;
    }
    station.BeginOperation();
    CarryStop(station, stop);
    if (chipFound)
        chipFound(ChipInSocket(station));
    bool ok;
    bool cancelled;
    {
        ProductionRun run(station, options);
        run.AddStep("auto: " + AutoStepNames(app.settings.autoSequence));
        ok = RunNumberedAuto(run, app, station.link());
        // Said before the log line is written, so that the line names it.
        cancelled = station.EndOperation() || (!ok && stop.load());
        // Finish gets a pass only when the run passed and was not cancelled. The run object is
        // gone before Release, so all of its work happens under the lock.
        ok = run.Finish(ok && !cancelled);
        result.serial = run.serial();
        if (!ok)
            result.failure = run.failure();
    }
    station.Release();
    result.kind = ok ? GangRunResult::Kind::Passed
                  : cancelled ? GangRunResult::Kind::Cancelled
                              : GangRunResult::Kind::Failed;
    // Only a pass keeps a serial.
    if (!ok)
        result.serial.reset();
    return result;
}

void RunGangWatch(Station& station, ProductionOptions& options, const std::atomic<bool>& stop,
                  const std::function<void(int chip)>& runStarted,
                  const std::function<void(const WatchEvent&)>& onEvent)
{
    AppState& app = station.app();
    std::string error;
    if (stop.load())
        return;
    if (!station.Claim(error)) {
        app.Say(ReportCode::ProgrammerInUse);
        app.link.diagnostics->Write("Warning: " + error + "\n");
        return;
    }
    station.BeginOperation();
    CarryStop(station, stop);
    ChipWatch watch(station, options);
    watch.onRunStart = runStarted;
    // The loop watches the link's cancel request, which CarryStop set for a stop that came before
    // the start.
    while (!app.link.CancelRequested()) {
        const WatchEvent event = watch.Poll();
        station.ReportOpenRefusal();
        if (onEvent)
            onEvent(event);
        // The pause between polls, cut short by a stop.
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchPollMs);
        // Sleeping in 10 ms slices lets a cancel end the wait within about 10 ms instead of the
        // full 333 ms.
        while (!app.link.CancelRequested() && std::chrono::steady_clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    station.Release();
}

}  // namespace morsk
