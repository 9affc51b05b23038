#include "chip_watch.h"

#include <chrono>

#include "auto_sequence.h"
#include "chip_families.h"
#include "programming_cycle.h"
#include "identify.h"
#include "text_util.h"

namespace morsk {

ChipWatch::ChipWatch(Station& station, ProductionOptions& options) : station_(station), options_(options) {}

ChipWatch::Probe ChipWatch::ProbeSocket(Signature& signature)
{
    ProgrammerLink& link = station_.link();
    bool read;
    {
        ProgrammingCycle cycle(link);
        if (!cycle.entered())
            return Probe::NoProgrammer;
        read = link.ReadSignature(signature) == 1;
    }
    if (!read || TraitsOf(station_.app().profile).EmptySocket(signature))
        return Probe::Empty;
    return Probe::Chip;
}

WatchEvent ChipWatch::Poll()
{
    WatchEvent event;
    Signature signature;
    const Probe probe = ProbeSocket(signature);
    if (probe == Probe::NoProgrammer) {
        if (!programmerLost_) {
            programmerLost_ = true;
            event.kind = WatchEvent::Kind::ProgrammerLost;
        }
        return event;
    }
    if (programmerLost_) {
        programmerLost_ = false;
        event.kind = WatchEvent::Kind::ProgrammerBack;
        return event;
    }
    if (!armed_) {
        if (probe == Probe::Empty) {
            armed_ = true;
            event.kind = WatchEvent::Kind::Removed;
        }
        return event;
    }
    if (probe == Probe::Empty || station_.app().link.CancelRequested())
        return event;
    armed_ = false;  // whatever happens now, this chip is done with
    event.signature = signature.Text();
    if (!signature.Is(station_.app().profile.signature)) {
        event.kind = WatchEvent::Kind::WrongChip;
        event.detail = ChipNames(ChipsWithSignature(station_.app().paths.deviceList, station_.app().profile.family,
                                                    signature));
        return event;
    }
    return RunChip(event.signature);
}

WatchEvent ChipWatch::RunChip(const std::string& signature)
{
    AppState& app = station_.app();
    const auto start = std::chrono::steady_clock::now();
    WatchEvent event;
    event.chip = ++chips_;
    event.signature = signature;
    // Each chip is a run of its own; a stop request stays for the caller.
    app.link.cancelled = false;
    app.link.cancelReported = false;
    app.link.chipChanged = false;
    if (onRunStart)
        onRunStart(event.chip);
    bool ok;
    {
        ProductionRun run(station_, options_);
        run.AddStep(AutoStepNames(app.settings.autoSequence));
        ok = RunNumberedAuto(run, app, station_.link());
        if (station_.EndOperation())
            ok = false;
        ok = run.Finish(ok);
        if (ok)
            event.serial = run.serial();
        else
            event.detail = run.failure();
    }
    event.kind = ok ? WatchEvent::Kind::Passed : WatchEvent::Kind::Failed;
    event.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return event;
}

std::string WatchLine(const WatchEvent& e, const AppState& app)
{
    const std::string chip = std::string(app.profile.manufacturer) + "/" + app.profile.deviceName;
    switch (e.kind) {
    case WatchEvent::Kind::Passed:
        return Format("通过 #%d %s", e.chip, chip.c_str()) +
               (e.serial ? std::string(" ") + kSerialLine + std::to_string(*e.serial) : std::string()) +
               Format(" (%lld ms)", e.milliseconds);
    case WatchEvent::Kind::Failed:
        return Format("失败 #%d %s: %s (%lld ms)", e.chip, chip.c_str(), e.detail.c_str(), e.milliseconds);
    case WatchEvent::Kind::WrongChip:
        return "不是所选的器件, 没有编程: 器件ID:" + e.signature + (e.detail.empty() ? "" : " (" + e.detail + ")");
    case WatchEvent::Kind::ProgrammerLost:
        return kProgrammerInitFailedLine;
    default:
        return {};
    }
}

}  // namespace morsk
