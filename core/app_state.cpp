/*
 * Keeps the run-wide AppState consistent as operations happen. Say passes a report through the
 * link's waiting lines, the run record and the status sink. The free functions pair each change to
 * the buffer, file or chip with a matching reset of the job, the file line and the modified flag.
 * StartUp resolves paths, the device list and an optional command-line chip, then loads settings,
 * clears the buffer and attaches the ISP clock memory. Most functions end in RefreshChecksum, so
 * the checksum line reflects bufferModified as it was set just before.
 */
#include "app_state.h"

#include <algorithm>
#include <span>
#include <utility>

#include "byte_util.h"
#include "text_util.h"

namespace morsk {

void AppState::Say(const Report& report)
{
    // What the link found out on the way (the programmer, its clock) comes
    // before the line of the operation.
    if (!link.pendingLines.empty()) {
        // Taking the lines out first empties the queue, so the recursive Say calls below find it
        // empty and no waiting line is said twice.
        const std::vector<Report> lines = std::exchange(link.pendingLines, {});
        for (const Report& line : lines)
            Say(line);
    }
    // Only the first failure of an active run is kept, while lastReport is overwritten on each
    // report.
    if (record.active && !record.firstFailure && report.outcome() == Outcome::Failure)
        record.firstFailure = report;
    if (record.active)
        record.lastReport = report;
    status->AddReport(report);
    // The reason goes through Say as well, so it is recorded and shown right after the failure
    // line, and only when the link noted a failure.
    if (explainLinkFailures && report.code() == ReportCode::ProgrammerInitFailed &&
        link.lastFailure != LinkFailure::None)
        Say(LinkFailureLine(link.lastFailure));
}

void AppState::ShowCounters()
{
    status->ShowCounters(successCount, failureCount);
}

void AppState::AttachUi(StatusSink* statusSink, Notifier* notifierSink, ProgressSink* progressSink,
                        DiagnosticSink* diagnosticSink)
{
    if (statusSink)
        status = statusSink;
    if (notifierSink)
        notifier = notifierSink;
    if (progressSink)
        link.progress = progressSink;
    if (diagnosticSink)
        link.diagnostics = diagnosticSink;
}

bool ChipCommandsAllowed(const AppState& app)
{
    return app.profileLoaded && IsDrivenChip(app.profile);
}

bool UpdateReadiness(AppState& app)
{
    const bool ready = ChipCommandsAllowed(app);
    app.status->SetOperationsEnabled(ready);
    // Each call adds one readiness line, Ready or Unsupported.
    app.Say(ready ? ReportCode::Ready : ReportCode::Unsupported);
    return ready;
}

void RefreshChecksum(AppState& app)
{
    // While bufferModified is set, kModifiedMark is appended to the shown path.
    UpdateChecksum(app.buffer, app.profile, app.file.shownPath + (app.bufferModified ? kModifiedMark : ""),
                   *app.status);
}

void TakeEditedView(AppState& app, std::span<const uint8_t> edited)
{
    // Only used bytes are compared: flash plus EEPROM size, capped at the edited span's length.
    // For example, 8192 + 512 against a 10000-byte span compares 8704 bytes.
    const uint32_t used = std::min<uint32_t>(UsedFlash(app.profile) + UsedEeprom(app.profile),
                                             static_cast<uint32_t>(edited.size()));
    // A differing byte means the images no longer match the opened job, so the job is dropped and
    // the buffer is marked modified.
    if (!std::equal(edited.begin(), edited.begin() + used, app.buffer.view.begin())) {
        app.bufferModified = true;
        app.job = {};
    }
    // The edited view is applied whether or not a used byte differed.
    ApplyEditedView(app.buffer, app.profile, edited);
    RefreshChecksum(app);
}

void ShowSavedFile(AppState& app, const std::string& path)
{
    app.file.fileName = FileNameOf(path);
    app.file.extension = UpperExtension(path);
    // Both paths become the saved path, which replaces a label set by ShowDataFromChip.
    app.file.fullPath = app.file.shownPath = path;
    app.bufferModified = false;
    RefreshChecksum(app);
}

namespace {

// All matches name the same manufacturer and device, letter for letter
// (a list may repeat a line).
bool UniqueSpelling(const std::vector<ManufacturerEntry>& list, const std::vector<std::pair<int, int>>& matches)
{
    const auto name = [&list](const std::pair<int, int>& m) {
        const ManufacturerEntry& e = list[static_cast<size_t>(m.first)];
        return e.name + "/" + e.devices[static_cast<size_t>(m.second)];
    };
    // all_of on an empty list never calls the lambda and returns true, so matches[0] is not read;
    // the caller rejects an empty list before calling.
    return std::all_of(matches.begin(), matches.end(), [&](const auto& m) { return name(m) == name(matches[0]); });
}

}  // namespace

StartResult StartUp(AppState& app, const std::string& workDir, const StartOptions& options)
{
    // Explicit paths win; otherwise the paths are built from workDir.
    app.paths = options.paths.value_or(BuildPaths(workDir));
    StartResult result = StartResult::Started;
    std::vector<ManufacturerEntry> list;
    std::optional<ChipIndexes> chip;
    // A missing or empty device list only sets the result, and start-up still loads settings and
    // clears the buffer.
    if (!ReadDeviceNames(app.paths.deviceList, list)) {
        result = StartResult::NoDeviceList;
    } else if (!HasEnabledDevice(list)) {
        result = StartResult::EmptyDeviceList;
    } else if (options.chip) {
        ChipIndexes found;
        // The exact spelling is tried first. Case-insensitive matches are accepted only when all
        // of them spell one name: two "ATMEL/ATMEGA8" lines pass, but "ATMEL/ATMEGA8" with
        // "Atmel/ATmega8" does not.
        if (!FindDevice(list, options.chip->first, options.chip->second, found.manufIndex, found.deviceIndex)) {
            // "atmel/atmega8" names ATMEL/ATMEGA8 when no other chip is
            // spelt that way in another case.
            const auto matches = FindDevicesIgnoringCase(list, options.chip->first, options.chip->second);
            if (matches.empty() || !UniqueSpelling(list, matches))
                return StartResult::UnknownChip;
            found = {matches[0].first, matches[0].second};
        }
        chip = found;
    }
    // Only a return of 1 counts as loaded. Anything else leaves profileLoaded false, so
    // ChipCommandsAllowed refuses.
    app.profileLoaded = LoadSettings(app.paths, app.settings, app.profile, *app.notifier, *app.status,
                                     chip) == 1;
    ClearImages(app.buffer, app.profile, ClearSelector::All);
    RefreshChecksum(app);
    if (options.readiness) {
        UpdateReadiness(app);
        app.ShowCounters();
    }
    app.link.linkOption = 0;
    AttachIspClockMemory(app);
    return result;
}

void AttachIspClockMemory(AppState& app)
{
    // Both lambdas capture this copy by value, so they keep the path even if app.paths changes
    // later.
    const std::string file = app.paths.settingsFile;
    app.link.ispClockHz = ReadIspClockChoice(file);
    app.link.recallClock = [file](const std::string& chip) { return ReadFoundIspClock(file, chip); };
    // A file that cannot be written only costs the search next time.
    app.link.rememberClock = [file](const std::string& chip, uint32_t hz) { SaveFoundIspClock(file, chip, hz); };
}

void ChangeChip(AppState& app, int manufIndex, int deviceIndex)
{
    // A chip change invalidates the open job.
    app.job = {};
    app.settings.manufIndex = manufIndex;
    app.settings.deviceIndex = deviceIndex;
    // A failed save is reported, but the change still goes ahead.
    SaidIfNotSaved(app, SaveChipSelection(app.paths, app.settings));
    app.profileLoaded = LoadChipProfile(app.profile, app.paths.deviceList, manufIndex, deviceIndex,
                                        *app.notifier) == 1;
    UpdateReadiness(app);
    app.status->SetChipLine(ChipLine(app.profile, ChipLineStyle::AfterChange));
    if (app.settings.clearOnChipChange) {
        ClearImages(app.buffer, app.profile, ClearSelector::All);
        app.file = {};
        app.bufferModified = false;
    }
    // The view takes the new sizes at once, so the checksum line and the
    // buffer editor describe what a program would write.
    ComposeView(app.buffer, app.profile);
    RefreshChecksum(app);
    // Without a clear, the images may hold data past the new chip's sizes; this is reported but
    // not cut off.
    if (!ImageBeyondChipReason(app).empty())
        app.Say(ReportCode::BufferBeyondChip);
}

std::string ImageBeyondChipReason(const AppState& app)
{
    // The last byte other than 0xFF past the chip's size, if any.
    const auto beyond = [](const std::vector<uint8_t>& image, uint32_t used) -> std::optional<uint64_t> {
        // The search runs backwards from the image end down to index `used`, so only bytes at or
        // past the chip size count. For example, with size 10, used 8 and the last non-0xFF byte
        // at 9, rend()-last is 10, which gives 9.
        const auto last = std::find_if(image.rbegin(), image.rend() - used, [](uint8_t b) { return b != kErasedByte; });
        if (last == image.rend() - used)
            return std::nullopt;
        return static_cast<uint64_t>(image.rend() - last) - 1;
    };
    // Flash is checked first, and only the first problem found is described.
    if (const auto highest = beyond(app.buffer.flash, UsedFlash(app.profile)))
        return SizeReason(*highest, "flash", UsedFlash(app.profile), app.profile);
    if (const auto highest = beyond(app.buffer.eeprom, UsedEeprom(app.profile)))
        return SizeReason(*highest, "EEPROM", UsedEeprom(app.profile), app.profile);
    return {};
}

bool BufferBlank(const AppState& app)
{
    // first() needs each image to be at least as long as its used size.
    return AllErased(std::span<const uint8_t>(app.buffer.flash).first(UsedFlash(app.profile))) &&
           AllErased(std::span<const uint8_t>(app.buffer.eeprom).first(UsedEeprom(app.profile)));
}

bool SaidIfNotSaved(AppState& app, bool saved)
{
    if (!saved)
        app.Say(ReportCode::SettingsNotSaved);
    return saved;
}

LoadResult LoadFile(AppState& app, const std::string& path)
{
    std::string note;
    // With the option on, a load starts from an erased buffer; a refused
    // file still changes nothing.
    DataBuffer cleared;  // all 0xFF
    // Without clearOnLoad the loader writes into app.buffer directly.
    DataBuffer& target = app.settings.clearOnLoad ? cleared : app.buffer;
    // The loader shows the new checksum line, which must not carry the mark.
    const bool wasModified = std::exchange(app.bufferModified, false);
    const LoadResult result =
        LoadProgramFile(path, app.file, target, app.profile, *app.notifier, *app.status, &note);
    if (result != LoadResult::Loaded) {
        // A refused load restores the flag, so an unsaved edit stays marked.
        app.bufferModified = wasModified;
        return result;
    }
    if (app.settings.clearOnLoad)
        app.buffer = std::move(cleared);
    app.job = {};
    if (!note.empty())
        app.Say({ReportCode::Note, {ReportArg::Own(note)}});
    return result;
}

void ResetCounters(AppState& app)
{
    app.successCount = 0;
    app.failureCount = 0;
    app.ShowCounters();
}

void ClearBuffer(AppState& app)
{
    ClearImages(app.buffer, app.profile, ClearSelector::All);
    ShowClearedBuffer(app);
}

void ShowDataFromChip(AppState& app)
{
    app.job = {};
    app.file = {};
    app.bufferModified = false;
    // The file is reset first, so only this label and no file name remains.
    app.file.shownPath = std::string("(读自器件 ") + app.profile.deviceName + ")";
    RefreshChecksum(app);
}

void ShowClearedBuffer(AppState& app)
{
    app.job = {};
    app.file = {};
    app.bufferModified = false;
    RefreshChecksum(app);
}

}  // namespace morsk
