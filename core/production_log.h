// The production log: one CSV line per operation or auto run, appended by
// any number of processes at once. Each line goes in with one write on a
// file opened for appending, under an exclusive lock (so a new file gets
// its header exactly once), and is on disk before the call returns.
#pragma once

#include <string>
#include <vector>

namespace morsk {

struct LogEntry {
    std::string time;  // ISO 8601 with the zone: 2026-12-11T12:30:01+00:00
    std::string host;
    std::string port;
    std::string chip;       // ATMEL/ATMEGA8
    std::string signature;  // 1E 93 07, empty when none was read
    std::string file;
    std::string checksum;  // 0021DE00
    std::string steps;     // erase program verify
    std::string result;    // ok, or the first failure line, in the interface's language
    std::string serial;    // empty when none was written
    long long durationMs = 0;
    // ok, or the name of the failure's report code (no_chip, wrong_chip,
    // verify_failed, cancelled, ...): for scripts, in every language.
    std::string code;
    // The job file's id (12 hex digits); empty when the run had no job.
    std::string job;
};

inline constexpr char kLogHeader[] =
    "time,host,port,chip,signature,file,checksum,steps,result,serial,duration_ms,code,job";

// The fields quoted where CSV needs it.
std::string FormatLogLine(const LogEntry& entry);
// The entry's fields in the order of kLogHeader, and back (false for a
// record with another number of fields).
std::vector<std::string> LogFields(const LogEntry& entry);
bool LogEntryFromFields(const std::vector<std::string>& fields, LogEntry& entry);
// One CSV record of `fields`, without the line end.
std::string CsvLine(const std::vector<std::string>& fields);
// The records of CSV text as CsvLine writes them (quoted fields may hold
// commas, doubled quotes and line ends); blank lines are no records.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);
// False, with the reason, when the line could not be written or synced.
bool AppendLogLine(const std::string& path, const LogEntry& entry, std::string& error);

// The log can take lines (opened for appending, created when missing),
// checked before a run touches a chip. False, with the reason.
bool CheckLogWritable(const std::string& path, std::string& error);

// The serial numbers the log names as written or used up, in its order.
// A missing log holds none; false, with the reason, when it cannot be read.
bool ReadLoggedSerials(const std::string& path, std::vector<std::string>& serials, std::string& error);

// The local time now, as the log writes it.
std::string IsoTimeNow();
std::string HostName();

}  // namespace morsk
