// Job files (.mjob): everything a production run needs in one text file
// that a person can read: the chip, the images as Intel HEX, the fuse and
// lock bytes, the auto sequence, the serial number and log settings and the
// engineer password's hash. A SHA-256 over the content is stored at its end
// and is the job's identity; a file whose content does not match it is
// refused whole, as is one whose chip or images do not fit the device list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_state.h"
#include "production_run.h"
#include "serial_number.h"

namespace morsk {

inline constexpr char kJobExtension[] = ".mjob";
// The job id: the first hex digits of the content's SHA-256.
inline constexpr size_t kJobIdDigits = 12;

struct JobFile {
    std::string name;
    std::string manufacturer;
    std::string device;
    std::array<uint8_t, 3> signature{};
    std::string imageName;  // the program file the images came from, for the log
    std::vector<uint8_t> flash;   // the chip's flash, 0xFF where nothing is
    std::vector<uint8_t> eeprom;  // empty: the job leaves the EEPROM alone
    // Written and read back after programming in the auto run.
    std::optional<std::array<uint8_t, 3>> fuses;  // low, high, extended
    std::optional<uint8_t> lock;
    std::string autoSequence;
    SerialConfig serial;
    std::string logFile;
    bool operatorMode = false;
    std::string passwordHash;  // empty: no engineer password
};

// The whole file, its hash line last; `id` gets the job id.
std::string FormatJob(const JobFile& job, std::string* id = nullptr);
// The text as FormatJob wrote it: the hash checked first, then every line.
// False, with the reason (Chinese), for anything else.
bool ParseJob(std::string_view text, JobFile& job, std::string& id, std::string& reason);

// The job against the device list: its chip is there with the job's
// signature, the images fit it, fuse and lock bytes only where the chip
// has them. Fills `profile` and the chip's indexes. False with the reason.
bool CheckJobChip(const JobFile& job, const std::string& deviceList, ChipProfile& profile, ChipIndexes& chip,
                  std::string& reason);

// Written beside the target and renamed over it.
bool WriteJobFile(const std::string& path, const JobFile& job, std::string& id, std::string& error);

// A job of what the program holds now: the chip, the images, the auto
// sequence and the production settings. False, with the reason, when
// there is no chip or the images do not fit it.
bool JobFromState(const AppState& app, const ProductionOptions& production, JobFile& job, std::string& reason);

// Reads, checks and takes a job: chip (for this run only, setup.ini keeps
// its choice), images, auto sequence, fuse and lock bytes, serial and log
// settings. All or nothing: a refused job changes nothing, and `reason`
// says why ("工程文件不能使用: PATH: reason" is the front ends' message).
bool OpenJob(AppState& app, ProductionOptions& production, const std::string& path, JobFile& job,
             std::string& reason);
inline constexpr char kJobRefused[] = "工程文件不能使用";
// The message of a refused job, as a refused program file gets one.
std::string JobRefusedText(const std::string& path, const std::string& reason);

// The engineer password, stored as a salted scrypt hash
// ("scrypt$N$r$p$SALT$HASH", hex), never as itself.
std::string HashPassword(const std::string& password);
bool CheckPassword(const std::string& password, const std::string& stored);
// Whether `stored` is a hash CheckPassword can use.
bool ValidPasswordHash(const std::string& stored);

}  // namespace morsk
