// Everything the program keeps for a whole run: one instance, created by
// main() and passed by reference. Tests build as many as they like.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chip_profile.h"
#include "data_buffer.h"
#include "link_state.h"
#include "program_file.h"
#include "settings.h"
#include "ui_sinks.h"

namespace morsk {

// A serial number patched into what a run writes.
struct SerialPatch {
    bool eeprom = false;
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
    uint64_t number = 0;
};

// What a production run notes for its record while it goes.
struct RunRecord {
    bool active = false;
    bool signatureRead = false;
    uint8_t signature[3] = {};
    std::optional<Report> firstFailure;  // the first report of a failure
    std::optional<Report> lastReport;
};

// The job file in use. Its id (the first 12 hex digits of the file's
// SHA-256) is in the caption, the first line of morsk-cli and every log
// line; empty when no job is open, or once the chip, the images or the
// sequence were changed after it was opened.
struct ActiveJob {
    std::string id;
    std::string name;
    // Written and read back after programming in the auto run.
    std::optional<std::array<uint8_t, 3>> fuses;
    std::optional<uint8_t> lock;
};

struct AppState {
    ChipProfile profile;
    bool profileLoaded = false;  // what the last LoadChipProfile returned
    DataBuffer buffer;
    Settings settings;
    SettingsPaths paths;
    ProgramFileState file;
    // The buffer holds edits that are in no file and not on a chip: set by
    // the buffer editor, cleared by a load, a save, a read and a clear.
    bool bufferModified = false;
    uint8_t successCount = 0;
    uint8_t failureCount = 0;
    LinkState link;

    // What program and verify write and compare: the buffer, or during a
    // run with a serial number a copy with the number patched in (the
    // buffer itself never changes for it).
    const DataBuffer* programImages = nullptr;
    const DataBuffer& ImagesToProgram() const { return programImages ? *programImages : buffer; }
    const SerialPatch* serial = nullptr;
    // A write that carries the run's number was sent to the chip: the
    // number may be in a chip now, so it is never handed out again.
    bool serialSent = false;
    // During a run that writes no number (a verify on its own): the place
    // where the chip keeps the number an earlier run gave it. Verify takes
    // those bytes as the chip has them.
    struct SerialPlace {
        bool eeprom = false;
        uint32_t address = 0;
        uint32_t size = 0;
    };
    std::optional<SerialPlace> chipSerialPlace;
    RunRecord record;
    ActiveJob job;
    // Set by a production run: called once the chip in the socket has been
    // identified and before anything is written to it (the run takes its
    // number then). False stops the operation there.
    std::function<bool()> chipIdentified;

    // A programmer that could not be started gets its reason on a line of
    // its own after ProgrammerInitFailed (the window; morsk-cli says it on
    // standard error).
    bool explainLinkFailures = false;

    StatusSink* status = &DefaultUi();
    Notifier* notifier = &DefaultUi();

    // A status line: counted, noted for the run's record, shown.
    void Say(const Report& report);
    void ShowCounters();
    // Connects all sinks at once; a null pointer keeps the current one.
    void AttachUi(StatusSink* statusSink, Notifier* notifierSink, ProgressSink* progressSink,
                  DiagnosticSink* diagnosticSink);
};

// True for the manufacturers the operations know, and only when the chip's
// line was really loaded: a failed load can leave a manufacturer name over
// another chip's sizes and family, which must never drive a chip.
bool ChipCommandsAllowed(const AppState& app);

// Enables or disables the operations and adds the readiness line.
bool UpdateReadiness(AppState& app);

// What the command line changes in the start-up; the window takes the
// defaults.
struct StartOptions {
    // setup.ini and Device.csv; those of the working directory when unset.
    std::optional<SettingsPaths> paths;
    // A chip by manufacturer and device name (any manufacturer when the
    // first is empty), in place of the stored choice, for this run only;
    // letter case counts only where it tells two chips apart.
    std::optional<std::pair<std::string, std::string>> chip;
    // The readiness line and the counters, which only a window shows.
    bool readiness = true;
};

// EmptyDeviceList: the file was read but names no enabled chip.
enum class StartResult { Started, NoDeviceList, EmptyDeviceList, UnknownChip };

// The start-up order: settings and chip profile, buffer clear, checksum
// line, readiness, counters, link option. Goes on without a device list
// (as the window must) but says so; stops at once on an unknown chip.
StartResult StartUp(AppState& app, const std::string& workDir, const StartOptions& options = {});

// The stock USBasp firmware's clock: the choice of setup.ini, and the
// clock found per chip kept there (StartUp does this).
void AttachIspClockMemory(AppState& app);

// After the device selection dialog closed with OK.
void ChangeChip(AppState& app, int manufIndex, int deviceIndex);

// The checksum line; it marks a modified buffer.
void RefreshChecksum(AppState& app);
inline constexpr char kModifiedMark[] = " (已修改)";

// Takes the buffer editor's copy of the view after OK; the buffer counts
// as modified when a byte differs.
void TakeEditedView(AppState& app, std::span<const uint8_t> edited);

// After the buffer was saved to `path`: the buffer is that file now.
void ShowSavedFile(AppState& app, const std::string& path);

// Both counters back to 0, shown.
void ResetCounters(AppState& app);

// Sets both images and the view to 0xFF; the file line names no file.
void ClearBuffer(AppState& app);

// Loads a program file as "载入文件" does: all or nothing, one message for
// a refused file, and a status line for sections of the file left out.
LoadResult LoadFile(AppState& app, const std::string& path);

// After the chip was read into the images: the checksum line says where
// the data came from instead of naming a file it no longer holds.
void ShowDataFromChip(AppState& app);
// After the buffer was filled with 0xFF: no file, the new checksum.
void ShowClearedBuffer(AppState& app);

// When setup.ini cannot be written (the choice holds for this run only):
// says so; returns `saved`.
bool SaidIfNotSaved(AppState& app, bool saved);

// Why the images do not fit the selected chip (data beyond its flash or
// EEPROM), in the words of a refused load; empty when they fit.
std::string ImageBeyondChipReason(const AppState& app);

// The used parts of both images are all 0xFF: programming would write an
// erased chip.
bool BufferBlank(const AppState& app);

}  // namespace morsk
