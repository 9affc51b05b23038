// A private-profile (INI) file read and written the way the platform's
// profile functions do it: section and key names match without regard to
// case, and writing one key keeps every other line of the file as it was.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morsk {

class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}

    // The value of key in section, blanks around it removed; nullopt when
    // the file, the section or the key is missing.
    std::optional<std::string> ReadString(const std::string& section, const std::string& key) const;
    // A decimal integer with its leading sign; text that is no number gives
    // 0; a missing key gives `fallback`.
    int ReadInt(const std::string& section, const std::string& key, int fallback) const;
    struct Change {
        std::string section;
        std::string key;
        std::string value;
    };
    // Replaces or adds key=value. Every write holds the file's lock
    // (LockPath(), the one the serial counter takes), reads the file anew
    // under it and changes only the keys given, so that two processes
    // never undo each other's keys. The new file is written beside the old
    // one and renamed over it, so the old file stays whole if anything
    // fails.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) const;
    bool Write(const std::vector<Change>& changes) const;
    // A read-and-write under the lock: `edit` reads what it needs (the file
    // as it is now) and names the changes; when it returns false nothing is
    // written. False, with the reason, when the lock or the write failed.
    bool Update(const std::function<bool(std::vector<Change>& changes, std::string& error)>& edit,
                std::string& error) const;
    std::string LockPath() const { return path_ + ".lock"; }

    const std::string& path() const { return path_; }

    // Whether the file can be read and is an INI file: a section or key
    // line, or nothing but blanks and comments. False with the reason.
    bool CheckReadable(std::string& why) const;

private:
    struct Text {
        std::vector<std::string> lines;  // without the LF; a CR stays
        bool endsWithNewline = true;
    };
    Text ReadText() const;
    std::string path_;
};

}  // namespace morsk
