/*
 * Lets only one process at a time use a programmer port or a virtual programmer's file, by holding
 * a lock on a file named after it. The names are made from the port or the file's real path by
 * SafeName and placed in LockDirectory. Take keeps each lock it gets in locks_. A lock already
 * held elsewhere is reported with the caller's text, and any other failure with FileLock's own
 * error.
 */
#include "port_lock.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "text_util.h"

namespace morsk {
namespace {

std::string LockDirectory()
{
    // MORSK_LOCK_DIR comes first, then XDG_RUNTIME_DIR, else /tmp. Empty values are skipped.
    for (const char* name : {"MORSK_LOCK_DIR", "XDG_RUNTIME_DIR"}) {
        const char* dir = std::getenv(name);
        if (dir && *dir)
            return dir;
    }
    return "/tmp";
}

// Keeps the lock name one file name: "/dev/ttyUSB0" becomes "_dev_ttyUSB0".
std::string SafeName(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ? c : '_';
    return out;
}

// FNV-1a: the same in every process and build, unlike std::hash.
uint64_t StableHash(const std::string& text)
{
    // The FNV-1a 64-bit offset basis and prime.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

bool PortLock::Take(const std::string& lockName, const std::string& busyText, std::string& error)
{
    FileLock lock;
    switch (lock.Lock(LockDirectory() + "/" + lockName + ".lock", false, error, O_RDWR, 0600)) {
    case FileLock::Result::Locked:
        locks_.push_back(std::move(lock));
        return true;
    // Busy means another process holds the lock, and the caller's text replaces FileLock's error.
    // A failed lock keeps FileLock's error.
    case FileLock::Result::Busy:
        error = busyText;
        return false;
    case FileLock::Result::Failed:
        break;
    }
    return false;
}

bool PortLock::Acquire(const std::string& port, const std::string& shown, std::string& error)
{
    return Take("morsk-programmer-" + SafeName(port), "the programmer on " + shown + " is in use by another process",
                error);
}

bool PortLock::AcquireFile(const std::string& file, std::string& error)
{
    // The file need not exist yet: its folder's real path and its name.
    std::error_code ec;
    // weakly_canonical resolves the parts of the path that exist, so the same file reached by
    // different paths gets the same lock. On any error the path is used as given.
    std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    if (ec || real.empty())
        real = file;
    const std::string name = real.string();
    // Readable where it is short, unique by the hash where it is cut.
    const std::string readable = SafeName(real.filename().string()).substr(0, 64);
    return Take(Format("morsk-file-%s-%016llx", readable.c_str(), static_cast<unsigned long long>(StableHash(name))),
                "the virtual programmer's file " + file + " is in use by another process", error);
}

}  // namespace morsk
