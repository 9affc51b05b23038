// morsk-cli: the programmer's operations for scripts and production lines,
// with the same core, files and texts as the window.
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "gang.h"
#include "data_folder.h"
#include "ini_file.h"
#include "text_util.h"
#include "console_ui.h"
#include "auto_sequence.h"
#include "libusb_backend.h"
#include "virtual_bench.h"
#include "production_log.h"
#include "job_file.h"
#include "station.h"

using namespace morsk;
using namespace morsk::cli;

namespace {

// Ctrl+C or SIGTERM: the running transfer stops at the next block boundary
// and the run ends as cancelled; a second one ends the process at once.
Station* gStation = nullptr;

extern "C" void OnStopSignal(int)
{
    if (gStation)
        gStation->RequestCancel();
    StopAllPorts();
}

void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The files of the call: --device-list and --settings, else those of the
// data folder, which a line on standard error names when it is not the
// current one.
SettingsPaths DataPaths(const Options& options)
{
    if (options.deviceList && options.settings)
        return {*options.settings, *options.deviceList};
    const DataFolder folder = FindDataFolder(".", DataFolderEnvOfProcess());
    SettingsPaths paths = folder.paths;
    if (options.deviceList)
        paths.deviceList = *options.deviceList;
    if (options.settings)
        paths.settingsFile = *options.settings;
    if (!folder.userFolder.empty())
        std::fprintf(stderr, "morsk-cli: %s\n", Translate(Format(kDataFolderLine, folder.userFolder.c_str())).c_str());
    if (folder.shippedList && !options.deviceList)
        std::fprintf(stderr, "morsk-cli: %s\n", Translate(Format(kShippedListLine, paths.deviceList.c_str())).c_str());
    if (!folder.searched.empty() && !options.deviceList)
        std::fprintf(stderr, "morsk-cli: %s\n", Translate(DataFolderLines(folder).back()).c_str());
    return paths;
}

// A setup.ini that is there must be one; one given by name must be there.
bool CheckSettings(const std::string& path, bool named, std::string& why)
{
    std::error_code ec;
    if (!named && !std::filesystem::exists(path, ec))
        return true;  // a first start: the defaults
    return IniFile(path).CheckReadable(why);
}

bool IsReadable(const std::string& path)
{
    return FilePtr(std::fopen(path.c_str(), "rb")) != nullptr;
}

// --chip that names no chip, or several spelt alike but for letter case.
std::string UnknownChipText(const std::pair<std::string, std::string>& chip, const std::string& deviceList)
{
    std::vector<ManufacturerEntry> list;
    ReadDeviceNames(deviceList, list);
    const auto matches = FindDevicesIgnoringCase(list, chip.first, chip.second);
    if (matches.size() < 2)
        return "no enabled device " + chip.first + "/" + chip.second + " in " + deviceList;
    std::string names;
    for (const auto& [m, d] : matches)
        names += " " + list[static_cast<size_t>(m)].name + "/" + list[static_cast<size_t>(m)].devices[static_cast<size_t>(d)];
    return "--chip " + chip.first + "/" + chip.second + " fits several chips but for letter case:" + names;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string out, err;
    if (const int status = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, out, err);
        status >= 0) {
        std::fputs(out.c_str(), stdout);
        std::fputs(err.c_str(), stderr);
        return status;
    }

    SetLanguage(options.language);
    ConsoleUi ui;
    Station station;
    AppState& app = station.app();
    app.AttachUi(&ui, &ui, &ui, &ui);

    StartOptions start;
    start.paths = DataPaths(options);
    start.readiness = false;
    start.chip = options.chip;
    const std::string& deviceList = start.paths->deviceList;
    // Listing the programmers and the line's report need no chip.
    const bool onlyListing = std::all_of(options.commands.begin(), options.commands.end(), [](const auto& cmd) {
        return cmd[0] == "programmers" || cmd[0] == "line-report";
    });
    if (std::string why; !CheckSettings(start.paths->settingsFile, options.settings.has_value(), why)) {
        std::fprintf(stderr, "morsk-cli: %s\n",
                     Translate(Format("不能使用 %s: %s", start.paths->settingsFile.c_str(), why.c_str())).c_str());
        return kExitUsage;
    }
    switch (station.StartUp(".", start)) {
    case StartResult::Started:
        break;
    case StartResult::NoDeviceList:
    case StartResult::EmptyDeviceList:
        if (onlyListing)
            break;  // listing the programmers needs no chip
        if (IsReadable(deviceList))
            std::fprintf(stderr, "morsk-cli: %s names no enabled chip under an enabled manufacturer\n",
                         deviceList.c_str());
        else
            std::fprintf(stderr, "morsk-cli: cannot read %s\n", deviceList.c_str());
        return kExitUsage;
    case StartResult::UnknownChip:
        std::fprintf(stderr, "morsk-cli: %s\n", UnknownChipText(*options.chip, deviceList).c_str());
        return kExitUsage;
    }
    ApplyWriteOptions(options, app.settings);
    ProductionOptions production;
    if (std::string why; !ReadProductionOptions(app.paths.settingsFile, production, why)) {
        std::fprintf(stderr, "morsk-cli: %s: %s\n", app.paths.settingsFile.c_str(), Translate(why).c_str());
        return kExitUsage;
    }
    // The job replaces the chip, the images, the sequence and the
    // production settings of setup.ini; its id is the first line.
    if (options.job) {
        JobFile job;
        std::string why;
        if (!IsReadable(*options.job)) {
            std::fprintf(stderr, "morsk-cli: %s\n",
                         Report(ReportCode::JobRefused, {*options.job, std::strerror(errno)}).Render().c_str());
            return kExitUsage;
        }
        if (!OpenJob(app, production, *options.job, job, why)) {
            std::fprintf(stderr, "morsk-cli: %s\n",
                         Report(ReportCode::JobRefused, {*options.job, ReportArg::Own(why)}).Render().c_str());
            return kExitFailed;
        }
        app.Say({ReportCode::JobOpened, {job.name, app.job.id}});
    }
    if (options.noSerial)
        production.serial.enabled = false;
    if (options.serialNext) {
        production.serial.enabled = true;
        production.serial.next = *options.serialNext;
        production.sharedCounter = false;
    }
    if (options.logFile)
        production.logFile = *options.logFile;
    if (options.lineDb) {
        production.line.database = *options.lineDb;
        if (std::string why; !OpenLineStore(app.paths.settingsFile, production, why)) {
            std::fprintf(stderr, "morsk-cli: --line-db: %s\n", why.c_str());
            return kExitUsage;
        }
    }
    // The line's numbers and records are the database's alone.
    if (production.lineStore && options.serialNext) {
        std::fprintf(stderr, "morsk-cli: --serial-next takes no number from the line's pool; not with a line "
                             "database ([LINE] Database= or --line-db)\n");
        return kExitUsage;
    }
    if (production.lineStore && options.logFile) {
        std::fprintf(stderr, "morsk-cli: --log: with a line database ([LINE] Database= or --line-db) every run "
                             "is recorded there\n");
        return kExitUsage;
    }
    // --serial-next leaves the counter alone, not the log: a number the log
    // names is on a chip already.
    if (options.serialNext && !production.logFile.empty()) {
        std::vector<std::string> logged;
        if (std::string why; !ReadLoggedSerials(production.logFile, logged, why)) {
            std::fprintf(stderr, "morsk-cli: %s\n", why.c_str());
            return kExitUsage;
        }
        if (std::find(logged.begin(), logged.end(), std::to_string(*options.serialNext)) != logged.end()) {
            std::fprintf(stderr, "morsk-cli: --serial-next %llu: the production log %s names it as written\n",
                         static_cast<unsigned long long>(*options.serialNext), production.logFile.c_str());
            return kExitUsage;
        }
    }
    // A log that cannot take the run's line is found before a chip is
    // written, not after.
    const bool touchesChip = std::any_of(options.commands.begin(), options.commands.end(), [](const auto& cmd) {
        const CommandSpec* spec = FindCommandSpec(cmd[0]);
        return spec && spec->usesChip;
    });
    if (std::string why; touchesChip && !production.lineStore && !production.logFile.empty() &&
                         !CheckLogWritable(production.logFile, why)) {
        std::fprintf(stderr, "morsk-cli: %s\n", Report(ReportCode::LogFailed, {ReportArg::Own(why)}).Render().c_str());
        return kExitUsage;
    }
    // A call is one run with one number: a second programming command would
    // write the same number into the chip again.
    const auto programsChip = [&app](const std::vector<std::string>& cmd) {
        return cmd[0] == "program" || (cmd[0] == "auto" && SequencePrograms(app.settings.autoSequence));
    };
    if (production.serial.enabled &&
        std::count_if(options.commands.begin(), options.commands.end(), programsChip) > 1) {
        std::fprintf(stderr,
                     "morsk-cli: with serial numbers on, a call programs once (one chip, one number); "
                     "run it again for the next chip, or use watch\n");
        return kExitUsage;
    }
    // An erased buffer written by mistake would pass every check after it.
    if (const std::string command = CommandWithoutImage(options, app.settings.autoSequence); !command.empty()) {
        std::fprintf(stderr,
                     "morsk-cli: %s: no image loaded; name it with --load FILE, or add --blank-image to "
                     "program an all-FF image\n",
                     command.c_str());
        return kExitUsage;
    }
    // A file is fitted to the chip's sizes: without a chip there are none.
    if (!options.chipAuto && !options.loads.empty() && !app.profileLoaded) {
        std::fprintf(stderr, "morsk-cli: %s\n", NoChipText(app).c_str());
        app.Say(ReportCode::Unsupported);
        return kExitFailed;
    }
    // With --chip auto the files are checked against the identified chip.
    if (!options.chipAuto)
        if (const int status = LoadFiles(app, options.loads); status >= 0)
            return status;

    std::string error;
    options.programmer.realBackend = MakeLibusbBackend;
    options.programmer.virtualProgrammer = MakeVirtualProgrammer;
    if (options.allPorts) {
        CatchStopSignals();
        return RunOnAllPorts(options, start, production);
    }
    if (!station.StartProgrammer(options.programmer, error)) {
        std::fprintf(stderr, "morsk-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    // Whoever drives a programmer holds its lock for the whole run.
    const bool drivesChip = options.chipAuto ||
                            std::any_of(options.commands.begin(), options.commands.end(),
                                        [](const auto& cmd) { return FindCommandSpec(cmd[0])->usesChip; });
    if (drivesChip && !station.Claim(error)) {
        std::fprintf(stderr, "morsk-cli: %s\n", error.c_str());
        return kExitFailed;
    }
    // The whole call is one run (one chip), except for the watch, which
    // makes one per chip.
    const bool watching = options.commands[0][0] == "watch";
    std::optional<ProductionRun> run;
    if (drivesChip && !watching)
        run.emplace(station, production);
    Context context{station, ui, options.force, production, run ? &*run : nullptr, options.programmer.port};
    context.jobSave = &options.jobSave;
    context.csv = options.csv;
    context.noProbe = options.noProbe;
    gStation = &station;
    CatchStopSignals();
    if (options.chipAuto) {
        const bool identified = IdentifyAndSelect(context, true);
        station.ReportOpenRefusal();
        if (!identified)
            return kExitFailed;
        if (const int status = LoadFiles(app, options.loads); status >= 0)
            return status;
    }

    int status = kExitOk;
    // The number is taken before the first command: one that cannot be had
    // (no place for it) stops the call before an erase touched the chip.
    const bool programs = std::any_of(options.commands.begin(), options.commands.end(), programsChip);
    if (run && programs && !run->TakeSerial())
        status = kExitFailed;
    for (const std::vector<std::string>& cmd : options.commands) {
        if (status != kExitOk)
            break;
        const CommandSpec& spec = *FindCommandSpec(cmd[0]);
        if (spec.usesChip && !spec.anyChip && !ChipCommandsAllowed(app)) {
            if (!app.profileLoaded)
                std::fprintf(stderr, "morsk-cli: %s\n", NoChipText(app).c_str());
            app.Say(ReportCode::Unsupported);
            status = kExitFailed;
            break;
        }
        if (app.link.CancelRequested()) {
            // Stopped between two commands: the rest do not run.
            app.Say(ReportCode::Cancelled);
            status = kExitFailed;
            break;
        }
        station.BeginOperation();
        if (run && spec.usesChip)
            run->AddStep(cmd[0] == "auto" ? "auto: " + AutoStepNames(app.settings.autoSequence) : cmd[0]);
        bool ok = spec.run(context, Arguments(cmd.begin() + 1, cmd.end()));
        if (station.EndOperation())
            ok = false;
        std::fflush(stdout);
        if (!ok) {
            status = kExitFailed;
            break;
        }
    }
    ui.EndBar();
    if (run && !run->Finish(status == kExitOk))
        status = kExitFailed;
    std::fflush(stdout);
    gStation = nullptr;
    if (!station.Shutdown(error)) {
        std::fprintf(stderr, "morsk-cli: %s\n", error.c_str());
        if (status == kExitOk)
            status = kExitFailed;
    }
    return status;
}
