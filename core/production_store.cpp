/*
 * Maps serial fates to their names and back. It also gives the one-PC store its work: a
 * SerialCounter on setup.ini for each reservation or give-back, and an appended log line for each
 * run.
 */
#include "production_store.h"

namespace morsk {

const char* SerialFateName(SerialFate fate)
{
    switch (fate) {
    case SerialFate::Used: return "used";
    case SerialFate::Spoiled: return "spoiled";
    case SerialFate::Returned: return "returned";
    }
    // Reached only for a value outside the enum, which then reads as used.
    return "used";
}

std::optional<SerialFate> ParseSerialFate(const std::string& name)
{
    for (SerialFate f : {SerialFate::Used, SerialFate::Spoiled, SerialFate::Returned})
        if (name == SerialFateName(f))
            return f;
    return std::nullopt;
}

bool FileStore::Reserve(const SerialConfig& config, uint64_t& number, std::string& error)
{
    return SerialCounter(settingsFile_, counterSection_).Reserve(config, number, error);
}

bool FileStore::Settle(const RunOutcome& outcome, SettleNotes& notes)
{
    // A number that could not go back is only a gap; a lost record fails the run.
    if (outcome.number && outcome.fate == SerialFate::Returned)
        SerialCounter(settingsFile_, counterSection_).GiveBack(serial_, *outcome.number, notes.numberNotReturned);
    return logFile_.empty() || AppendLogLine(logFile_, outcome.entry, notes.notRecorded);
}

}  // namespace morsk
