/*
 * Maps the program's settings to keys of setup.ini through IniFile and builds the start-up chip
 * state from them. ReadSettings fills a Settings struct from the SETUP, RECENT and BUFFER
 * sections, and LoadSettings adds the chip profile and the status line. Each Save function writes
 * only its own keys in one locked write, so saving one option leaves the other keys as the file
 * holds them. The ISP clock and language helpers work on the settings file by path, without a
 * Settings struct.
 */
#include "settings.h"

#include <cstdlib>

#include <cstring>

#include "ini_file.h"
#include "text_util.h"

namespace morsk {
namespace {
const char kSection[] = "SETUP";
// Ours: the specified keys stay as they are.
const char kRecentSection[] = "RECENT";
const char kBufferSection[] = "BUFFER";
}  // namespace

SettingsPaths BuildPaths(const std::string& workDir)
{
    // The whole directory, however long: a path cut short would name
    // another folder's files.
    std::string dir = workDir;
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return {dir + "setup" + ".ini", dir + "Device" + ".csv"};
}

void SetAutoSequence(Settings& settings, const std::string& text)
{
    // Longer texts are cut to their first 16 bytes. The array has one byte more, so the
    // terminating zero always fits.
    const size_t n = std::min(text.size(), kAutoSequenceChars);
    std::memcpy(settings.autoSequence, text.data(), n);
    settings.autoSequence[n] = '\0';
}

void ReadSettings(const std::string& settingsFile, Settings& settings)
{
    const IniFile ini(settingsFile);
    // A negative ManufIndex names manufacturer 1 but a negative DeviceIndex
    // device 0. The asymmetry is old; settings files in use were written
    // under it, so it stays: changing it would move their users to another
    // chip without a word.
    settings.manufIndex = ini.ReadInt(kSection, "ManufIndex", 0);
    if (settings.manufIndex < 0)
        settings.manufIndex = 1;
    settings.deviceIndex = ini.ReadInt(kSection, "DeviceIndex", 0);
    if (settings.deviceIndex < 0)
        settings.deviceIndex = 0;
    SetAutoSequence(settings, ini.ReadString(kSection, "AUTO").value_or(""));
    // Any nonzero integer turns a flag on; text such as "abc" reads as 0 and turns it off.
    settings.skipBlank = ini.ReadInt(kSection, "SkipBlank", 0) != 0;
    settings.wholeFlash = ini.ReadInt(kSection, "WholeFlash", 0) != 0;
    settings.recentFiles.clear();
    // Slots are read in order and empty ones are skipped, so when File2 is empty the value of
    // File3 becomes the second entry.
    for (size_t i = 1; i <= kRecentFiles; ++i) {
        const std::string file = ini.ReadString(kRecentSection, "File" + std::to_string(i)).value_or("");
        if (!file.empty())
            settings.recentFiles.push_back(file);
    }
    settings.clearOnChipChange = ini.ReadInt(kBufferSection, "ClearOnChipChange", 0) != 0;
    settings.clearOnLoad = ini.ReadInt(kBufferSection, "ClearOnLoad", 0) != 0;
}

void RememberRecentFile(Settings& settings, const std::string& path)
{
    // Removing the path before inserting it keeps each path once. Remembering a path that is third
    // moves it to the front, and a ninth new path drops the oldest.
    ForgetRecentFile(settings, path);
    settings.recentFiles.insert(settings.recentFiles.begin(), path);
    if (settings.recentFiles.size() > kRecentFiles)
        settings.recentFiles.resize(kRecentFiles);
}

void ForgetRecentFile(Settings& settings, const std::string& path)
{
    std::erase(settings.recentFiles, path);
}

bool SaveRecentFiles(const SettingsPaths& paths, const Settings& settings)
{
    std::vector<IniFile::Change> changes;
    // All eight keys are written each time, with empty values past the end of the list, so a file
    // that was forgotten or pushed out does not stay in a higher slot.
    for (size_t i = 0; i < kRecentFiles; ++i)
        changes.push_back({kRecentSection, "File" + std::to_string(i + 1),
                           i < settings.recentFiles.size() ? settings.recentFiles[i] : ""});
    return IniFile(paths.settingsFile).Write(changes);
}

bool SaveBufferOptions(const SettingsPaths& paths, const Settings& settings)
{
    return IniFile(paths.settingsFile)
        .Write({{kBufferSection, "ClearOnChipChange", settings.clearOnChipChange ? "1" : "0"},
                {kBufferSection, "ClearOnLoad", settings.clearOnLoad ? "1" : "0"}});
}

std::string ChipLine(const ChipProfile& profile, ChipLineStyle style)
{
    // Example: a flash of 0x2000 bytes plus an EEPROM of 0x200 sums to 0x2200, which prints as
    // "2200H*8" in upper-case hex.
    const char* separator = style == ChipLineStyle::StartUp ? " " : "  ";
    return std::string(" ") + profile.manufacturer + separator + profile.deviceName +
           Format("  %XH*8", profile.flashSize + profile.eepromSize);
}

int LoadSettings(const std::string& workDir, SettingsPaths& paths, Settings& settings,
                 ChipProfile& profile, Notifier& notifier, StatusSink& status)
{
    paths = BuildPaths(workDir);
    return LoadSettings(paths, settings, profile, notifier, status);
}

int LoadSettings(const SettingsPaths& paths, Settings& settings, ChipProfile& profile,
                 Notifier& notifier, StatusSink& status, std::optional<ChipIndexes> chip)
{
    ReadSettings(paths.settingsFile, settings);
    // The given indexes replace the ones just read before the profile loads. They are not written
    // back, so the next start uses the stored chip again.
    if (chip) {
        settings.manufIndex = chip->manufIndex;
        settings.deviceIndex = chip->deviceIndex;
    }
    const int loaded = LoadChipProfile(profile, paths.deviceList, settings.manufIndex,
                                       settings.deviceIndex, notifier);
    status.SetChipLine(ChipLine(profile, ChipLineStyle::StartUp));
    return loaded;
}

bool SaveChipSelection(const SettingsPaths& paths, const Settings& settings)
{
    // ManufIndex first, then DeviceIndex, in one replace of the file.
    return IniFile(paths.settingsFile)
        .Write({{kSection, "ManufIndex", std::to_string(settings.manufIndex)},
                {kSection, "DeviceIndex", std::to_string(settings.deviceIndex)}});
}

bool SaveAutoSequence(const SettingsPaths& paths, const Settings& settings)
{
    // Each Save function opens the file anew and takes the lock for its own write, so two options
    // saved one after the other are two separate replaces of the file.
    return IniFile(paths.settingsFile).WriteString(kSection, "AUTO", settings.autoSequence);
}

bool SaveSkipBlank(const SettingsPaths& paths, const Settings& settings)
{
    return IniFile(paths.settingsFile).WriteString(kSection, "SkipBlank", settings.skipBlank ? "1" : "0");
}

bool SaveWholeFlash(const SettingsPaths& paths, const Settings& settings)
{
    return IniFile(paths.settingsFile).WriteString(kSection, "WholeFlash", settings.wholeFlash ? "1" : "0");
}

namespace {
const char kIspClockSection[] = "ISPCLOCK";
const char kFoundClockSection[] = "ISPCLOCK_FOUND";

uint32_t ClockValue(const std::optional<std::string>& text)
{
    // Anything but a plain number of Hz is "auto".
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos || text->size() > 9)
        return 0;
    // Nine digits are at most 999,999,999, which fits in uint32_t, so stoul neither throws nor
    // overflows here. A sign, a blank, "auto" or a tenth digit all give 0.
    return static_cast<uint32_t>(std::stoul(*text));
}
}  // namespace

uint32_t ReadIspClockChoice(const std::string& settingsFile)
{
    return ClockValue(IniFile(settingsFile).ReadString(kIspClockSection, "Choice"));
}

bool SaveIspClockChoice(const std::string& settingsFile, uint32_t hz)
{
    // Zero is stored as the word auto, which ClockValue reads back as 0, so either kind of choice
    // survives a save and a read.
    return IniFile(settingsFile).WriteString(kIspClockSection, "Choice", hz ? std::to_string(hz) : "auto");
}

uint32_t ReadFoundIspClock(const std::string& settingsFile, const std::string& chip)
{
    // An empty chip name returns 0 without opening the file, and the save below refuses it, so no
    // key with an empty name is read or written.
    return chip.empty() ? 0 : ClockValue(IniFile(settingsFile).ReadString(kFoundClockSection, chip));
}

bool SaveFoundIspClock(const std::string& settingsFile, const std::string& chip, uint32_t hz)
{
    return !chip.empty() && IniFile(settingsFile).WriteString(kFoundClockSection, chip, std::to_string(hz));
}

std::optional<Language> ReadLanguage(const std::string& settingsFile)
{
    const std::optional<std::string> stored = IniFile(settingsFile).ReadString("LANGUAGE", "Language");
    return stored ? ParseLanguage(*stored) : std::nullopt;
}

bool SaveLanguage(const std::string& settingsFile, Language language)
{
    return IniFile(settingsFile).WriteString("LANGUAGE", "Language", LanguageName(language));
}

Language StartLanguage(const std::string& settingsFile)
{
    if (const std::optional<Language> stored = ReadLanguage(settingsFile))
        return *stored;
    return LanguageForLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace morsk
