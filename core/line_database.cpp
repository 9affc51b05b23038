/*
 * Keeps one libpq connection per LineDatabase, guarded by mutex_, and runs every serial
 * reservation, run record and report query over it. Connect opens the connection with a
 * five-second default timeout and brings the tables up to kLineSchemaVersion under an advisory
 * lock. Ready, Reserve and Settle each connect, replay the local journal, then do their work in a
 * transaction, and retry once on a new connection when a cached one has died. Settle builds a
 * journal record, with the head fields first and then the log entry's, and hands it to Apply.
 * ReplayJournal hands waiting records to the same Apply, and the run key makes applying a record
 * twice change nothing. When the database cannot take a record, Settle appends it to the journal
 * instead.
 */
#include "line_database.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "text_util.h"

namespace morsk {
namespace {

// Lets a unique_ptr own a PGresult, so every Exec result is cleared when it leaves scope, early
// returns included.
struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// libpq's messages end in a line break and may span lines.
std::string OneLine(const char* message)
{
    // A null message reads as empty. Each line break becomes "; " unless it is the last character,
    // so "a\nb\n" becomes "a; b".
    std::string out;
    for (const char* c = message ? message : ""; *c; ++c)
        out += *c == '\n' ? std::string(c[1] ? "; " : "") : std::string(1, *c);
    return out;
}

// Each schema version's statements, applied in one transaction.
const std::vector<std::vector<const char*>> kSchema = {
    {
        "CREATE TABLE morsk_pool (pool text PRIMARY KEY, next_number numeric(20,0) NOT NULL,"
        " step numeric(20,0) NOT NULL, created timestamptz NOT NULL DEFAULT now())",
        "CREATE TABLE morsk_serial (pool text NOT NULL, number numeric(20,0) NOT NULL,"
        " state text NOT NULL CHECK (state IN ('reserved', 'used', 'spoiled', 'free')),"
        " station text NOT NULL, changed timestamptz NOT NULL DEFAULT now(), PRIMARY KEY (pool, number))",
        "CREATE INDEX morsk_serial_free ON morsk_serial (pool, number) WHERE state = 'free'",
        "CREATE TABLE morsk_run (id bigserial PRIMARY KEY, run_key text NOT NULL UNIQUE,"
        " time text NOT NULL, host text NOT NULL, port text NOT NULL, chip text NOT NULL,"
        " signature text NOT NULL, file text NOT NULL, checksum text NOT NULL, steps text NOT NULL,"
        " result text NOT NULL, serial text NOT NULL, duration_ms bigint NOT NULL, code text NOT NULL,"
        " job_id text NOT NULL, station text NOT NULL, pool text NOT NULL, fate text NOT NULL,"
        " recorded timestamptz NOT NULL DEFAULT now())",
    },
};
// Upgrade indexes kSchema by version minus one, so a new version needs its own list here and this
// assertion raised with it.
static_assert(kLineSchemaVersion == 1, "one list of statements per version");

// Makes 32 hex digits from four 32-bit draws. The key names one settled outcome, so a journal
// record replayed after it already reached the database inserts no second run.
std::string NewRunKey()
{
    std::random_device random;
    std::string key;
    for (int i = 0; i < 4; ++i)
        key += Format("%08x", static_cast<unsigned>(random()));
    return key;
}

}  // namespace

// A job's id is its pool, so each job numbers its chips on its own. Without a job, [LINE] Pool is
// used; with both empty the pool is "default".
std::string LinePoolName(const std::string& jobId, const LineOptions& line)
{
    if (!jobId.empty())
        return jobId;
    return line.pool.empty() ? "default" : line.pool;
}

// Only stores the settings; conn_ stays null until the first Connect.
LineDatabase::LineDatabase(std::string uri, std::string pool, std::string station, std::string journal)
    : uri_(std::move(uri)), pool_(std::move(pool)), station_(std::move(station)), journal_(std::move(journal))
{
}

LineDatabase::~LineDatabase()
{
    Drop();
}

// Only parses the string with PQconninfoParse and connects to nothing. A null message with no
// options is taken as libpq running out of memory.
bool LineDatabase::CheckUri(const std::string& uri, std::string& error)
{
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &message);
    if (!options) {
        error = "[LINE] Database: " + OneLine(message ? message : "out of memory");
        PQfreemem(message);
        return false;
    }
    PQconninfoFree(options);
    return true;
}

// Resetting conn_ to null matters: Ready, Reserve and Settle read a null conn_ as a fresh start,
// and a failure on a fresh connection is not retried.
void LineDatabase::Drop()
{
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
}

namespace {

// Parameters go as untyped text, so the SQL casts them itself ($2::numeric). The pointers point
// into `params`, which outlive the call. A null result is left for Ok to report.
Result Exec(PGconn* c, const std::string& sql, const std::vector<std::string>& params = {})
{
    std::vector<const char*> values;
    for (const std::string& p : params)
        values.push_back(p.c_str());
    return Result(PQexecParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0));
}

// Command and row results both count as success. The message comes from the result, or from the
// connection when there is no result or its message is empty.
bool Ok(PGconn* c, const Result& r, std::string& error)
{
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return true;
    error = OneLine(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(c));
    if (error.empty())
        error = OneLine(PQerrorMessage(c));
    return false;
}

// SQL NULL is read as an empty string.
std::string Value(const Result& r, int row, int column)
{
    return PQgetisnull(r.get(), row, column) ? std::string() : std::string(PQgetvalue(r.get(), row, column));
}

// Runs `body` in a transaction; rolled back when it fails.
bool Transaction(PGconn* c, std::string& error, const std::function<bool(std::string&)>& body)
{
    if (!Ok(c, Exec(c, "BEGIN"), error))
        return false;
    // A failed body and a failed COMMIT both fall through to the rollback. `error` keeps the first
    // reason.
    if (body(error) && Ok(c, Exec(c, "COMMIT"), error))
        return true;
    // ROLLBACK is sent only on a live connection; a dead one has no transaction left to end.
    if (PQstatus(c) == CONNECTION_OK)
        Exec(c, "ROLLBACK");
    return false;
}

}  // namespace

// A live connection is reused as it is; anything else is dropped and opened anew.
bool LineDatabase::Connect(std::string& error)
{
    if (conn_ && PQstatus(conn_) == CONNECTION_OK)
        return true;
    Drop();
    // A dead server must not hold a station up for long; the URI may say
    // otherwise.
    const char* keys[] = {"connect_timeout", "dbname", nullptr};
    // The third argument makes libpq expand the URI given as dbname. Because connect_timeout comes
    // before it, a timeout inside the URI overrides this five.
    const char* values[] = {"5", uri_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        error = OneLine(conn_ ? PQerrorMessage(conn_) : "out of memory");
        Drop();
        return false;
    }
    // The result is ignored. This only hides the server's notices, such as those of CREATE TABLE
    // IF NOT EXISTS.
    Exec(conn_, "SET client_min_messages = warning");
    // A connection whose schema could not be checked is not kept, so the next call tries
    // everything again.
    if (!Upgrade(error)) {
        Drop();
        return false;
    }
    return true;
}

bool LineDatabase::Upgrade(std::string& error)
{
    return Transaction(conn_, error, [&](std::string& why) {
        // Stations that start together create the tables once.
        if (!Ok(conn_, Exec(conn_, "SELECT pg_advisory_xact_lock(7316055)"), why) ||
            !Ok(conn_, Exec(conn_, "CREATE TABLE IF NOT EXISTS morsk_schema (version integer NOT NULL)"), why))
            return false;
        // The advisory lock is held until this transaction ends, so a second station reads the
        // version only after the first has committed its tables.
        const Result current = Exec(conn_, "SELECT coalesce(max(version), 0) FROM morsk_schema");
        if (!Ok(conn_, current, why))
            return false;
        // coalesce makes an empty version table read as 0.
        const int version = std::atoi(PQgetvalue(current.get(), 0, 0));
        // A database that a newer program upgraded is refused rather than used with tables this
        // code does not know.
        if (version > kLineSchemaVersion) {
            why = Format("数据库的表结构版本 %d 比本程序的 %d 新, 请更新程序", version, kLineSchemaVersion);
            return false;
        }
        // For example, at version 0 with kLineSchemaVersion 1, this runs kSchema[0] and records
        // version 1. Any failing statement rolls back the tables and the version together.
        for (int v = version + 1; v <= kLineSchemaVersion; ++v) {
            for (const char* statement : kSchema[static_cast<size_t>(v - 1)])
                if (!Ok(conn_, Exec(conn_, statement), why))
                    return false;
            if (!Ok(conn_, Exec(conn_, "INSERT INTO morsk_schema (version) VALUES ($1)", {std::to_string(v)}), why))
                return false;
        }
        return true;
    });
}

// Two attempts: the second only after a cached connection turned out to be dead.
bool LineDatabase::Ready(std::string& error)
{
    std::lock_guard<std::mutex> hold(mutex_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool fresh = !conn_;
        if (!Connect(error))
            return false;
        // An old connection may have died with a server restart.
        if (Ok(conn_, Exec(conn_, "SELECT 1"), error)) {
            // The replay's result is ignored: the station is ready once the server answers, even
            // with records still waiting.
            ReplayJournal(error);
            return true;
        }
        // A failure on a just-opened connection, or on one that is still up, is a real error and
        // is not retried.
        if (fresh || PQstatus(conn_) == CONNECTION_OK)
            return false;
        Drop();
    }
    return false;
}

bool LineDatabase::Reserve(const SerialConfig& config, uint64_t& number, std::string& error)
{
    std::lock_guard<std::mutex> hold(mutex_);
    const auto reserve = [&](std::string& why) {
        return Transaction(conn_, why, [&](std::string& e) {
            // A new pool starts at [SERIAL] Next with its Step; a pool that
            // is there keeps its own.
            if (!Ok(conn_,
                    Exec(conn_,
                         "INSERT INTO morsk_pool (pool, next_number, step) VALUES ($1, $2::numeric, $3::numeric)"
                         " ON CONFLICT (pool) DO NOTHING",
                         {pool_, std::to_string(config.next), std::to_string(config.step)}),
                    e))
                return false;
            // Numbers given back go first, lowest first, so that passing
            // chips carry numbers without gaps.
            Result taken = Exec(conn_,
                                "UPDATE morsk_serial SET state = 'reserved', station = $2, changed = now()"
                                " WHERE (pool, number) = (SELECT pool, number FROM morsk_serial"
                                " WHERE pool = $1 AND state = 'free' ORDER BY number LIMIT 1 FOR UPDATE SKIP LOCKED)"
                                " RETURNING number::text",
                                {pool_, station_});
            // The free number, if any, is now reserved by this station inside the same
            // transaction.
            if (!Ok(conn_, taken, e))
                return false;
            // Nothing was given back, so the pool's next number is taken and the pool advanced.
            // With next 1000 and step 1, this returns 1000 and leaves 1001; RETURNING sees the new
            // value, hence the minus step.
            if (PQntuples(taken.get()) == 0) {
                taken = Exec(conn_,
                             "UPDATE morsk_pool SET next_number = next_number + step WHERE pool = $1"
                             " RETURNING (next_number - step)::text",
                             {pool_});
                if (!Ok(conn_, taken, e))
                    return false;
                // The pool row was inserted or already there earlier in this transaction, so zero
                // rows here means it cannot be found.
                if (PQntuples(taken.get()) != 1) {
                    e = "no pool " + pool_;
                    return false;
                }
                // A number from the pool gets its own reserved row, so it can be settled and
                // reported like a given-back one.
                if (!Ok(conn_,
                        Exec(conn_,
                             "INSERT INTO morsk_serial (pool, number, state, station)"
                             " VALUES ($1, $2::numeric, 'reserved', $3)",
                             {pool_, Value(taken, 0, 0), station_}),
                        e))
                    return false;
            }
            // A value ParseSerialNumber cannot take fails the transaction. The rollback leaves the
            // pool's next number and the reservation as they were.
            if (!ParseSerialNumber(Value(taken, 0, 0), number)) {
                e = "[LINE] " + pool_ + ": " + Value(taken, 0, 0) + ": " + "没有剩余的号码";
                return false;
            }
            return true;
        });
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool fresh = !conn_;
        if (!Connect(error))
            return false;
        // Replaying first lets numbers given back by waiting outcomes be freed before this
        // reservation looks for one.
        ReplayJournal(error);
        if (reserve(error))
            return true;
        // As in Ready, only a cached connection that died is dropped and tried once more.
        if (fresh || PQstatus(conn_) == CONNECTION_OK)
            return false;
        Drop();  // a connection that a server restart cut: once more on a new one
    }
    return false;
}

// Called with mutex_ held and conn_ connected; Settle and ReplayJournal both use it.
bool LineDatabase::Apply(const std::vector<std::string>& record, std::string& error)
{
    return Transaction(conn_, error, [&](std::string& e) {
        std::vector<std::string> run = {record[kRunKey], record[kJobId], record[kStation], record[kPool],
                                        record[kFate]};
        // The log's fields up to its code: the job is job_id's.
        constexpr size_t kRunLogFields = 12;
        // Journal records and Settle's records carry the full log entry after the head; anything
        // shorter cannot fill the run row.
        if (record.size() < kJournalHead + kRunLogFields) {
            e = "无法读取的记录";
            return false;
        }
        // Five head values plus twelve log fields make the seventeen parameters $1 to $17, in the
        // column order of the INSERT.
        run.insert(run.end(), record.begin() + kJournalHead, record.begin() + kJournalHead + kRunLogFields);
        // The key makes a second settling of the same outcome change nothing.
        const Result inserted =
            Exec(conn_,
                 "INSERT INTO morsk_run (run_key, job_id, station, pool, fate, time, host, port, chip, signature,"
                 " file, checksum, steps, result, serial, duration_ms, code)"
                 " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16::bigint, $17)"
                 " ON CONFLICT (run_key) DO NOTHING",
                 run);
        if (!Ok(conn_, inserted, e))
            return false;
        // A run without a number, or one already recorded (PQcmdTuples "0" after the conflict),
        // leaves the serial table alone. Replaying a settled record therefore changes nothing.
        if (record[kNumber].empty() || std::string(PQcmdTuples(inserted.get())) != "1")
            return true;
        // A returned number becomes 'free' so Reserve hands it out again. Other fate names are
        // stored as they are and must be among the states the table's CHECK allows.
        const std::string state = record[kFate] == SerialFateName(SerialFate::Returned) ? "free" : record[kFate];
        // Only a reservation is settled: a number once used or spoiled
        // never changes again.
        return Ok(conn_,
                  Exec(conn_,
                       "INSERT INTO morsk_serial (pool, number, state, station) VALUES ($1, $2::numeric, $3, $4)"
                       " ON CONFLICT (pool, number) DO UPDATE SET state = EXCLUDED.state,"
                       " station = EXCLUDED.station, changed = now() WHERE morsk_serial.state = 'reserved'",
                       {record[kPool], record[kNumber], state, record[kStation]}),
                  e);
    });
}

bool LineDatabase::Settle(const RunOutcome& outcome, SettleNotes& notes)
{
    // The head fields sit at fixed indexes from JournalField; the log entry's fields follow in
    // LogFields order.
    std::vector<std::string> record(kJournalHead);
    record[kRunKey] = NewRunKey();
    record[kPool] = pool_;
    // Without a number, the number and fate stay empty and Apply records only the run.
    record[kNumber] = outcome.number ? std::to_string(*outcome.number) : "";
    record[kFate] = outcome.number ? SerialFateName(outcome.fate) : "";
    record[kJobId] = outcome.jobId;
    record[kStation] = outcome.station;
    for (const std::string& field : LogFields(outcome.entry))
        record.push_back(field);

    std::lock_guard<std::mutex> hold(mutex_);
    std::string why;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool fresh = !conn_;
        // Any connection failure goes straight to the journal, with `why` as the reason shown.
        if (!Connect(why))
            break;
        ReplayJournal(why);
        if (Apply(record, why))
            return true;
        if (fresh || PQstatus(conn_) == CONNECTION_OK)
            break;
        Drop();
    }
    // Kept on this disk until the database takes it; its number stays
    // reserved there meanwhile, so nobody else gets it.
    if (!Journal(record, notes.notRecorded))
        return false;
    notes.journal = journal_ + " (" + why + ")";
    return true;
}

bool LineDatabase::Query(const std::string& sql, const std::vector<std::string>& params, Rows& rows,
                         std::string& error)
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (!Connect(error))
        return false;
    // This station's own waiting outcomes belong in what is reported.
    if (std::string why; !ReplayJournal(why) && PQstatus(conn_) != CONNECTION_OK) {
        error = why;
        return false;
    }
    const Result r = Exec(conn_, sql, params);
    if (!Ok(conn_, r, error))
        return false;
    // `rows` is cleared only after the query succeeded, so a failed call leaves the caller's rows
    // as they were.
    rows.clear();
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        rows.emplace_back();
        for (int j = 0; j < PQnfields(r.get()); ++j)
            rows.back().push_back(Value(r, i, j));
    }
    return true;
}

std::shared_ptr<LineDatabase> OpenLineDatabase(const LineOptions& line, const std::string& jobId,
                                               const std::string& settingsFile, std::string& error)
{
    // No database gives nullptr with `error` untouched; a URI libpq cannot read gives nullptr with
    // the reason.
    if (line.database.empty() || !LineDatabase::CheckUri(line.database, error))
        return nullptr;
    std::string journal = line.journal;
    if (journal.empty()) {
        const std::filesystem::path folder = std::filesystem::path(settingsFile).parent_path();
        // The journal defaults to line-journal.csv beside the settings file, or to the current
        // folder when the settings path has none.
        journal = (folder.empty() ? std::filesystem::path("line-journal.csv") : folder / "line-journal.csv").string();
    }
    const std::string station = line.station.empty() ? HostName() : line.station;
    return std::make_shared<LineDatabase>(line.database, LinePoolName(jobId, line), station, journal);
}

}  // namespace morsk
