#include "data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ini_file.h"
#include "test_support.h"

namespace morsk {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Where the data comes from, for every kind of start: the working folder
// with files, without, $MORSK_HOME, HOME alone, --home, no user folder to
// be had, and the shipped list installed, only in the source tree, or
// nowhere.
TEST(DataFolder, WorkingFolderUserFolderOrShippedList)
{
    enum Where { Work, MorskHome, HomeDotMorsk };
    struct Case {
        const char* name;
        const char* workFiles;  // "D" Device.csv, "S" setup.ini in the working folder
        bool morskHome, home, forceUser;
        const char* shippedIn;  // "I" installed folder, "T" source tree, both, or none
        Where settingsIn;
        bool shippedList;       // the list read is the shipped one
    } cases[] = {
        {"work has both", "DS", true, true, false, "I", Work, false},
        {"work has the list", "D", true, true, false, "I", Work, false},
        {"work has setup.ini only", "S", true, true, false, "I", Work, true},
        {"empty work, MORSK_HOME", "", true, true, false, "I", MorskHome, false},
        {"empty work, HOME only", "", false, true, false, "I", HomeDotMorsk, false},
        {"--home over a working folder with files", "DS", true, true, true, "I", MorskHome, false},
        {"no user folder at all", "", false, false, false, "I", Work, true},
        {"nothing shipped", "", true, true, false, "", MorskHome, false},
        {"nothing shipped, HOME only", "", false, true, false, "", HomeDotMorsk, false},
        {"nothing shipped, no user folder", "", false, false, false, "", Work, false},
        {"only the source tree's list", "", false, true, false, "T", HomeDotMorsk, false},
        {"installed and source tree: the installed wins", "", true, true, false, "IT", MorskHome, false},
        {"source tree's list read directly", "", false, false, false, "T", Work, true},
    };
    for (const Case& c : cases) {
        TempDir t;
        const fs::path work = t.path() / "work", shipped = t.path() / "shipped", source = t.path() / "source";
        fs::create_directories(work);
        fs::create_directories(shipped);
        fs::create_directories(source);
        const std::string shippedIn = c.shippedIn;
        if (std::string(c.workFiles).find('D') != std::string::npos)
            WriteFile((work / "Device.csv").string(), ":WORK;Y\n");
        if (std::string(c.workFiles).find('S') != std::string::npos)
            WriteFile((work / "setup.ini").string(), "[SETUP]\n");
        if (shippedIn.find('I') != std::string::npos)
            WriteFile((shipped / "Device.csv").string(), ":SHIPPED;Y\n");
        if (shippedIn.find('T') != std::string::npos)
            WriteFile((source / "Device.csv").string(), ":SOURCE;Y\n");
        const fs::path shippedList = shippedIn.empty() ? fs::path()
                                     : shippedIn.find('I') != std::string::npos ? shipped / "Device.csv"
                                                                                : source / "Device.csv";
        DataFolderEnv env;
        env.morskHome = c.morskHome ? (t.path() / "mh").string() : "";
        env.home = c.home ? (t.path() / "home").string() : "";
        env.shippedDir = shipped.string();
        env.fallbackShippedDir = source.string();

        const DataFolder f = FindDataFolder(work.string(), env, c.forceUser);
        const fs::path expected = c.settingsIn == Work        ? work
                                  : c.settingsIn == MorskHome ? t.path() / "mh"
                                                              : t.path() / "home" / ".morsk";
        EXPECT_EQ(f.paths.settingsFile, (expected / "setup.ini").string()) << c.name;
        EXPECT_EQ(f.shippedList, c.shippedList) << c.name;
        EXPECT_EQ(f.userFolder, c.settingsIn == Work ? "" : expected.string()) << c.name;
        if (c.shippedList)
            EXPECT_EQ(f.paths.deviceList, shippedList.string()) << c.name;
        else
            EXPECT_EQ(f.paths.deviceList, (expected / "Device.csv").string()) << c.name;
        // A user's folder is made and seeded with the shipped list; with
        // nothing to seed it with it is not made at all.
        if (c.settingsIn != Work) {
            EXPECT_EQ(fs::is_directory(expected), !shippedIn.empty()) << c.name;
            if (!shippedIn.empty())
                EXPECT_EQ(ReadFile((expected / "Device.csv").string()), ReadFile(shippedList.string())) << c.name;
        }
        // The first status line names a folder that is not the working one;
        // a missing list names every place it was looked for.
        const std::vector<std::string> lines = DataFolderLines(f);
        std::vector<std::string> want;
        if (c.settingsIn != Work)
            want.push_back("数据文件夹: " + expected.string());
        if (c.shippedList)
            want.push_back("器件列表: " + shippedList.string());
        const bool noList = shippedIn.empty() && std::string(c.workFiles).find('D') == std::string::npos;
        EXPECT_EQ(!f.searched.empty(), noList) << c.name;
        if (noList) {
            std::string where = (work / "Device.csv").string();
            if (c.settingsIn != Work)
                where += ", " + (expected / "Device.csv").string();
            where += ", " + (shipped / "Device.csv").string() + ", " + (source / "Device.csv").string();
            want.push_back("找不到器件列表，已查找: " + where);
        }
        EXPECT_EQ(lines, want) << c.name;
    }
}

TEST(DataFolder, TheUsersListIsNeverOverwrittenAndAFolderThatCannotBeMadeReadsTheShippedOne)
{
    TempDir t;
    fs::create_directories(t.path() / "work");
    fs::create_directories(t.path() / "shipped");
    WriteFile(t.File("shipped/Device.csv"), ":SHIPPED;Y\n");
    DataFolderEnv env{t.File("mh"), "", t.File("shipped")};

    FindDataFolder(t.File("work"), env);
    EXPECT_EQ(ReadFile(t.File("mh/Device.csv")), ":SHIPPED;Y\n");
    WriteFile(t.File("mh/Device.csv"), ":MINE;Y\n");
    WriteFile(t.File("shipped/Device.csv"), ":NEWER;Y\n");
    EXPECT_EQ(FindDataFolder(t.File("work"), env).paths.deviceList, t.File("mh/Device.csv"));
    EXPECT_EQ(ReadFile(t.File("mh/Device.csv")), ":MINE;Y\n");

    // Nothing shipped: an existing user folder is used as it is.
    fs::remove(t.File("shipped/Device.csv"));
    fs::remove(t.File("mh/Device.csv"));
    WriteFile(t.File("mh/setup.ini"), "[SETUP]\n");
    const DataFolder bare = FindDataFolder(t.File("work"), env);
    EXPECT_EQ(bare.paths.settingsFile, t.File("mh/setup.ini"));
    EXPECT_EQ(ReadFile(t.File("mh/setup.ini")), "[SETUP]\n");
    EXPECT_FALSE(bare.searched.empty());
    WriteFile(t.File("shipped/Device.csv"), ":NEWER;Y\n");

    // MORSK_HOME below a plain file: no folder can be made there.
    WriteFile(t.File("plain"), "x");
    env.morskHome = t.File("plain/morsk");
    const DataFolder f = FindDataFolder(t.File("work"), env);
    EXPECT_EQ(f.paths.deviceList, t.File("shipped/Device.csv"));
    EXPECT_TRUE(f.shippedList);
}

// A settings file that is named must be one: readable, and with a section
// or a key line (or nothing but blanks and comments).
TEST(IniFile, CheckReadable)
{
    struct Case {
        const char* content;  // nullptr: no file
        bool ok;
        const char* why;
    } cases[] = {
        {"[SETUP]\nManufIndex=1\n", true, ""},
        {"ManufIndex=1\n", true, ""},
        {"", true, ""},
        {"; only a comment\n\n", true, ""},
        {":100000000C9434000C9446000C9446000C944600AA\n:00000001FF\n", false, "没有 [SECTION] 或 KEY=VALUE 行"},
        {"\x01\x02\x03garbage", false, "没有 [SECTION] 或 KEY=VALUE 行"},
        {nullptr, false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        TempDir t;
        if (c.content)
            WriteFile(t.File("setup.ini"), c.content);
        std::string why;
        EXPECT_EQ(IniFile(t.File("setup.ini")).CheckReadable(why), c.ok) << (c.content ? c.content : "none");
        EXPECT_EQ(why, c.why) << (c.content ? c.content : "none");
    }
    TempDir t;
    std::string why;
    EXPECT_FALSE(IniFile(t.path().string()).CheckReadable(why));
    EXPECT_EQ(why, "不是文件");
    EXPECT_FALSE(IniFile("/dev/zero").CheckReadable(why));
}

}  // namespace
}  // namespace morsk
