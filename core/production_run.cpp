#include "production_run.h"
#include "signature.h"

#include "auto_sequence.h"
#include "chip_operations.h"
#include "ini_file.h"
#include "text_util.h"

#include <utility>

namespace morsk {

bool ReadProductionOptions(const std::string& settingsFile, ProductionOptions& options, std::string& error)
{
    if (!ReadSerialConfig(settingsFile, options.serial, error))
        return false;
    const IniFile ini(settingsFile);
    options.logFile = ini.ReadString(kLogSection, "File").value_or("");
    options.counterSection = kSerialSection;  // a job's own counter no longer
    options.jobId.clear();                    // nor its pool
    options.line.database = ini.ReadString(kLineSection, "Database").value_or("");
    options.line.pool = ini.ReadString(kLineSection, "Pool").value_or("");
    options.line.station = ini.ReadString(kLineSection, "Station").value_or("");
    options.line.journal = ini.ReadString(kLineSection, "Journal").value_or("");
    return OpenLineStore(settingsFile, options, error);
}

bool OpenLineStore(const std::string& settingsFile, ProductionOptions& options, std::string& error)
{
    options.lineStore.reset();
    if (options.line.database.empty())
        return true;
    options.lineStore = OpenLineDatabase(options.line, options.jobId, settingsFile, error);
    return options.lineStore != nullptr;
}

bool SaveProductionOptions(const std::string& settingsFile, const ProductionOptions& options,
                           std::optional<uint64_t> newNext, std::string& error)
{
    const SerialConfig& serial = options.serial;
    if (serial.enabled && !serial.address) {
        error = Report(ReportCode::SerialNoAddress).Render(Language::Chinese);
        return false;
    }
    std::vector<std::string> logged;
    if (newNext && !options.logFile.empty() && !ReadLoggedSerials(options.logFile, logged, error))
        return false;
    return IniFile(settingsFile).Update(
        [&](std::vector<IniFile::Change>& changes, std::string& why) {
            changes = SerialConfigChanges(serial);
            changes.push_back({kLogSection, "File", options.logFile});
            if (!newNext)
                return true;
            for (const std::string& text : logged) {
                uint64_t used = 0;
                if (ParseSerialNumber(text, used) && used >= *newNext && (used - *newNext) % serial.step == 0) {
                    why = Report(ReportCode::SerialAlreadyUsed, {static_cast<unsigned long long>(used), options.logFile})
                              .Render(Language::Chinese);
                    return false;
                }
            }
            changes.push_back({kSerialSection, "Next", std::to_string(*newNext)});
            changes.push_back({kSerialSection, "Returned", ""});
            return true;
        },
        error);
}

ProductionRun::ProductionRun(Station& station, ProductionOptions& options)
    : station_(station), options_(options), start_(std::chrono::steady_clock::now())
{
    AppState& app = station_.app();
    app.record = RunRecord{};
    app.record.active = true;
    // Until this run takes a number of its own, verify leaves the chip's
    // number alone.
    const SerialConfig& serial = options_.serial;
    if (serial.enabled && serial.address)
        app.chipSerialPlace = AppState::SerialPlace{serial.memory == MemoryKind::Eeprom, *serial.address,
                                                    static_cast<uint32_t>(serial.size)};
}

ProductionRun::~ProductionRun()
{
    if (!finished_)
        Finish(false);
}

ProductionStore& ProductionRun::Store()
{
    if (options_.lineStore)
        return *options_.lineStore;
    if (!fileStore_)
        fileStore_.emplace(station_.app().paths.settingsFile, options_.counterSection, options_.logFile, options_.serial);
    return *fileStore_;
}

bool ProductionRun::TakeSerial()
{
    if (!taken_) {
        taken_ = true;
        takenOk_ = Take();
    }
    return takenOk_;
}

bool ProductionRun::Take()
{
    AppState& app = station_.app();
    // A run whose outcome the line could not take is not started; nor is
    // one of a line whose database could not be opened: the local counter
    // would hand out the line's numbers a second time.
    std::string why;
    const bool unopened = !options_.line.database.empty() && !options_.lineStore;
    if (unopened)
        LineDatabase::CheckUri(options_.line.database, why);  // the reason
    if (unopened || (options_.lineStore && !options_.lineStore->Ready(why))) {
        app.Say({ReportCode::LineDbUnreachable, {ReportArg::Own(why)}});
        app.Say(ReportCode::NothingWritten);
        lineRefused_ = true;
        return false;
    }
    if (!options_.serial.enabled)
        return true;
    const SerialConfig& config = options_.serial;
    uint64_t number = config.next;
    std::optional<Report> refusal;
    // Before a number is taken: a place that cannot hold one costs none.
    if (!CheckSerialPlace(config, app.profile, app.buffer, refusal)) {
        app.Say(*refusal);
        app.Say(ReportCode::NothingWritten);
        return false;
    }
    if (std::string error; options_.sharedCounter && !Store().Reserve(config, number, error)) {
        app.Say({ReportCode::NoSerialNumber, {ReportArg::Own(error)}});
        app.Say(ReportCode::NothingWritten);
        return false;
    }
    number_ = number;
    if (!CheckSerialFits(config, app.profile, number, refusal)) {
        app.Say(*refusal);
        app.Say(ReportCode::NothingWritten);
        return false;  // Finish gives the number back
    }
    patch_.eeprom = config.memory == MemoryKind::Eeprom;
    patch_.address = *config.address;
    patch_.bytes = EncodeSerial(config, number);
    patch_.number = number;
    patched_ = app.buffer;
    std::vector<uint8_t>& image = patch_.eeprom ? patched_.eeprom : patched_.flash;
    std::copy(patch_.bytes.begin(), patch_.bytes.end(), image.begin() + *config.address);
    app.programImages = &patched_;
    app.serial = &patch_;
    app.serialSent = false;
    app.chipSerialPlace.reset();  // the chip gets this run's number
    return true;
}

bool RunNumberedAuto(ProductionRun& run, AppState& app, ProgrammerLink& link)
{
    // A number is not taken for a run that will not start. A sequence
    // without a program step writes no number: it takes none (nor claims
    // one for the chip), and its verify leaves the chip's own.
    const bool programs = SequencePrograms(app.settings.autoSequence);
    if (programs && !ChipOperations(app, link).ImageFitsChip())
        return false;
    if (!programs)
        return RunAuto(app, link);
    // The number is taken once the chip in the socket has been identified:
    // an empty socket or another chip costs none (and leaves no gap).
    app.chipIdentified = [&run] { return run.TakeSerial(); };
    const bool ok = RunAuto(app, link);
    app.chipIdentified = nullptr;
    return ok;
}

bool ProductionRun::Finish(bool ok)
{
    if (finished_)
        return ok;
    finished_ = true;
    AppState& app = station_.app();
    const RunRecord record = app.record;
    app.record.active = false;
    if (!ok)
        failure_ = record.firstFailure ? *record.firstFailure
                   : record.lastReport ? *record.lastReport
                                       : Report(ReportCode::AutoFailed);
    app.programImages = nullptr;
    app.serial = nullptr;
    app.chipSerialPlace.reset();
    const bool sent = std::exchange(app.serialSent, false);
    // No chip was touched and no number taken: there is no chip's outcome
    // to record, and a record kept for later would count a failed chip
    // that never was (in a database this call perhaps never named).
    if (lineRefused_)
        return false;

    LogEntry e;
    e.time = IsoTimeNow();
    e.host = HostName();
    e.port = station_.session().PortName();
    e.chip = std::string(app.profile.manufacturer) + "/" + app.profile.deviceName;
    if (record.signatureRead)
        e.signature = Signature::From(record.signature).Text();
    e.file = app.file.fileName;
    e.checksum = Format("%08X", app.buffer.checksum);
    e.steps = steps_;
    e.result = ok ? "ok" : failure_.Render();
    e.code = ok ? "ok" : failure_.Cause().name();
    e.job = app.job.id;
    e.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();

    RunOutcome outcome;
    outcome.jobId = options_.jobId;
    outcome.station = options_.line.station.empty() ? e.host : options_.line.station;
    // A number may have reached the chip once a write carried it: then it
    // is the chip's, passed or not, and is never handed out again. Only a
    // number that provably stayed off the chip goes back.
    outcome.fate = ok ? SerialFate::Used : sent ? SerialFate::Spoiled : SerialFate::Returned;
    if (number_) {
        if (outcome.fate != SerialFate::Returned)
            e.serial = std::to_string(*number_);
        if (options_.sharedCounter)
            outcome.number = number_;
        else if (outcome.fate != SerialFate::Returned)
            options_.serial.next = *number_ + options_.serial.step;
    }
    outcome.entry = e;
    SettleNotes notes;
    const bool recorded = Store().Settle(outcome, notes);
    if (number_) {
        const std::string n = std::to_string(*number_);
        if (outcome.fate == SerialFate::Used)
            app.Say({ReportCode::SerialNumber, {n}});
        else if (outcome.fate == SerialFate::Spoiled)
            app.Say({ReportCode::SerialUsedUp, {n}});
        else if (!notes.numberNotReturned.empty())
            app.Say({ReportCode::SerialNotReturned, {n, ReportArg::Own(notes.numberNotReturned)}});
        else
            app.Say({ReportCode::SerialKept, {n}});
    }
    if (!notes.journal.empty())
        app.Say({ReportCode::LineJournaled, {notes.journal}});
    if (!recorded) {
        failure_ = Report(ReportCode::LogFailed, {ReportArg::Own(notes.notRecorded)});
        app.Say(failure_);
        return false;
    }
    return ok;
}

}  // namespace morsk
