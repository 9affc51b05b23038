// An exclusive advisory lock (flock) on a file, held while the object
// lives. Locks of two open() calls exclude each other even inside one
// process, so threads and processes are kept apart alike; the kernel drops
// the lock with the process, however it ends.
#pragma once

#include <fcntl.h>

#include <string>

namespace morsk {

class FileLock {
public:
    enum class Result { Locked, Busy, Failed };

    FileLock() = default;
    ~FileLock() { Unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    // Opens `path` (created when missing) with `openFlags` and locks it.
    // `wait`: until the lock is free; otherwise Busy at once when another
    // holder has it. Failed, with the reason, when the file cannot be
    // opened or locked.
    Result Lock(const std::string& path, bool wait, std::string& error, int openFlags = O_RDWR, int mode = 0644);
    void Unlock();

    bool held() const { return fd_ >= 0; }
    // The locked file's descriptor, for a caller that writes to it.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace morsk
