// One production run (an operation, an auto run, a command-line call, or a
// chip of the watch): the serial number it writes, and its line in the
// production log.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <memory>

#include "line_database.h"
#include "production_log.h"
#include "production_store.h"
#include "serial_number.h"
#include "station.h"

namespace morsk {

struct ProductionOptions {
    SerialConfig serial;  // serial.enabled: every program writes a number
    // False: serial.next is used as it stands and advanced here only, for
    // one call (--serial-next); the stored counter is not touched.
    bool sharedCounter = true;
    std::string logFile;  // empty: no log
    // The section of setup.ini that holds the counter: [SERIAL], or for a
    // job one of its own, so that each job counts from its own start.
    std::string counterSection = kSerialSection;
    // [LINE]: with a database, numbers and records go there, for every
    // station of the line, instead of the counter and logFile.
    LineOptions line;
    // The job the runs belong to (empty without one): it names the pool.
    std::string jobId;
    // The line's database (OpenLineStore); null: setup.ini and logFile.
    std::shared_ptr<ProductionStore> lineStore;
};

inline constexpr char kLogSection[] = "LOG";

// [SERIAL], [LOG] File= and [LINE] of setup.ini, with the line's store
// opened. False, with the reason, for a value that cannot be used.
bool ReadProductionOptions(const std::string& settingsFile, ProductionOptions& options, std::string& error);
// Opens options.line's database (connected at the first run) for
// options.jobId, or none without a database. False, with the reason, for a
// URI that cannot be read.
bool OpenLineStore(const std::string& settingsFile, ProductionOptions& options, std::string& error);
// The serial dialog's save: the [SERIAL] keys the user sets and [LOG]
// File, in one write of setup.ini under the counter's lock. Next (and
// Returned, which a new start empties) only when `newNext` is given: the
// counter moves on under the same lock, and never to a number that the
// log (options.logFile) names as written, were it Next itself or one
// that Next would reach by Step. False, with the reason.
bool SaveProductionOptions(const std::string& settingsFile, const ProductionOptions& options,
                           std::optional<uint64_t> newNext, std::string& error);

class ProductionRun {
public:
    ProductionRun(Station& station, ProductionOptions& options);
    ~ProductionRun();
    ProductionRun(const ProductionRun&) = delete;
    ProductionRun& operator=(const ProductionRun&) = delete;

    // Before the first step that programs: takes this run's number and
    // makes what program and verify write and compare carry it. False,
    // with a status line, when no usable number can be had or the line's
    // database cannot be reached; nothing has been written to the chip
    // then. Once per run (a second call gives the first one's answer); true
    // without a number.
    bool TakeSerial();
    void AddStep(const std::string& step) { steps_ += (steps_.empty() ? "" : " ") + step; }

    // The end: on success the number is the chip's ("序列号: N"); on
    // failure it goes back for the next run. Then the log line, on disk
    // before this returns. Returns `ok`, or false when the log line could
    // not be written (said in the status list).
    bool Finish(bool ok);

    std::optional<uint64_t> serial() const { return number_; }
    // After a Finish that returned false: the first failure of the run, or
    // why its log line could not be written.
    const Report& failure() const { return failure_; }

private:
    Station& station_;
    ProductionOptions& options_;
    std::string steps_;
    std::chrono::steady_clock::time_point start_;
    std::optional<uint64_t> number_;
    bool Take();
    ProductionStore& Store();

    bool taken_ = false;
    bool takenOk_ = false;
    bool finished_ = false;
    // The line's database refused the run before anything reached a chip.
    bool lineRefused_ = false;
    std::optional<FileStore> fileStore_;
    Report failure_ = ReportCode::AutoFailed;
    DataBuffer patched_;
    SerialPatch patch_;
};

// The auto sequence as a production run: with the run's serial number, or,
// when none can be had, a failed run counted without the chip being
// touched.
bool RunNumberedAuto(ProductionRun& run, AppState& app, ProgrammerLink& link);

}  // namespace morsk
