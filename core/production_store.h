// Where a production run's serial number comes from and where its outcome
// goes: setup.ini's counter and the CSV log on one PC (FileStore), or a
// line's PostgreSQL database shared by several PCs (LineDatabase). The
// window and morsk-cli reach both through this one interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "production_log.h"
#include "serial_number.h"

namespace morsk {

// What became of a run's number.
enum class SerialFate {
    Used,      // its chip passed
    Spoiled,   // its chip failed after a write that carried it: never again
    Returned,  // it provably never reached a chip: the next run takes it
};
const char* SerialFateName(SerialFate fate);
std::optional<SerialFate> ParseSerialFate(const std::string& name);

struct RunOutcome {
    LogEntry entry;
    std::string jobId;    // empty when no job
    std::string station;  // the station's name on the line
    std::optional<uint64_t> number;
    SerialFate fate = SerialFate::Used;
};

// What Settle did beyond the normal case, for the run's status lines.
struct SettleNotes {
    std::string numberNotReturned;  // why a returned number could not go back
    std::string notRecorded;        // why the run's record was lost
    std::string journal;            // the journal that holds the outcome for now
};

class ProductionStore {
public:
    virtual ~ProductionStore() = default;
    // Before a run writes to a chip: false, with the reason, when the run
    // could neither take a number nor record its outcome.
    virtual bool Ready(std::string& error) = 0;
    // The run's number. False, with the reason; no number is taken then.
    virtual bool Reserve(const SerialConfig& config, uint64_t& number, std::string& error) = 0;
    // The number's fate and the run's record, together where the store can.
    // False when the run's record was lost; `notes` says what went wrong.
    virtual bool Settle(const RunOutcome& outcome, SettleNotes& notes) = 0;
};

// One PC: the counter in setup.ini ([SERIAL] Next and Returned, or a job's
// own section, under the
// file lock) and one CSV line per run in `logFile` (none when empty).
class FileStore final : public ProductionStore {
public:
    FileStore(std::string settingsFile, std::string counterSection, std::string logFile, SerialConfig serial)
        : settingsFile_(std::move(settingsFile)),
          counterSection_(std::move(counterSection)),
          logFile_(std::move(logFile)),
          serial_(std::move(serial))
    {
    }
    bool Ready(std::string&) override { return true; }
    bool Reserve(const SerialConfig& config, uint64_t& number, std::string& error) override;
    bool Settle(const RunOutcome& outcome, SettleNotes& notes) override;

private:
    std::string settingsFile_;
    std::string counterSection_;  // [SERIAL], or a job's own
    std::string logFile_;
    SerialConfig serial_;  // its Step, for giving a number back
};

}  // namespace morsk
