// morsk-cli as a new user meets it: short usage errors, files that cannot
// serve refused with the reason, no empty saves, --port and --chip as
// typed, and the data folder of a call made from anywhere.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_runner.h"

namespace morsk {
namespace {

using test::Cli;
using test::ReadFile;
using test::Result;
using test::WriteFile;

// Every usage error exits 2 with nothing on standard output and a single standard error line built
// as "morsk-cli: " + why + "; try morsk-cli --help". For example, "frobnicate" gives "morsk-cli:
// unknown command frobnicate; try morsk-cli --help\n".
TEST_F(Cli, AUsageErrorIsOneLineThatPointsToHelp)
{
    // args goes through the shell in Run, so the quoted 'a b' reaches the program as one --port
    // value that holds a space.
    struct Case {
        const char* args;
        const char* why;
    } cases[] = {
        {"", "no command given"},
        {"frobnicate", "unknown command frobnicate"},
        {"--bogus profile", "unknown option --bogus"},
        {"--chip ATMEL profile", "--chip takes MANUF/DEVICE"},
        {"--lang fr profile", "--lang takes zh or en"},
        {"profile save", "save needs a file name"},
        {"fuses-write 1 2 XYZ", "fuses-write: not a hexadecimal byte: XYZ"},
        {"profile --load", "--load needs a value"},
        {"--port 'a b' programmers", "--port takes a port path such as 1-2.3, or BUS:ADDR"},
        {"--sim-chip NONE profile", "--sim-chip, --sim-state, --sim-socket, --sim-realtime, --sim-programmers and --sim-firmware need "
                                    "--simulate"},
    };
    for (const Case& c : cases) {
        // Run pastes args into a shell line, so the empty case calls the program with no arguments
        // at all.
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err, std::string("morsk-cli: ") + c.why + "; try morsk-cli --help\n") << c.args;
    }
    // rfind with position 0 only matches at the start, so this checks that the help text begins
    // with the usage line.
    EXPECT_EQ(Run("--help").out.rfind("Usage: morsk-cli", 0), 0u);
}

TEST_F(Cli, ASettingsFileOrDeviceListThatCannotServeIsAnError)
{
    // This Intel hex text serves as neither a settings file nor a device list, so it exercises the
    // reason each one gives.
    WriteFile(dir.File("garbage.hex"), ":100000000C9434000C9446000C9446000C944600AA\n:00000001FF\n");
    WriteFile(dir.File("empty.csv"), "");
    // The chip line ends in Y, but its manufacturer line ends in N, so the list still offers no
    // usable chip.
    WriteFile(dir.File("disabled.csv"), ":ATMEL;N\nATMEGA8;MCU;DIP28;8192;512;64;4;0x1E;0x93;0x07;0xE1;0xD9;0xFF;Y\n");
    WriteFile(dir.File("good.ini"), "[SETUP]\nManufIndex=0\nDeviceIndex=1\n");
    // A folder passed as --settings exists but is refused with the not-a-file reason.
    std::filesystem::create_directory(dir.File("folder"));
    struct Case {
        const char* args;
        int status;
        std::string err;  // the whole of standard error
    } cases[] = {
        {"--settings /missing.ini profile", 2, "morsk-cli: 不能使用 /missing.ini: No such file or directory\n"},
        {"--settings garbage.hex profile", 2, "morsk-cli: 不能使用 garbage.hex: 没有 [SECTION] 或 KEY=VALUE 行\n"},
        {"--settings folder chips", 2, "morsk-cli: 不能使用 folder: 不是文件\n"},
        {"--device-list garbage.hex chips", 2,
         "morsk-cli: garbage.hex names no enabled chip under an enabled manufacturer\n"},
        {"--device-list empty.csv profile", 2,
         "morsk-cli: empty.csv names no enabled chip under an enabled manufacturer\n"},
        {"--device-list disabled.csv chips", 2,
         "morsk-cli: disabled.csv names no enabled chip under an enabled manufacturer\n"},
        {"--device-list nowhere.csv chips", 2,
         "打开CSV文件错误!\nnowhere.csv: No such file or directory\nmorsk-cli: cannot read nowhere.csv\n"},
        // What does serve.
        {"--settings good.ini profile", 0, ""},
        {"--settings empty.csv profile", 0, ""},  // an empty settings file: the defaults
        {"--device-list garbage.hex --simulate programmers", 0, ""},  // listing needs no chip
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        // Only refused calls must leave standard output empty, because the successful ones print a
        // profile or a list.
        if (c.status) {
            EXPECT_EQ(r.out, "") << c.args;
        }
    }
    // ManufIndex=0 and DeviceIndex=1 resolve to ATMEGA16 in the list seeded by SetUp.
    EXPECT_NE(Run("--settings good.ini profile").out.find("device: ATMEGA16\n"), std::string::npos);
    // The folder's own setup.ini, when it is there, must be one too.
    WriteFile(dir.File("setup.ini"), "\x7f" "ELF\x02\x01");
    // With no --settings, the working folder's setup.ini is read and refused, and it is named with
    // its ./ prefix.
    const Result r = Run("profile");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "morsk-cli: 不能使用 ./setup.ini: 没有 [SECTION] 或 KEY=VALUE 行\n");
    // In English, the reason too.
    EXPECT_EQ(Run("--lang en profile").err, "morsk-cli: cannot use ./setup.ini: no [SECTION] or KEY=VALUE line\n");
}

TEST_F(Cli, SaveRefusesAMemoryTheChipDoesNotHave)
{
    // The chip has no EEPROM, so saving a .eep exits 1 and creates no file.
    Result r = Run("--chip ATMEL/AT89S52 save x.eep");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "morsk-cli: x.eep not written: ATMEL/AT89S52 has no EEPROM\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.eep")));
    // Where the chip has the memory, the same save writes it; a refused
    // save stops the commands after it.
    r = Run("--chip ATMEL/AT89S52 save x.hex save x.eep checksum");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.File("x.hex")));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Run("--chip ATMEL/ATMEGA8 save x.eep").status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("x.eep")));
}

TEST_F(Cli, PortFiltersTheListOfProgrammers)
{
    // Three simulated programmers give three lines, one per programmer.
    Result r = Run("--simulate --sim-programmers 3 programmers");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
    // --port 1-2 keeps only the programmer whose line starts with that port.
    r = Run("--simulate --sim-programmers 3 --port 1-2 programmers");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("1-2 bus ", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    // When no programmer matches, nothing is listed and the port is named on standard error.
    r = Run("--simulate --sim-programmers 3 --port 9-9 programmers");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "no programmer attached at port 9-9\n");
}

TEST_F(Cli, ChipNamesIgnoreLetterCaseWhereTheyAreUnique)
{
    // Two spellings of one name under one manufacturer: case decides there.
    WriteFile(dir.File("cased.csv"),
              ":ATMEL;Y\n"
              "ATmega8;MCU;DIP28;8192;512;64;4;0x1E;0x93;0x07;0xE1;0xD9;0xFF;Y\n"
              "ATMEGA8;MCU;DIP28;8192;512;64;4;0x1E;0x93;0x07;0xE1;0xD9;0xFF;Y\n"
              "ATMEGA16;MCU;DIP40;16384;512;128;4;0x1E;0x94;0x03;0xE1;0x99;0xFF;Y\n"
              ":Nordic;Y\n"
              "nRF24LE1;MCU;QFN;16384;0;512;0;0;0;0;0;0;0;Y\n");
    struct Case {
        const char* args;
        int status;
        const char* found;  // the "device: " line, or the start of the error
    } cases[] = {
        {"--chip atmel/atmega8 profile", 0, "device: ATMEGA8"},
        {"--chip Atmel/AtMega16 profile", 0, "device: ATMEGA16"},
        {"--chip ATMEL/atmega2560 profile", 0, "device: ATMEGA2560"},
        {"--chip nordic/nrf24lu1p-f32 profile", 0, "device: NRF24LU1P-F32"},
        {"--chip atmel/nope profile", 2, "morsk-cli: no enabled device atmel/nope in "},
        {"--device-list cased.csv --chip ATmega8/x profile", 2, "morsk-cli: no enabled device ATmega8/x in "},
        {"--device-list cased.csv --chip ATMEL/ATmega8 profile", 0, "device: ATmega8"},
        {"--device-list cased.csv --chip ATMEL/ATMEGA8 profile", 0, "device: ATMEGA8"},
        {"--device-list cased.csv --chip atmel/atmega16 profile", 0, "device: ATMEGA16"},
        {"--device-list cased.csv --chip NORDIC/NRF24LE1 profile", 0, "device: nRF24LE1"},
        {"--device-list cased.csv --chip atmel/atmega8 profile", 2,
         "morsk-cli: --chip atmel/atmega8 fits several chips but for letter case: ATMEL/ATmega8 ATMEL/ATMEGA8\n"},
    };
    // A success is checked by finding the whole device line in standard output. A failure only
    // needs standard error to start with found, because the message goes on to name the list file.
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        if (c.status == 0)
            EXPECT_NE(r.out.find(std::string(c.found) + "\n"), std::string::npos) << c.args << "\n" << r.out;
        else
            EXPECT_EQ(r.err.rfind(c.found, 0), 0u) << c.args << "\n" << r.err;
    }
}

TEST_F(Cli, FromAnEmptyFolderTheUsersFolderServesAndIsNamed)
{
    std::filesystem::create_directory(dir.File("empty"));
    // In this empty working folder neither Device.csv nor setup.ini exists, so the call falls back
    // to HOME/.morsk. It seeds Device.csv there from MORSK_DATA_DIR and names the folder on
    // standard error.
    cwd = dir.File("empty");
    const std::string home = dir.File("home") + "/.morsk";
    Result r = Run("--simulate chips");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("ATMEL/ATMEGA8\n"), std::string::npos);
    EXPECT_EQ(r.err, "morsk-cli: 数据文件夹: " + home + "\n");
    // The seeded copy must be byte for byte the shipped list.
    EXPECT_EQ(ReadFile(home + "/Device.csv"), ReadFile(MORSK_DEVICE_LIST));
    EXPECT_EQ(Run("--lang en --simulate chips").err, "morsk-cli: Data folder: " + home + "\n");

    // A whole run from there; the settings are the user folder's.
    WriteFile(dir.File("empty/fw.hex"), ":0400000001020304F2\n:00000001FF\n");
    // The user folder's settings select ManufIndex=0 and DeviceIndex=1, so the profile below shows
    // ATMEGA16.
    WriteFile(home + "/setup.ini", "[SETUP]\nManufIndex=0\nDeviceIndex=1\n");
    r = Run("--simulate --load fw.hex program verify profile");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("效验器件完成!\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("device: ATMEGA16\n"), std::string::npos) << r.out;

    // Named files win, and then nothing is said about a folder.
    r = Run("--device-list '" MORSK_DEVICE_LIST "' --settings '" + home + "/setup.ini' profile");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The working folder's files win over the user's.
    WriteFile(dir.File("empty/Device.csv"), ReadFile(MORSK_DEVICE_LIST));
    r = Run("profile");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("device: ATMEGA8\n"), std::string::npos);
}

// A binary run from its build tree, with nothing installed: the source
// tree's list seeds a fresh user's folder. With no list anywhere, the call
// names every place it looked and leaves no empty folder behind.
TEST_F(Cli, AFreshUserFindsTheShippedListOrIsToldWhereItWasLookedFor)
{
    std::filesystem::create_directory(dir.File("empty"));
    cwd = dir.File("empty");
    const std::string home = dir.File("home") + "/.morsk";
    // Clearing dataDir drops MORSK_DATA_DIR from the command, so the list must still be found
    // without it.
    dataDir.clear();
    Result r = Run("--simulate chips");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("ATMEL/ATMEGA8\n"), std::string::npos);
    EXPECT_FALSE(ReadFile(home + "/Device.csv").empty());

    // Removing the user folder and pointing MORSK_DATA_DIR at an empty folder leaves no list in
    // any place the program looks.
    std::filesystem::remove_all(home);
    std::filesystem::create_directory(dir.File("nothing"));
    dataDir = dir.File("nothing");
    r = Run("--simulate chips");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The places are named in search order: the working folder, then the user folder, then the
    // data folder.
    EXPECT_NE(r.err.find("morsk-cli: 找不到器件列表，已查找: " + dir.File("empty/Device.csv") + ", " + home +
                         "/Device.csv, " + dir.File("nothing/Device.csv") + "\n"),
              std::string::npos)
        << r.err;
    // A failed search must not leave the user folder it would have seeded.
    EXPECT_FALSE(std::filesystem::exists(home));
    EXPECT_NE(Run("--lang en --simulate chips").err.find("No device list found; looked for: "), std::string::npos);
}

}  // namespace
}  // namespace morsk
