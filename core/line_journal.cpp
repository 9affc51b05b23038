// The local journal of a line station: outcomes the database could not
// take when they happened, one CSV record each, appended and fsynced under
// a lock beside it, and settled (each once, by its run key) when the
// database answers again.
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "file_lock.h"
#include "line_database.h"
#include "text_util.h"

namespace morsk {

bool LineDatabase::Journal(const std::vector<std::string>& record, std::string& error)
{
    FileLock lock;
    if (lock.Lock(journal_ + ".lock", true, error) != FileLock::Result::Locked)
        return false;
    const int fd = ::open(journal_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const std::string line = CsvLine(record) + "\n";
    const bool ok = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                    ::fsync(fd) == 0;
    if (!ok)
        error = journal_ + ": " + std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    return ok;
}

bool LineDatabase::ReplayJournal(std::string& error)
{
    struct stat st {};
    if (::stat(journal_.c_str(), &st) != 0 || st.st_size == 0)
        return true;
    FileLock lock;
    if (lock.Lock(journal_ + ".lock", true, error) != FileLock::Result::Locked)
        return false;
    std::ifstream in(journal_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // What could not be settled stays, in its order; a record this program
    // cannot read is kept too, never dropped.
    std::string kept;
    bool ok = true;
    size_t settled = 0;
    for (const std::vector<std::string>& record : ParseCsv(text.str())) {
        const bool readable = record.size() == kJournalHead + LogFields(LogEntry{}).size() &&
                              (record[kNumber].empty() || ParseSerialFate(record[kFate]));
        if (!readable) {
            error = journal_ + ": " + "无法读取的记录";
            ok = false;
        } else if (PQstatus(conn_) == CONNECTION_OK) {
            std::string why;
            if (Apply(record, why)) {
                ++settled;
                continue;
            }
            error = why;
            ok = false;
        } else {
            ok = false;
        }
        kept += CsvLine(record) + "\n";
    }
    if (settled == 0)
        return ok;
    if (!WriteFileAtomically(journal_, kept.data(), kept.size())) {
        error = journal_ + ": " + std::strerror(errno);
        return false;
    }
    return ok;
}

bool LineDatabase::SettleJournal(std::string& error)
{
    std::lock_guard<std::mutex> hold(mutex_);
    return Connect(error) && ReplayJournal(error) && JournalLengthLocked() == 0;
}

size_t LineDatabase::JournalLengthLocked() const
{
    std::ifstream in(journal_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return ParseCsv(text.str()).size();
}

size_t LineDatabase::JournalLength() const
{
    FileLock lock;
    std::string error;
    lock.Lock(journal_ + ".lock", true, error);
    return JournalLengthLocked();
}

}  // namespace morsk
