/*
 * Tests how settings are read and written. ReadSettings fills a Settings from the SETUP keys of
 * setup.ini and falls back to defaults. BuildPaths places setup.ini and Device.csv in one folder.
 * IniFile writes change only the keys they name: each write rereads the file under a lock beside
 * it, writes a temporary file named after the process id, and renames it over the old one.
 * LoadSettings joins the settings, the device list and a ChipProfile, and reports the chip line to
 * the UI.
 */
#include "settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ini_file.h"
#include "test_support.h"

namespace morsk {
namespace {

using test::ReadFile;
using test::RecordingUi;
using test::TempDir;
using test::WriteFile;

TEST(Settings, KeysWithDefaultsAndOddRules)
{
    // A null ini means no file at all; the rest is what ReadSettings should give for each field.
    struct Case {
        const char* ini;  // nullptr: no file
        int manuf, device;
        const char* autoSequence;
    } cases[] = {
        {nullptr, 0, 0, ""},
        {"[SETUP]\nManufIndex=2\nDeviceIndex=5\nAUTO=3512\n", 2, 5, "3512"},
        {"[SETUP]\nManufIndex=-3\nDeviceIndex=-3\n", 1, 0, ""},
        {"[setup]\nmanufindex=4\ndeviceINDEX=1\nauto=12\n", 4, 1, "12"},   // names without case
        {"[SETUP]\nManufIndex=abc\nDeviceIndex=7x\n", 0, 7, ""},            // not a number: 0
        {"[SETUP]\r\nManufIndex = 3 \r\nAUTO=F123456789ABCDEF0123\r\n", 3, 0, "F123456789ABCDEF"},
        {"[OTHER]\nManufIndex=9\n[SETUP]\nDeviceIndex=2\n", 0, 2, ""},
    };
    // Each case gets its own folder, so no file from an earlier case is read.
    for (const Case& c : cases) {
        TempDir dir;
        if (c.ini)
            WriteFile(dir.File("setup.ini"), c.ini);
        Settings s;
        // With no file every field keeps its default: both indexes 0 and AUTO empty. A ManufIndex
        // of -3 reads as 1 but a DeviceIndex of -3 reads as 0. "7x" gives its leading 7, while
        // "abc" gives 0. AUTO is cut to 16 characters, and a key under [OTHER] is not read.
        ReadSettings(dir.File("setup.ini"), s);
        EXPECT_EQ(s.manufIndex, c.manuf) << (c.ini ? c.ini : "none");
        EXPECT_EQ(s.deviceIndex, c.device) << (c.ini ? c.ini : "none");
        // autoSequence is compared as a C string, not as a std::string.
        EXPECT_STREQ(s.autoSequence, c.autoSequence) << (c.ini ? c.ini : "none");
    }
}

TEST(Settings, PathsAreBuiltFromTheWorkingDirectory)
{
    // Each name is joined to the folder with one slash, so "/" gives "/Device.csv" and not
    // "//Device.csv". A 301-character folder is kept whole.
    const SettingsPaths p = BuildPaths("/home/op/chips");
    EXPECT_EQ(p.settingsFile, "/home/op/chips/setup.ini");
    EXPECT_EQ(p.deviceList, "/home/op/chips/Device.csv");
    EXPECT_EQ(BuildPaths("/").deviceList, "/Device.csv");
    const std::string deep = "/" + std::string(300, 'd');
    EXPECT_EQ(BuildPaths(deep).settingsFile, deep + "/setup.ini");
}

TEST(IniFile, WritingOneKeyKeepsEverythingElse)
{
    TempDir dir;
    const std::string path = dir.File("setup.ini");
    // A leading comment, blank lines, a lower-case key under [Setup], and a ManufIndex under
    // [Other] that the write must leave alone.
    WriteFile(path,
              "; operator notes\n"
              "[Window]\nLeft=10\n\n"
              "[Setup]\nmanufindex=1\nFlashFile=/tmp/a.hex\n\n"
              "[Other]\nManufIndex=77\n");
    IniFile ini(path);
    // "SETUP" finds [Setup] whatever its case. The old line "manufindex=1" comes back spelled as
    // given, "ManufIndex=3". The new AUTO key is added at the end of its section, before the blank
    // line, not at the end of the file.
    ASSERT_TRUE(ini.WriteString("SETUP", "ManufIndex", "3"));
    ASSERT_TRUE(ini.WriteString("SETUP", "AUTO", "3512"));
    EXPECT_EQ(ReadFile(path),
              "; operator notes\n"
              "[Window]\nLeft=10\n\n"
              "[Setup]\nManufIndex=3\nFlashFile=/tmp/a.hex\nAUTO=3512\n\n"
              "[Other]\nManufIndex=77\n");
    EXPECT_EQ(ini.ReadInt("SETUP", "ManufIndex", -1), 3);
    // The section and the key are both found whatever their case, and ReadString gives an
    // optional.
    EXPECT_EQ(ini.ReadString("other", "manufindex").value_or(""), "77");
}

// An editor that saves with a UTF-8 byte order mark must not hide the
// first section (a [SERIAL] there would be silently off).
TEST(IniFile, AByteOrderMarkDoesNotHideTheFirstSection)
{
    TempDir dir;
    const std::string path = dir.File("setup.ini");
    WriteFile(path, "\xEF\xBB\xBF[SERIAL]\nEnabled=1\nNext=7\n");
    IniFile ini(path);
    std::string why;
    EXPECT_TRUE(ini.CheckReadable(why)) << why;
    EXPECT_EQ(ini.ReadString("SERIAL", "Next").value_or(""), "7");
    ASSERT_TRUE(ini.WriteString("SERIAL", "Next", "8"));
    // The byte order mark is not written back.
    EXPECT_EQ(ReadFile(path), "[SERIAL]\nEnabled=1\nNext=8\n");
}

TEST(IniFile, FirstWriteCreatesTheFileAndCrLfIsKept)
{
    TempDir dir;
    Settings s;
    s.manufIndex = 2;
    s.deviceIndex = 4;
    const SettingsPaths paths = BuildPaths(dir.path().string());
    ASSERT_TRUE(SaveChipSelection(paths, s));
    // A missing file is created with a [SETUP] section and the keys in the order written, each
    // line ending in LF.
    EXPECT_EQ(ReadFile(paths.settingsFile), "[SETUP]\nManufIndex=2\nDeviceIndex=4\n");

    WriteFile(paths.settingsFile, "[SETUP]\r\nAUTO=1\r\n");
    SetAutoSequence(s, "3512");
    // Lines already ending in CRLF keep those endings after the write.
    ASSERT_TRUE(SaveAutoSequence(paths, s));
    EXPECT_EQ(ReadFile(paths.settingsFile), "[SETUP]\r\nAUTO=3512\r\n");
}

// A write reads the file anew under the lock and changes only its keys:
// a key another process wrote since this one read the file stays.
TEST(IniFile, AWriteChangesOnlyItsKeysOfTheFileAsItIsNow)
{
    TempDir dir;
    const std::string path = dir.File("setup.ini");
    WriteFile(path, "[SETUP]\r\nManufIndex=1\r\n[SERIAL]\r\nNext=5\r\n");
    const IniFile ini(path);
    // One Write call applies every change. ManufIndex is replaced where it stands and DeviceIndex
    // goes after it in SETUP. [RECENT] does not exist yet, so it is added at the end of the file,
    // and its lines end in CRLF like the rest of the file.
    ASSERT_TRUE(ini.Write({{"SETUP", "DeviceIndex", "4"}, {"RECENT", "File1", "a.hex"}, {"SETUP", "ManufIndex", "2"}}));
    EXPECT_EQ(ReadFile(path), "[SETUP]\r\nManufIndex=2\r\nDeviceIndex=4\r\n[SERIAL]\r\nNext=5\r\n[RECENT]\r\nFile1=a.hex\r\n");
    // An update that gives up writes nothing and says why.
    std::string error;
    // The callback may add changes and then return false; the change it added is then never
    // written.
    EXPECT_FALSE(ini.Update(
        [](std::vector<IniFile::Change>& changes, std::string& why) {
            changes.push_back({"SERIAL", "Next", "1"});
            why = "refused";
            return false;
        },
        error));
    EXPECT_EQ(error, "refused");
    EXPECT_EQ(ini.ReadString("SERIAL", "Next"), "5");
}

TEST(IniFile, AFailedWriteLeavesTheOldFileWhole)
{
    TempDir dir;
    const std::string path = dir.File("setup.ini");
    const std::string before = "[SETUP]\nManufIndex=1\nAUTO=3512\n";
    WriteFile(path, before);
    // Something in the way of the temporary file: the write cannot happen.
    std::filesystem::create_directory(path + ".tmp" + std::to_string(::getpid()));
    EXPECT_FALSE(IniFile(path).WriteString("SETUP", "ManufIndex", "2"));
    EXPECT_EQ(ReadFile(path), before);
}

TEST(IniFile, AWriteGoesThroughAReplacedFileNeverATruncatedOne)
{
    // The file is replaced by rename: a reader holding the old file keeps
    // seeing it whole, and no temporary file stays behind.
    TempDir dir;
    const std::string path = dir.File("setup.ini");
    WriteFile(path, "[SETUP]\nManufIndex=1\n");
    struct stat before {};
    ::stat(path.c_str(), &before);
    ASSERT_TRUE(IniFile(path).WriteString("SETUP", "DeviceIndex", "9"));
    struct stat after {};
    ::stat(path.c_str(), &after);
    // A new inode shows that the file was replaced by a rename rather than rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    // Beside it only the lock every writer of the file takes.
    int files = 0;
    // The lock file is left out of the count, so setup.ini must be the only regular file left.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file() && entry.path() != path + ".lock";
    EXPECT_EQ(files, 1);

    // A settings path that cannot be written is ignored: no crash, false.
    EXPECT_FALSE(IniFile(dir.File("no/such/dir/setup.ini")).WriteString("SETUP", "A", "1"));
}

TEST(LoadSettings, LoadsTheProfileAndShowsTheChipLine)
{
    TempDir dir;
    // One manufacturer with two chips. The fourth and fifth fields add up to the size on the chip
    // line: 8192+512=8704 is 2200H, and 4096+0 is 1000H.
    WriteFile(dir.File("Device.csv"),
              ":ATMEL;Y\nATmega8;1;2;8192;512;64;4;0x1E;0x93;0x07;0xE1;0xD9;0xFF;Y\n"
              "ATTINY13;1;2;4096;0;32;4;0x1E;0x90;0x07;0x6A;0xFF;0xFF;Y\n");
    WriteFile(dir.File("setup.ini"), "[SETUP]\nManufIndex=-3\nDeviceIndex=-3\n");
    RecordingUi ui;
    SettingsPaths paths;
    Settings settings;
    ChipProfile profile;
    // ManufIndex -3 reads as 1: there is no second manufacturer.
    EXPECT_EQ(LoadSettings(dir.path().string(), paths, settings, profile, ui, ui), 0);
    EXPECT_EQ(settings.manufIndex, 1);
    EXPECT_EQ(ui.chipLine, " ATMEL   0H*8");

    WriteFile(dir.File("setup.ini"), "[SETUP]\nManufIndex=0\n");
    EXPECT_EQ(LoadSettings(dir.path().string(), paths, settings, profile, ui, ui), 1);
    EXPECT_EQ(ui.chipLine, " ATMEL ATmega8  2200H*8");
    // The AfterChange style puts one more space before the chip name than the line shown at load.
    EXPECT_EQ(ChipLine(profile, ChipLineStyle::AfterChange), " ATMEL  ATmega8  2200H*8");
    settings.deviceIndex = 1;
    // Manufacturer 0 with device 1 picks ATTINY13, the second chip in the list.
    ASSERT_EQ(LoadChipProfile(profile, paths.deviceList, 0, 1, ui), 1);
    EXPECT_EQ(ChipLine(profile, ChipLineStyle::AfterChange), " ATMEL  ATTINY13  1000H*8");
}

TEST(Settings, SkipBlankRoundTripKeepsTheRest)
{
    TempDir dir;
    const SettingsPaths paths = BuildPaths(dir.path().string());
    WriteFile(paths.settingsFile, "; kept\n[Other]\nX=1\n[SETUP]\nAUTO=251\nFlashFile=/a.hex\n");
    Settings settings;
    ReadSettings(paths.settingsFile, settings);
    EXPECT_FALSE(settings.skipBlank);  // no key: off
    settings.skipBlank = true;
    // SkipBlank is added at the end of SETUP. The comment, [Other], AUTO and FlashFile all stay as
    // they were.
    ASSERT_TRUE(SaveSkipBlank(paths, settings));
    EXPECT_EQ(ReadFile(paths.settingsFile),
              "; kept\n[Other]\nX=1\n[SETUP]\nAUTO=251\nFlashFile=/a.hex\nSkipBlank=1\n");
    Settings again;
    ReadSettings(paths.settingsFile, again);
    EXPECT_TRUE(again.skipBlank);
    again.skipBlank = false;
    // Saving false and reading the file again gives false.
    ASSERT_TRUE(SaveSkipBlank(paths, again));
    ReadSettings(paths.settingsFile, settings);
    EXPECT_FALSE(settings.skipBlank);
}

// WholeFlash sits beside SkipBlank; each is written in place, alone.
TEST(Settings, WholeFlashKeyBesideSkipBlank)
{
    TempDir dir;
    const SettingsPaths paths = BuildPaths(dir.path().string());
    WriteFile(paths.settingsFile, "[SETUP]\nSkipBlank=1\nAUTO=13\n");
    Settings settings;
    ReadSettings(paths.settingsFile, settings);
    EXPECT_FALSE(settings.wholeFlash);  // no key: pages of 0xFF are left out
    settings.wholeFlash = true;
    ASSERT_TRUE(SaveWholeFlash(paths, settings));
    EXPECT_EQ(ReadFile(paths.settingsFile), "[SETUP]\nSkipBlank=1\nAUTO=13\nWholeFlash=1\n");
    Settings again;
    ReadSettings(paths.settingsFile, again);
    EXPECT_TRUE(again.wholeFlash);
    EXPECT_TRUE(again.skipBlank);
    again.wholeFlash = false;
    ASSERT_TRUE(SaveWholeFlash(paths, again));
    // Turning the flag off writes WholeFlash=0 in place; the key is not removed.
    EXPECT_EQ(ReadFile(paths.settingsFile), "[SETUP]\nSkipBlank=1\nAUTO=13\nWholeFlash=0\n");
}

}  // namespace
}  // namespace morsk
