// A production line's serial pools and run records in one PostgreSQL
// database, shared by every station and programmer of the line.
//
// A number is reserved in a transaction (the lowest one given back first,
// else the pool's next), and settled together with the run's record: used
// when its chip passed, spoiled when a failed run may have written it,
// given back only when it provably never reached the chip. A reserved
// number is handed out to nobody else until it is settled, so an outcome
// that waits in the local journal (the database went away after the chip
// was written) cannot lead to a second chip with the same number.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "production_store.h"

struct pg_conn;

namespace morsk {

// [LINE] of setup.ini; --line-db sets Database for one call.
struct LineOptions {
    std::string database;  // postgresql://...; empty: no line database
    std::string pool;      // the pool's name when no job names it
    std::string station;   // this station's name on the line; the host name when empty
    std::string journal;   // outcomes kept while the database is away; beside setup.ini when empty
};
inline constexpr char kLineSection[] = "LINE";
inline constexpr int kLineSchemaVersion = 1;

// The pool a run takes its numbers from: the job's, else the named one.
std::string LinePoolName(const std::string& jobId, const LineOptions& line);

class LineDatabase final : public ProductionStore {
public:
    // `uri` as libpq takes it; nothing is connected before the first use.
    // `station` names this station in the pool and the runs.
    LineDatabase(std::string uri, std::string pool, std::string station, std::string journal);
    ~LineDatabase() override;
    LineDatabase(const LineDatabase&) = delete;
    LineDatabase& operator=(const LineDatabase&) = delete;

    // Whether libpq can read `uri`; the reason otherwise.
    static bool CheckUri(const std::string& uri, std::string& error);

    bool Ready(std::string& error) override;
    bool Reserve(const SerialConfig& config, uint64_t& number, std::string& error) override;
    bool Settle(const RunOutcome& outcome, SettleNotes& notes) override;

    // Settles what waits in the journal. False, with the reason, when the
    // database cannot be reached or the journal cannot be read.
    bool SettleJournal(std::string& error);
    // The outcomes waiting in the journal.
    size_t JournalLength() const;

    // A query for the reports: every row, NULL as "". False, with the reason.
    using Rows = std::vector<std::vector<std::string>>;
    bool Query(const std::string& sql, const std::vector<std::string>& params, Rows& rows, std::string& error);

    const std::string& journal() const { return journal_; }

private:
    // Journal records: these fields, then the log entry's.
    enum JournalField { kRunKey, kPool, kNumber, kFate, kJobId, kStation, kJournalHead };

    bool Connect(std::string& error);
    bool Upgrade(std::string& error);
    bool Apply(const std::vector<std::string>& record, std::string& error);
    bool ReplayJournal(std::string& error);
    bool Journal(const std::vector<std::string>& record, std::string& error);
    void Drop();
    size_t JournalLengthLocked() const;

    std::string uri_;
    std::string pool_;
    std::string station_;
    std::string journal_;
    std::mutex mutex_;  // one connection, shared by the programmers of the process
    pg_conn* conn_ = nullptr;
};

// The store for `options` of a run: none without a database.
std::shared_ptr<LineDatabase> OpenLineDatabase(const LineOptions& line, const std::string& jobId,
                                               const std::string& settingsFile, std::string& error);

}  // namespace morsk
