/*
 * Implements morsk-cli's commands and the table that the parser, the help and the shell docs read.
 * CommandSpecs gives each command a name, an argument count, an optional check the parser runs on
 * the arguments before anything executes, a run function taking the Context and the arguments, and
 * help text; FindCommandSpec looks one up by name. Run functions print results on standard output,
 * errors on standard error after "morsk-cli:", or status lines through app().Say, and return true
 * on success. Chip work goes through c.station: its operations, backups, link and USB session.
 * fuses-write, job-save with fuses and restore each compare the old and new fuse bytes with
 * RiskyFuseChanges and refuse a risky change unless --force was given.
 */
#include "commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "auto_sequence.h"
#include "chip_watch.h"
#include "command_line.h"
#include "fuse_model.h"
#include "fuse_transfer.h"
#include "identify.h"
#include "job_file.h"
#include "lockout_bits.h"
#include "line_report.h"
#include "program_file_saver.h"
#include "port_lock.h"
#include "programmer_ports.h"
#include "text_util.h"

namespace morsk::cli {

// One or two hexadecimal digits, with no prefix: "F" gives 15, "1A" gives 26; "" and "123" are
// refused. out is written only on success, and two digits top out at 255, so the cast never
// truncates.
bool ParseHexByte(const std::string& text, uint8_t& out)
{
    if (text.empty() || text.size() > 2)
        return false;
    unsigned value = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    out = static_cast<uint8_t>(value);
    return true;
}

// Names the settings file, its indexes and the device list, so the user can see which stored
// choice failed to resolve to a chip.
std::string NoChipText(const AppState& app)
{
    return Format("no chip is selected: ManufIndex=%d, DeviceIndex=%d in %s name no usable chip in %s; "
                  "choose one with --chip MANUF/DEVICE",
                  app.settings.manufIndex, app.settings.deviceIndex, app.paths.settingsFile.c_str(),
                  app.paths.deviceList.c_str());
}

// Loads in order and stops at the first failure; files loaded before it stay in the buffer.
// Refused content gives exit 1, and an unknown format or an unopenable file gives 2, matching the
// exit codes the help lists. -1 means all loaded.
int LoadFiles(AppState& app, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        switch (LoadFile(app, path)) {
        case LoadResult::Loaded:
            break;
        case LoadResult::Refused:
            return kExitFailed;
        case LoadResult::UnknownFormat:
        case LoadResult::CannotOpen:
            return kExitUsage;
        }
    }
    return -1;
}

namespace {

// Half a profile (the last manufacturer's name, no device) is no chip.
bool PrintProfile(const AppState& app)
{
    // Without a loaded profile nothing is printed on standard output, so a script never reads half
    // a profile.
    if (!app.profileLoaded) {
        std::fprintf(stderr, "morsk-cli: %s\n", NoChipText(app).c_str());
        return false;
    }
    const ChipProfile& p = app.profile;
    // Always prints 1 here, because the unloaded case has already returned.
    std::printf("loaded: %d\n", app.profileLoaded ? 1 : 0);
    std::printf("manufacturer: %s\n", p.manufacturer);
    std::printf("device: %s\n", p.deviceName);
    const FamilyTraits* family = TraitsOf(p.family);
    // A family with no traits entry is printed as "?" rather than failing the command.
    std::printf("family: %s\n", family ? family->name : "?");
    std::printf("signature: %s\n", Signature::From(p.signature).Text().c_str());
    std::printf("flash_size: %u\nflash_page: %u\n", p.flashSize, p.flashPageSize);
    std::printf("eeprom_size: %u\neeprom_page: %u\n", p.eepromSize, p.eepromPageSize);
    std::printf("fuses: %02X %02X %02X\n", p.fuseLow, p.fuseHigh, p.fuseExt);
    std::printf("fuse_defaults: %02X %02X %02X\n", p.fuseLowDefault, p.fuseHighDefault, p.fuseExtDefault);
    std::printf("lock: %02X\nlock_default: %02X\n", p.lock, p.lockDefault);
    std::printf("chip_line: %s\n", ChipLine(p, ChipLineStyle::StartUp).c_str());
    return true;
}

// Lists the programmers through the session's backend; with no backend the list stays empty and
// the command reports that no programmer is attached and still returns true.
bool ListAttached(Context& c)
{
    std::vector<ProgrammerPort> ports;
    std::string error;
    if (c.station.session().backend() && !ListProgrammers(*c.station.session().backend(), ports, error)) {
        std::fprintf(stderr, "morsk-cli: %s\n", error.c_str());
        return false;
    }
    // Keeps only the ports that --port selects; with no filter, Matches is expected to keep every
    // port.
    std::erase_if(ports, [&c](const ProgrammerPort& p) { return !c.port.Matches(p.device); });
    if (ports.empty()) {
        // The port filter is named in the message only when a path or a bus was given, so an
        // unfiltered run just says "no programmer attached".
        const bool filtered = !c.port.portPath.empty() || c.port.bus >= 0;
        std::fprintf(stderr, "no programmer attached%s\n", filtered ? (" at " + c.port.Describe()).c_str() : "");
    }
    for (const ProgrammerPort& p : ports) {
        std::string access = "ok";
        if (p.openError == kUsbErrorAccess)
            access = "no permission: install data/60-morsk-programmer.rules (README, \"Access to the "
                     "programmer without root\")";
        else if (!p.canOpen)
            access = "cannot open: " + UsbErrorText(p.openError);
        if (p.canOpen && !c.noProbe) {
            // Asking the firmware disturbs a run of another process: only
            // a programmer nobody holds is asked.
            PortLock lock;
            std::string busy;
            // A simulated session skips the lock, so its programmers are always probed. The lock
            // is keyed on the port path, or on "busB-addrA" when the port has no path.
            const bool real = !c.station.session().simulated();
            if (real && !lock.Acquire(p.device.portPath.empty() ? Format("bus%u-addr%u", p.device.busNumber,
                                                                         p.device.address)
                                                                  : p.device.portPath,
                                      p.device.portPath, busy))
                access += ", in use by another process";
            else
                access += ", " + DescribeFirmware(ProbeFirmware(*c.station.session().backend(), p.device));
        }
        // One line per port: path, three-digit bus and address, then the access text, such as "ok,
        // " followed by the firmware description.
        std::printf("%s bus %03u address %03u %s\n", p.device.portPath.c_str(), p.device.busNumber,
                    p.device.address, access.c_str());
    }
    return true;
}

// "program RSTDISBL and unprogram SPIEN".
std::string EnglishRisks(const std::vector<FuseRisk>& risks)
{
    // Joins the risks in English: one gives "program RSTDISBL", two give "A and B", three give "A,
    // B and C". The clock-select entry gets its own text because it is a field value, not one bit.
    std::string text;
    for (size_t i = 0; i < risks.size(); ++i) {
        if (i)
            text += i + 1 == risks.size() ? " and " : ", ";
        if (risks[i].bit == "CKSEL3..0")
            text += "set CKSEL3..0 to 0000 (external clock)";
        else
            text += (risks[i].programs ? "program " : "unprogram ") + risks[i].bit;
    }
    return text;
}

// Status lines for a fuse transfer that did not go through.
bool FuseOutcome(Context& c, FuseTransfer result, const FuseChipId& id, ReportCode failedLine)
{
    // Each failure prints its cause and then failedLine, except NoAnswer, which prints only
    // failedLine, and NoFuses, which prints only its own line. Done prints nothing and returns
    // true.
    switch (result) {
    case FuseTransfer::Done:
        return true;
    case FuseTransfer::NoProgrammer:
        c.app().Say(ReportCode::ProgrammerInitFailed);
        break;
    case FuseTransfer::WrongChip:
        c.app().Say(WrongChipLine(id.bytes));
        break;
    case FuseTransfer::NoChip:
        c.app().Say(ReportCode::NoChip);
        break;
    case FuseTransfer::NoAnswer:
        break;
    case FuseTransfer::NoFuses:
        c.app().Say(ReportCode::NoFuses);
        return false;
    }
    c.app().Say(failedLine);
    return false;
}


// Runs at parse time on the three arguments and names the first one that is not a hex byte.
std::string CheckFuseBytes(const Arguments& args)
{
    uint8_t b;
    for (const std::string& a : args)
        if (!ParseHexByte(a, b))
            return "fuses-write: not a hexadecimal byte: " + a;
    return {};
}

// The extension alone decides: it must map to a known program-file kind, or the command is refused
// before it runs.
std::string CheckSaveName(const Arguments& args)
{
    if (ProgramFileKindOf(args[0]) == ProgramFileKind::Unknown)
        return "save: the file name must end in .bin, .hex or .eep";
    return {};
}

bool ReadFuses(Context& c, const Arguments&)
{
    ChipProfile& p = c.app().profile;
    FuseChipId id;
    // The result and the chip's id go through FuseOutcome, so every failure prints the same status
    // lines as the other fuse paths.
    if (!FuseOutcome(c, ReadFuseBytes(p, c.app().failureCount, c.station.link(), &id), id, ReportCode::FuseReadFailed))
        return false;
    // Printed from the profile after the transfer, which is where the read left them.
    std::printf("fuses: %02X %02X %02X\n", p.fuseLow, p.fuseHigh, p.fuseExt);
    return true;
}

bool WriteFuses(Context& c, const Arguments& a)
{
    ChipProfile& p = c.app().profile;
    // A chip with no fuse bytes gets the same NoFuses line as a failed transfer, before any
    // comparison.
    if (!HasFuseBytes(p))
        return FuseOutcome(c, FuseTransfer::NoFuses, {}, ReportCode::FuseWriteFailed);
    // Compared with what an earlier fuses-read read, or else the list's
    // factory values.
    const uint8_t before[3] = {p.fuseLow, p.fuseHigh, p.fuseExt};
    uint8_t after[3];
    for (size_t i = 0; i < 3; ++i)
        ParseHexByte(a[i], after[i]);
    const std::vector<FuseRisk> risks = RiskyFuseChanges(p.deviceName, before, after);
    // With no risk found the write goes ahead without --force; with risks and no --force, nothing
    // is sent to the chip.
    if (!risks.empty() && !c.force) {
        std::fprintf(stderr,
                     "morsk-cli: fuses not written: this write would %s, after which this programmer "
                     "may no longer reach the chip; add --force to write it anyway\n",
                     EnglishRisks(risks).c_str());
        return false;
    }
    // The new bytes go into the profile before the transfer, since WriteFuseBytes takes the
    // profile.
    p.fuseLow = after[0];
    p.fuseHigh = after[1];
    p.fuseExt = after[2];
    FuseChipId id;
    if (!FuseOutcome(c, WriteFuseBytes(p, c.station.link(), &id), id, ReportCode::FuseWriteFailed))
        return false;
    std::printf("fuses written: %02X %02X %02X\n", p.fuseLow, p.fuseHigh, p.fuseExt);
    return true;
}

// The first line of the password file, or of standard input for "-".
bool ReadPassword(const std::string& source, std::string& password, std::string& why)
{
    // "-" reads standard input, which owned never holds, so only a file opened here is closed.
    FilePtr owned(source == "-" ? nullptr : std::fopen(source.c_str(), "rb"));
    std::FILE* in = source == "-" ? stdin : owned.get();
    if (!in) {
        why = source + ": " + std::strerror(errno);
        return false;
    }
    password.clear();
    // Reads to the first newline or the end of input. Only the first 1024 characters are kept,
    // while the rest of the line is still consumed.
    for (int ch; (ch = std::fgetc(in)) != EOF && ch != '\n';)
        if (password.size() < 1024)
            password += static_cast<char>(ch);
    // Drops one carriage return, so a CRLF file's "secret\r\n" yields "secret".
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.empty()) {
        why = source + ": no password in its first line";
        return false;
    }
    return true;
}

// Builds the job from the current state, names it, checks fuses and password, opens it again as a
// job would be opened, and only then writes the file. Every refusal before WriteJobFile leaves no
// file behind.
bool SaveJob(Context& c, const Arguments& a)
{
    AppState& app = c.app();
    const JobSaveOptions& o = *c.jobSave;
    JobFile job;
    std::string reason;
    if (!JobFromState(app, c.production, job, reason)) {
        std::fprintf(stderr, "morsk-cli: %s not written: %s\n", a[0].c_str(), Translate(reason).c_str());
        return false;
    }
    // Without --job-name the file's stem is used: "line3.mjob" gives "line3".
    job.name = o.name.empty() ? std::filesystem::path(a[0]).stem().string() : o.name;
    job.operatorMode = o.operatorMode;
    job.fuses = o.fuses;
    job.lock = o.lock;
    if (job.fuses && !HasFuseBytes(app.profile)) {
        app.Say(ReportCode::NoFuses);
        return false;
    }
    if (job.fuses) {
        // Every chip of the job would get them: the same guard as fuses-write.
        const uint8_t before[3] = {app.profile.fuseLowDefault, app.profile.fuseHighDefault, app.profile.fuseExtDefault};
        const uint8_t after[3] = {(*job.fuses)[0], (*job.fuses)[1], (*job.fuses)[2]};
        if (const std::vector<FuseRisk> risks = RiskyFuseChanges(app.profile.deviceName, before, after);
            !risks.empty() && !c.force) {
            std::fprintf(stderr,
                         "morsk-cli: %s not written: its fuses would %s, after which this programmer may no "
                         "longer reach the chips; add --force to save it anyway\n",
                         a[0].c_str(), EnglishRisks(risks).c_str());
            return false;
        }
    }
    if (o.passwordFile) {
        std::string password, why;
        if (!ReadPassword(*o.passwordFile, password, why)) {
            std::fprintf(stderr, "morsk-cli: %s\n", why.c_str());
            return false;
        }
        // Only the hash is stored in the job; an empty result means the hashing failed.
        job.passwordHash = HashPassword(password);
        if (job.passwordHash.empty()) {
            std::fprintf(stderr, "morsk-cli: the password could not be hashed\n");
            return false;
        }
    }
    std::string id;
    ChipProfile checked;
    ChipIndexes chip;
    // What is saved must open again: the same checks as an opened job.
    if (!CheckJobChip(job, app.paths.deviceList, checked, chip, reason)) {
        std::fprintf(stderr, "morsk-cli: %s not written: %s\n", a[0].c_str(), Translate(reason).c_str());
        return false;
    }
    if (!WriteJobFile(a[0], job, id, reason)) {
        std::fprintf(stderr, "morsk-cli: %s\n", Translate(reason).c_str());
        return false;
    }
    // Reports the path and the id that WriteJobFile returned.
    app.Say({ReportCode::JobSaved, {a[0], id}});
    return true;
}

bool Save(Context& c, const Arguments& a)
{
    const ChipProfile& p = c.app().profile;
    // The buffer is written in the format the extension selects, using the selected chip's
    // profile.
    switch (SaveProgramFile(a[0], c.app().buffer, p)) {
    case SaveResult::Saved:
        return true;
    case SaveResult::NoSuchMemory:
        // The missing memory is named by the extension: .eep means EEPROM, any other kind means
        // flash.
        std::fprintf(stderr, "morsk-cli: %s not written: %s/%s has no %s\n", a[0].c_str(), p.manufacturer,
                     p.deviceName, ProgramFileKindOf(a[0]) == ProgramFileKind::Eep ? "EEPROM" : "flash");
        return false;
    case SaveResult::UnknownFormat:
    // UnknownFormat is already refused at parse time by CheckSaveName; both cases share the
    // generic message.
    case SaveResult::CannotWrite:
        break;
    }
    std::fprintf(stderr, "morsk-cli: cannot write %s\n", a[0].c_str());
    return false;
}

// Every MANUF/DEVICE of the list, as --chip takes it; for shell completion
// too.
bool ListChips(Context& c)
{
    std::vector<ManufacturerEntry> list;
    // Device names are read straight from the device list, so the output follows its order,
    // manufacturer by manufacturer.
    if (!ReadDeviceNames(c.app().paths.deviceList, list)) {
        std::fprintf(stderr, "morsk-cli: cannot read %s\n", c.app().paths.deviceList.c_str());
        return false;
    }
    for (const ManufacturerEntry& m : list)
        for (const std::string& d : m.devices)
            std::printf("%s/%s\n", m.name.c_str(), d.c_str());
    return true;
}

bool Backup(Context& c, const Arguments& a)
{
    // The backup operations print their own status; only their result is passed on.
    return c.station.backups().BackupDevice(a[0]);
}

bool Restore(Context& c, const Arguments& a)
{
    ChipBackupOperations& backups = c.station.backups();
    const RestoreResult result = backups.RestoreDevice(a[0], c.force);
    // The restore asks for consent when its fuses or lock byte could shut the chip out and --force
    // was not given; nothing has been written then.
    if (result == RestoreResult::NeedsConsent) {
        std::string what;
        if (!backups.risks().empty())
            what = "its fuses would " + EnglishRisks(backups.risks()) +
                   ", after which this programmer may no longer reach the chip";
        // With kLockBitLb2 set in the lock byte the message says "written", otherwise "read or
        // written"; it is joined to the fuse text with "; " when both apply.
        if (backups.lockWouldProtect())
            what += (what.empty() ? "" : "; ") +
                    Format("its lock byte %02X would keep the chip from being %s again", backups.lockToWrite(),
                           (backups.lockToWrite() & kLockBitLb2) ? "written" : "read or written");
        std::fprintf(stderr, "morsk-cli: restore not started, nothing written: %s; add --force to restore it anyway\n",
                     what.c_str());
    }
    // Any result other than Done, consent included, fails the command.
    return result == RestoreResult::Done;
}

// One line per chip until a stop request; the status lines of each run go
// to the log, not the terminal. True when no chip failed. The session
// counts for itself: the window's 8-bit counters wrap after 255 chips.
bool PrintLineReport(Context& c, const Arguments&)
{
    // dynamic_cast yields null both for a null store and for a store of another kind, so either
    // case gets the same hint.
    auto* db = dynamic_cast<LineDatabase*>(c.production.lineStore.get());
    if (!db) {
        std::fprintf(stderr, "morsk-cli: line-report needs the line's database: [LINE] Database= in setup.ini, "
                             "or --line-db URI\n");
        return false;
    }
    std::string text, error;
    // --csv picks the per-run CSV; otherwise the summary report is printed.
    if (!(c.csv ? LineRunsCsv(*db, text, error) : LineReport(*db, text, error))) {
        std::fprintf(stderr, "morsk-cli: %s\n", Report(ReportCode::LineDbUnreachable, {ReportArg::Own(error)}).Render().c_str());
        return false;
    }
    std::fputs(text.c_str(), stdout);
    return true;
}

// Runs until a stop request. Each poll may run the auto sequence on a newly inserted chip, and the
// pass and fail totals in the Context decide the result.
bool Watch(Context& c, const Arguments&)
{
    ChipWatch watch(c.station, c.production);
    AppState& app = c.app();
    // A sequence with no chip step would fail on every chip, so watch refuses to start.
    if (!SequenceRunsOnChip(app.settings.autoSequence)) {
        app.Say(ReportCode::AutoEmpty);  // every chip would fail
        return false;
    }
    if (SequencePrograms(app.settings.autoSequence) && !c.station.ops().ImageFitsChip())
        return false;  // not one chip could be programmed with these images
    // Quiet for the length of the loop, so the runs' own status lines do not reach the terminal;
    // only the per-chip lines below do.
    c.ui.quiet = true;
    c.ui.Line(Translate("等待器件..."));
    while (!app.link.CancelRequested()) {
        const WatchEvent event = watch.Poll();
        c.station.ReportOpenRefusal();
        // The comparisons add 0 or 1, so each poll counts at most one chip as passed or failed.
        c.passed += event.kind == WatchEvent::Kind::Passed;
        c.failed += event.kind == WatchEvent::Kind::Failed;
        if (const std::optional<Report> line = WatchLine(event, app))
            c.ui.Line(line->Render());
        // The pause between polls ends early for a stop request.
        for (unsigned waited = 0; waited < kWatchPollMs && !app.link.CancelRequested(); waited += 10)
            SleepMilliseconds(10);
    }
    // Quiet mode ends before the summary line, so the totals are always printed.
    c.ui.quiet = false;
    c.ui.Line(Translate(Format("已停止: 成功 %lu, 失败 %lu", c.passed, c.failed)));
    return c.failed == 0;
}

// An operation of the chip.
template <bool (ChipOperations::*operation)()>
bool Operation(Context& c, const Arguments&)
{
    // The member-pointer template turns each ChipOperations method into a plain run function for
    // the table.
    return (c.station.ops().*operation)();
}

}  // namespace

bool IdentifyAndSelect(Context& c, bool select)
{
    // Reads the signature with each family's commands; the steps below stop at the first missing
    // piece: programmer, chip, then a list entry.
    const IdentifyResult found = IdentifyChipInSocket(c.app());
    if (!found.programmerStarted) {
        c.app().Say(ReportCode::ProgrammerInitFailed);
        return false;
    }
    if (!found.signatureRead) {
        c.app().Say(ReportCode::NoChip);
        return false;
    }
    const std::string id = Signature::From(found.signature).Text();
    if (found.matches.empty()) {
        std::fprintf(stderr, "morsk-cli: signature %s is not in the device list\n", id.c_str());
        return false;
    }
    ReportNordicAmbiguity(c.app(), found);
    // identify only lists every match and returns true; an ambiguous signature is fine there.
    if (!select) {
        for (const ChipMatch& m : found.matches)
            std::printf("%s/%s\n", m.manufacturer.c_str(), m.device.c_str());
        return true;
    }
    // --chip auto needs exactly one match; with several it names them all and leaves the chip
    // unselected.
    if (found.matches.size() > 1) {
        std::string names;
        for (const ChipMatch& m : found.matches)
            names += " " + m.manufacturer + "/" + m.device;
        std::fprintf(stderr, "morsk-cli: --chip auto: signature %s fits several chips:%s; name one\n", id.c_str(),
                     names.c_str());
        return false;
    }
    AppState& app = c.app();
    // The profile counts as loaded only when LoadChipProfile returns 1.
    app.profileLoaded = LoadChipProfile(app.profile, app.paths.deviceList, found.matches[0].manufIndex,
                                        found.matches[0].deviceIndex, *app.notifier) == 1;
    // The images are cleared for the new chip and the checksum line is computed again, so nothing
    // of an earlier chip's buffer is carried over.
    ClearImages(app.buffer, app.profile, ClearSelector::All);
    RefreshChecksum(app);
    std::printf("chip: %s/%s\n", found.matches[0].manufacturer.c_str(), found.matches[0].device.c_str());
    // Returns false when the profile failed to load, even after the "chip:" line has been printed.
    return app.profileLoaded;
}

const std::vector<CommandSpec>& CommandSpecs()
{
    using enum ValueCompletion;
    // Built once; the order is the help order and FindCommandSpec's search order. Fields left out
    // of a designated initializer take their defaults.
    static const std::vector<CommandSpec> specs = {
        {.name = "programmers",
         .run = [](Context& c, const Arguments&) { return ListAttached(c); },
         .help = "list the attached programmers, one line each: USB port path, bus, address, and ok or why "
                 "this user cannot open it; with --port only that one"},
        {.name = "chips",
         .run = [](Context& c, const Arguments&) { return ListChips(c); },
         .help = "list every chip of the device list as MANUF/DEVICE, as --chip takes it"},
        {.name = "profile",
         .run = [](Context& c, const Arguments&) { return PrintProfile(c.app()); },
         .help = "print the selected chip's profile from the device list"},
        {.name = "checksum",
         .run = [](Context& c, const Arguments&) {
             // Prints the checksum line the UI already holds for the data buffer.
             std::printf("%s\n", Translate(c.ui.fileLine).c_str());
             return true;
         },
         .help = "print the checksum line of the data buffer"},
        {.name = "identify",
         .usesChip = true,
         .run = [](Context& c, const Arguments&) { return IdentifyAndSelect(c, false); },
         .anyChip = true,
         .help = "read the signature of the chip in the socket with each family's commands (AVR, AT89, "
                 "NORDIC; nothing is written) and print every chip of the list that has it"},
        {.name = "erase", .usesChip = true, .run = Operation<&ChipOperations::EraseDevice>, .help = "erase the chip"},
        {.name = "blank",
         .usesChip = true,
         .run = Operation<&ChipOperations::BlankCheckDevice>,
         .help = "check that the chip is blank"},
        {.name = "program",
         .usesChip = true,
         .run = [](Context& c, const Arguments& a) {
             // No serial number is taken for an image that the chip cannot hold.
             return c.station.ops().ImageFitsChip() && (!c.run || c.run->TakeSerial()) &&
                    Operation<&ChipOperations::ProgramDevice>(c, a);
         },
         .help = "program the flash image, and the EEPROM image where the chip has EEPROM"},
        {.name = "read", .usesChip = true, .run = Operation<&ChipOperations::ReadDevice>,
         .help = "read the chip into the images"},
        {.name = "verify", .usesChip = true, .run = Operation<&ChipOperations::VerifyDevice>,
         .help = "compare the chip with the images"},
        {.name = "auto",
         .usesChip = true,
         .run = [](Context& c, const Arguments&) {
             // With a numbered run, auto goes through RunNumberedAuto, which also handles serial
             // numbers; otherwise plain RunAuto is used.
             const bool ok = c.run ? RunNumberedAuto(*c.run, c.app(), c.station.link())
                                   : RunAuto(c.app(), c.station.link());
             // The counters are printed whether or not the run succeeded.
             std::printf("success: %u\nfailure: %u\n", c.app().successCount, c.app().failureCount);
             return ok;
         },
         .help = "run the auto sequence stored in setup.ini (AUTO) and print the counters"},
        {.name = "fuses-read", .usesChip = true, .run = ReadFuses,
         .help = "read the low, high and extended fuse bytes"},
        {.name = "fuses-write",
         .arguments = 3,
         .usesChip = true,
         .check = CheckFuseBytes,
         .run = WriteFuses,
         .argumentNames = "LL HH EE",
         .help = "write the low, high and extended fuse bytes (hexadecimal); a change that can lock the chip "
                 "out needs --force"},
        {.name = "save",
         .arguments = 1,
         .check = CheckSaveName,
         .run = Save,
         .argumentNames = "FILE",
         .help = "write the images to FILE: .bin the used flash bytes, .hex the flash image and .eep the "
                 "EEPROM image as Intel HEX; refused for a memory the chip does not have",
         .argumentCompletion = File},
        {.name = "job-save",
         .arguments = 1,
         .run = SaveJob,
         .argumentNames = "FILE",
         .help = "write a job file (.mjob) of the selected chip, the loaded images, the auto sequence and the "
                 "[SERIAL] and [LOG] settings, with the --job-... options; its id (12 hex digits of its "
                 "SHA-256) is printed",
         .argumentCompletion = File},
        {.name = "backup",
         .arguments = 1,
         .usesChip = true,
         .run = Backup,
         .argumentNames = "FILE",
         .help = "read the whole chip (flash, EEPROM, fuses, lock byte and signature) into one Intel HEX "
                 "file in the AVR toolchain's whole-program layout",
         .argumentCompletion = File},
        {.name = "restore",
         .arguments = 1,
         .usesChip = true,
         .run = Restore,
         .argumentNames = "FILE",
         .help = "check a backup's signature against the chip in the socket, erase, program flash and "
                 "EEPROM, write the fuses, verify, and write the lock byte last",
         .argumentCompletion = File},
        {.name = "line-report",
         .run = PrintLineReport,
         .help = "the line's database ([LINE] Database= or --line-db): per job passed, failed, yield, chips "
                 "per hour, failures by kind, the serial numbers used and spoiled and those still reserved; "
                 "with --csv every run of the line as CSV; runs alone"},
        {.name = "watch",
         .usesChip = true,
         .run = Watch,
         .help = "a production station: runs the auto sequence once on each chip of the selected kind put "
                 "into the socket, one line per chip, until Ctrl+C or SIGTERM; runs alone; exit 1 when a "
                 "chip failed"},
    };
    // The same static vector each time, so the pointers FindCommandSpec hands out stay valid for
    // the rest of the program.
    return specs;
}

// Exact, case-sensitive match on the name; null for an unknown word, which the parser reports as
// an unknown command.
const CommandSpec* FindCommandSpec(const std::string& name)
{
    for (const CommandSpec& spec : CommandSpecs())
        if (name == spec.name)
            return &spec;
    return nullptr;
}

}  // namespace morsk::cli
