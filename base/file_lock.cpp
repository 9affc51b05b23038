/*
 * Takes and releases an exclusive flock on a file, keeping the descriptor open for as long as the
 * lock is held.
 */
#include "file_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace morsk {

// The moved-from object keeps -1, so its destructor closes nothing.
FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        Unlock();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock::Result FileLock::Lock(const std::string& path, bool wait, std::string& error, int openFlags, int mode)
{
    Unlock();
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of child processes.
    const int fd = ::open(path.c_str(), openFlags | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) {
        error = "不能打开 " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR)
            continue;
        const int why = errno;
        ::close(fd);
        // Arises only without wait, and reports Busy with no error text.
        if (why == EWOULDBLOCK)
            return Result::Busy;
        error = "不能锁定 " + path + ": " + std::strerror(why);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Locked;
}

void FileLock::Unlock()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock
    fd_ = -1;
}

}  // namespace morsk
