// One process at a time per programmer: advisory lock files held for the
// whole run. A real programmer is locked by its port; a virtual one only
// by what another process can share with it, its state and socket files.
#pragma once

#include <string>
#include <vector>

#include "file_lock.h"

namespace morsk {

class PortLock {
public:
    // The programmer on `port` (its port path, or bus and address); the
    // message calls it `shown`, the name the user gave it. False, with the
    // reason, when another process holds it or the lock file cannot be
    // made. The lock files live in $MORSK_LOCK_DIR, else
    // $XDG_RUNTIME_DIR, else /tmp.
    bool Acquire(const std::string& port, const std::string& shown, std::string& error);
    // A file that processes share (a virtual chip's state or socket file),
    // by its real path, so that every name of the same file meets the
    // same lock. The message names the file as given.
    bool AcquireFile(const std::string& file, std::string& error);
    // Releases all held.
    void Release() { locks_.clear(); }
    bool held() const { return !locks_.empty(); }

private:
    bool Take(const std::string& lockName, const std::string& busyText, std::string& error);
    std::vector<FileLock> locks_;
};

}  // namespace morsk
