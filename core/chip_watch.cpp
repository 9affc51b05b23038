/*
 * Watches one programmer's socket: Poll probes it in a short programming cycle and keeps two flags
 * between polls. programmerLost_ makes a silent programmer be reported once, and its return once.
 * armed_ is cleared as soon as a chip is taken up, right or wrong, and set again only by a poll
 * that finds the socket empty, so a chip left in is not run twice. RunChip does the auto run, and
 * WatchLine turns an event into its line.
 */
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
        // The cycle is left at the end of this block, before the verdict, so the probe holds
        // programming mode only for the signature read.
        ProgrammingCycle cycle(link);
        if (!cycle.entered())
            return Probe::NoProgrammer;
        read = link.ReadSignature(signature) == 1;
    }
    // A failed read counts as an empty socket, as does any signature the selected family's traits
    // call empty.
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
    // The poll on which the programmer answers again reports only its return; a chip in the socket
    // is taken up on the next poll.
    if (programmerLost_) {
        programmerLost_ = false;
        event.kind = WatchEvent::Kind::ProgrammerBack;
        return event;
    }
    // While disarmed, a chip that is present is the one already handled, so nothing is said until
    // the socket reads empty.
    if (!armed_) {
        if (probe == Probe::Empty) {
            armed_ = true;
            event.kind = WatchEvent::Kind::Removed;
        }
        return event;
    }
    // With a cancel requested no new run starts, though the watch stays armed for a later poll.
    if (probe == Probe::Empty || station_.app().link.CancelRequested())
        return event;
    armed_ = false;  // whatever happens now, this chip is done with
    event.signature = signature.Text();
    if (!signature.Is(station_.app().profile.signature)) {
        event.kind = WatchEvent::Kind::WrongChip;
        for (const ChipMatch& m : ChipsWithSignature(station_.app().paths.deviceList, station_.app().profile.family,
                                                     signature))
            event.chips.push_back(m.manufacturer + "/" + m.device);
        return event;
    }
    return RunChip(event.signature);
}

WatchEvent ChipWatch::RunChip(const std::string& signature)
{
    AppState& app = station_.app();
    const auto start = std::chrono::steady_clock::now();
    WatchEvent event;
    // Counted before the run, so a failed run takes a number too: the third chip is 3 whatever its
    // outcome.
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
        // An EndOperation that returns true fails the run even when every step passed.
        if (station_.EndOperation())
            ok = false;
        // Finish has the last say on the outcome; the serial is kept only for a pass.
        ok = run.Finish(ok);
        if (ok)
            event.serial = run.serial();
        else
            event.failure = run.failure();
    }
    event.kind = ok ? WatchEvent::Kind::Passed : WatchEvent::Kind::Failed;
    event.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return event;
}

std::optional<Report> WatchLine(const WatchEvent& e, const AppState& app)
{
    const std::string chip = std::string(app.profile.manufacturer) + "/" + app.profile.deviceName;
    switch (e.kind) {
    case WatchEvent::Kind::Passed:
        if (e.serial)
            return Report(ReportCode::ChipPassedWithSerial, {e.chip, chip, std::to_string(*e.serial), e.milliseconds});
        return Report(ReportCode::ChipPassed, {e.chip, chip, e.milliseconds});
    case WatchEvent::Kind::Failed:
        return Report(ReportCode::ChipFailed,
                      {e.chip, chip, e.failure ? *e.failure : Report(ReportCode::AutoFailed), e.milliseconds});
    case WatchEvent::Kind::WrongChip:
        if (e.chips.empty())
            return Report(ReportCode::NotSelectedChip, {e.signature});
        return Report(ReportCode::NotSelectedChipNamed, {e.signature, ReportArg::List(e.chips)});
    case WatchEvent::Kind::ProgrammerLost:
        return Report(ReportCode::ProgrammerInitFailed);
    // None, Removed and ProgrammerBack give no line.
    default:
        return std::nullopt;
    }
}

}  // namespace morsk
