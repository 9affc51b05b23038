/*
 * Writes and reads the production log as CSV. LogFields and LogEntryFromFields map a LogEntry to
 * fields in header order and back, CsvLine and Field quote those fields, and ParseCsv splits the
 * text back into records. AppendLogLine locks the file, adds the header when the file is empty,
 * writes the line in one call and syncs it. ReadLoggedSerials parses the whole log and collects
 * its serial column. CheckLogWritable, IsoTimeNow and HostName supply a run's check and its time
 * and host fields.
 */
#include "production_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "file_lock.h"

namespace morsk {
namespace {

// Quotes only text holding a comma, a quote or a line end, and doubles each quote inside it: a"b
// becomes "a""b", while plain text comes back unchanged.
std::string Field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

bool WriteAll(int fd, const std::string& text)
{
    // O_APPEND: the one write lands at the end whole; a short write (a
    // full disk) is an error rather than half a line followed by more.
    const ssize_t n = ::write(fd, text.data(), text.size());
    return n == static_cast<ssize_t>(text.size());
}

}  // namespace

std::vector<std::string> LogFields(const LogEntry& e)
{
    return {e.time, e.host, e.port, e.chip, e.signature, e.file,
            e.checksum, e.steps, e.result, e.serial, std::to_string(e.durationMs), e.code, e.job};
}

// Field 10 must be a whole decimal number, so an empty field or "12a" fails the record. A 12-field
// record gets an empty job.
bool LogEntryFromFields(const std::vector<std::string>& f, LogEntry& e)
{
    // A record from before the job column has one field less.
    if (f.size() != 12 && f.size() != 13)
        return false;
    char* end = nullptr;
    const long long ms = std::strtoll(f[10].c_str(), &end, 10);
    if (f[10].empty() || *end != '\0')
        return false;
    e = LogEntry{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], ms, f[11], f.size() > 12 ? f[12] : ""};
    return true;
}

std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + Field(fields[i]);
    return line;
}

std::string FormatLogLine(const LogEntry& e)
{
    return CsvLine(LogFields(e));
}

// Splits on commas outside quotes and ends a record at each newline. A carriage return is dropped
// outside quotes and kept inside them. A doubled quote inside quotes yields one quote, so x,"a""b"
// parses to {x, a"b}. A line holding only a comma is a record of two empty fields, and the final
// endRecord keeps a last record that has no trailing newline.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields(1);
    bool quoted = false;
    bool any = false;  // the record has a character: a blank line is none
    const auto endRecord = [&] {
        if (any)
            records.push_back(fields);
        fields.assign(1, {});
        any = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                fields.back() += text[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            fields.emplace_back();
            any = true;
        } else if (c == '\n') {
            endRecord();
        } else if (c != '\r') {
            fields.back() += c;
            any = true;
        }
    }
    endRecord();
    return records;
}

bool AppendLogLine(const std::string& path, const LogEntry& entry, std::string& error)
{
    // The file is opened write-only for appending and locked exclusively, so the size check and
    // header below cannot race another process's first line.
    FileLock log;
    if (log.Lock(path, true, error, O_WRONLY | O_APPEND) != FileLock::Result::Locked)
        return false;
    struct stat st {};
    std::string text;
    // The header is added only when fstat succeeds and reports an empty file; it goes out in the
    // same write as the line.
    if (::fstat(log.fd(), &st) == 0 && st.st_size == 0)
        text = std::string(kLogHeader) + "\n";
    text += FormatLogLine(entry) + "\n";
    if (!WriteAll(log.fd(), text) || ::fsync(log.fd()) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool CheckLogWritable(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "不能打开 " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool ReadLoggedSerials(const std::string& path, std::vector<std::string>& serials, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    // A log that does not exist yet holds no numbers and is not an error; any other open failure
    // is reported with errno's text.
    if (!in) {
        if (errno == ENOENT)
            return true;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // A line names a number only when a chip got it, or may have (a run
    // that failed after the number was sent).
    for (const std::vector<std::string>& fields : ParseCsv(ss.str()))
        if (fields.size() >= 10 && !fields[9].empty() && fields[0] != "time")  // not the header
            serials.push_back(fields[9]);
    return true;
}

std::string IsoTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string out = text;
    // +0100 -> +01:00, the extended form that matches the rest.
    if (out.size() >= 5)
        out.insert(out.size() - 2, ":");
    return out;
}

std::string HostName()
{
    char name[256] = {};
    // One byte is held back so the name stays terminated even when it is cut short; a failed call
    // gives an empty host.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

}  // namespace morsk
