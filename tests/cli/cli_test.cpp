// Runs the built morsk-cli as a user would, in a directory of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "cli_runner.h"
#include "hex_writer.h"
#include "text_util.h"
#include "ui_sinks.h"

namespace morsk {
namespace {

using test::Cli;
using test::ReadFile;
using test::Result;
using test::WriteFile;

TEST_F(Cli, ProfileOfSeveralEntries)
{
    Result r = Run("--chip ATMEL/ATMEGA8 profile");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "loaded: 1\nmanufacturer: ATMEL\ndevice: ATMEGA8\nfamily: AVR\nsignature: 1E 93 07\n"
              "flash_size: 8192\nflash_page: 64\neeprom_size: 512\neeprom_page: 4\nfuses: E1 D9 FF\n"
              "fuse_defaults: E1 D9 FF\nlock: FF\nlock_default: FF\nchip_line:  ATMEL ATMEGA8  2200H*8\n");
    EXPECT_EQ(r.err, "");

    struct Case {
        const char* chip;
        std::vector<std::string> lines;
    } cases[] = {
        {"ATMEL/AT89S52", {"family: AT89", "signature: 1E 52 06", "eeprom_size: 0", "chip_line:  ATMEL AT89S52  2000H*8"}},
        {"ATMEL/ATMEGA2560", {"flash_size: 262144", "flash_page: 256", "chip_line:  ATMEL ATMEGA2560  41000H*8"}},
        {"NORDIC/NRF24LU1P-F32", {"family: NORDIC", "signature: 00 00 00", "flash_page: 512"}},
        {"MICROCHIP/PIC16F84A", {"loaded: 1", "manufacturer: MICROCHIP", "family: AVR"}},
    };
    for (const auto& c : cases) {
        r = Run(std::string("--chip ") + c.chip + " profile");
        EXPECT_EQ(r.status, 0) << c.chip;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << c.chip << ": " << line << "\n" << r.out;
    }

    // The stored choice.
    WriteFile(dir.File("setup.ini"), "[SETUP]\nManufIndex=2\nDeviceIndex=1\n");
    EXPECT_NE(Run("profile").out.find("device: NRF24LU1P-F16\n"), std::string::npos);
}

// A stored choice past the end of the list (which leaves the last
// manufacturer's name and no device in the profile) is no chip: the profile,
// the chip commands and a file to fit to the chip are refused, and --chip
// still chooses one.
TEST_F(Cli, AStoredChoiceThatNamesNoChipIsNoChip)
{
    const std::string why = "morsk-cli: no chip is selected: ManufIndex=%d, DeviceIndex=%d in ./setup.ini name no "
                            "usable chip in ./Device.csv; choose one with --chip MANUF/DEVICE\n";
    const std::string unsupported = "本软件暂不支持您所选择的芯片，请重新选择！\n";
    WriteFile(dir.File("fw.hex"), ":0400000001020304F2\n:00000001FF\n");
    struct Case {
        const char* stored;
        int manuf, device;
        const char* args;
        const std::string out;
    } cases[] = {
        {"ManufIndex=99", 99, 0, "profile", ""},
        {"ManufIndex=2\nDeviceIndex=99", 2, 99, "profile erase", ""},
        {"ManufIndex=99", 99, 0, "--simulate erase", unsupported},
        {"ManufIndex=99\nDeviceIndex=-5", 99, 0, "--simulate read", unsupported},
        {"ManufIndex=99", 99, 0, "--load fw.hex checksum", unsupported},
        {"ManufIndex=99", 99, 0, "--simulate --load fw.hex program", unsupported},
    };
    for (const Case& c : cases) {
        WriteFile(dir.File("setup.ini"), std::string("[SETUP]\n") + c.stored + "\n");
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.err, Format(why.c_str(), c.manuf, c.device)) << c.args;
    }
    const Result r = Run("--chip ATMEL/ATMEGA8 --load fw.hex profile");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("device: ATMEGA8\n"), std::string::npos);
}

TEST_F(Cli, LoadAndChecksum)
{
    WriteFile(dir.File("fw.hex"), ":0400000001020304F2\n:00000001FF\n");
    const Result r = Run("--chip ATMEL/ATMEGA8 --load fw.hex checksum");
    EXPECT_EQ(r.status, 0);
    const uint32_t sum = 0xFFu * (8192 + 512) - 4 * 0xFF + 10;
    EXPECT_EQ(r.out, "效验和: " + Format("%08XH", sum) + "   文件 = fw.hex\n");

    // One line on standard error, no checksum line: 2 for a file that
    // cannot be read, 1 for one whose content is refused.
    WriteFile(dir.File("bad.hex"), ":0400000001020304F3\n:00000001FF\n");
    WriteFile(dir.File("cut.hex"), ":0400000001020304F2\n");
    WriteFile(dir.File("big.bin"), std::string(8193, '\x01'));
    struct Case {
        const char* file;
        int status;
        const char* err;
    } cases[] = {
        {"missing.hex", 2, "文件打开错误 !!!: missing.hex: No such file or directory\n"},
        {"bad.hex", 1, "Checksum Error reading Hexfile: bad.hex: 第 1 行: 校验和为 F3, 记录的字节算出 F2\n"},
        {"cut.hex", 1, "Error reading Hexfile: cut.hex: 没有文件结束记录, 文件可能不完整\n"},
        {"big.bin", 1, "文件打开错误 !!!: big.bin: 8193 字节, 数据直到地址 0x2000, 但 flash (ATMEGA8) 只有 8192 字节\n"},
    };
    for (const Case& c : cases) {
        const Result bad = Run(std::string("--chip ATMEL/ATMEGA8 --load ") + c.file + " checksum");
        EXPECT_EQ(bad.status, c.status) << c.file;
        EXPECT_EQ(bad.err, c.err);
        EXPECT_EQ(bad.out, "");
    }
}

// A programmer with the stock USBasp firmware, call after call: named, its
// clock found and kept in setup.ini, AT89 refused, a clock by hand obeyed.
TEST_F(Cli, TheStockUsbaspFirmware)
{
    std::string image(8192, '\xFF');
    for (size_t i = 0; i < 3000; ++i)
        image[i] = static_cast<char>(i * 7);
    WriteFile(dir.File("fw.bin"), image);
    const std::string usbasp = "编程器: USBasp (www.fischl.de), USBasp 固件, 只支持 AVR\n";
    const std::string sim = "--chip ATMEL/ATMEGA8 --simulate --sim-firmware usbasp --sim-state chip.state ";

    Result r = Run(sim + "--load fw.bin erase program");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, usbasp + "ISP 时钟: 1.5 MHz\n器件ID:1E 93 07\n擦除芯片...\n擦除芯片成功!\n器件ID:1E 93 07\n"
                              "编程FLASH...\n编程FLASH成功!\n编程EEPROM...\n编程EEPROM成功!\n编程器件完成!\n");
    r = Run(sim + "--load fw.bin --lang en verify");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Programmer: USBasp (www.fischl.de), USBasp firmware, AVR only\nISP clock: 1.5 MHz\n"
                     "Device ID:1E 93 07\nVerify done!\n")
        << r.out;

    // A chip on its slow oscillator: found, and kept for the next call.
    const std::string slow = sim + "--sim-chip ATMEGA8:sck=8000 ";
    r = Run(slow + "--load fw.bin verify");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, usbasp + "ISP 时钟: 8 kHz\n器件ID:1E 93 07\n效验器件完成!\n");
    EXPECT_NE(ReadFile(dir.File("setup.ini")).find("[ISPCLOCK_FOUND]\nATMEGA8=8000\n"), std::string::npos);

    // A clock by hand that is too fast for it: what to check.
    r = Run(slow + "--isp-clock 93750 erase");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, usbasp + "器件在选定的 ISP 时钟 93.75 kHz 下没有应答: 请检查接线和电源, 或把 ISP 时钟设为自动!\n"
                              "找不到器件!\n");

    r = Run("--chip ATMEL/AT89S52 --simulate --sim-firmware usbasp erase");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, usbasp + "USBasp 固件不支持 AT89 器件: 它们需要编程器自己的固件!\n下载器初始化出错!\n");

    const std::pair<const char*, const char*> refused[] = {
        {"--simulate --sim-firmware stock programmers", "--sim-firmware takes own or usbasp"},
        {"--simulate --isp-clock fast programmers", "--isp-clock takes auto or a clock in Hz from 500, such as 93750"},
        {"--simulate --isp-clock 100 programmers", "--isp-clock takes auto or a clock in Hz from 500, such as 93750"},
        {"--simulate --sim-chip ATMEGA8:sck=x programmers",
         "--sim-chip NAME:sck=HZ takes a clock in Hz, such as ATMEGA8:sck=8000"},
        {"--sim-firmware usbasp programmers", "need --simulate"},
    };
    for (const auto& [args, why] : refused) {
        r = Run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find(why), std::string::npos) << args << ": " << r.err;
    }
}

TEST_F(Cli, ProgramInOneCallVerifyInTheNext)
{
    std::string image(8192, '\xFF');
    for (size_t i = 0; i < 3000; ++i)
        image[i] = static_cast<char>(i * 7);
    WriteFile(dir.File("fw.bin"), image);
    const std::string sim = "--chip ATMEL/ATMEGA8 --simulate --sim-state chip.state ";

    Result r = Run(sim + "--load fw.bin erase program");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "器件ID:1E 93 07\n擦除芯片...\n擦除芯片成功!\n器件ID:1E 93 07\n编程FLASH...\n编程FLASH成功!\n"
                     "编程EEPROM...\n编程EEPROM成功!\n编程器件完成!\n");
    EXPECT_EQ(r.err, "");  // no progress bar when stderr is no terminal

    r = Run(sim + "--load fw.bin verify");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "器件ID:1E 93 07\n效验器件完成!\n");

    image[100] = 0;
    WriteFile(dir.File("other.bin"), image);
    r = Run(sim + "--load other.bin verify blank");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "器件ID:1E 93 07\n效验器件失败!\n");  // stops at the first failure
    EXPECT_EQ(r.err, Format("Failed at 0064:00-%02X\n", static_cast<uint8_t>(100 * 7)));

    // Read back into the buffer and save it in all three forms.
    r = Run(sim + "read save back.bin save back.hex save back.eep checksum");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("back.bin")), image.substr(0, 100) + static_cast<char>(100 * 7) + image.substr(101));
    const std::string checksumLine = r.out.substr(r.out.rfind("效验和"));
    const Result reloaded = Run("--chip ATMEL/ATMEGA8 --load back.hex --load back.eep checksum");
    EXPECT_EQ(reloaded.status, 0);
    EXPECT_EQ(reloaded.out.substr(0, 22), checksumLine.substr(0, 22));
    EXPECT_EQ(ReadFile(dir.File("back.eep")), ":00000001FF\n");  // the EEPROM is blank
}

TEST_F(Cli, SocketFaultsAndUnsupportedChips)
{
    struct Case {
        const char* args;
        int status;
        const char* out;
    } cases[] = {
        {"--chip ATMEL/ATMEGA8 --simulate --sim-chip none erase", 1, "找不到器件!\n"},
        {"--chip ATMEL/ATMEGA8 --simulate --sim-chip ATMEGA16 read", 1, "读取错误器件ID:1E 94 03\n插座中的器件是: ATMEL/ATMEGA16\n"},
        {"--chip ATMEL/AT89S52 --simulate --sim-chip none blank", 1, "找不到器件!\n"},
        {"--chip MICROCHIP/PIC16F84A --simulate erase", 1, "本软件暂不支持您所选择的芯片，请重新选择！\n"},
        {"--chip MICROCHIP/PIC16F84A --simulate checksum", 0, "效验和: 000738C0H   文件 = \n"},
        {"--chip NORDIC/NRF24LE1 --simulate blank read", 0,
         "器件ID:00 00 00\nNORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1\n效验NORDIC FLASH成功!\n效验器件已完成!\n器件ID:00 00 00\nNORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1\n"
         "读NORDIC FLASH成功!\n读器件已完成!\n"},
        // An empty NORDIC socket is not a blank chip, and is said as any other.
        {"--chip NORDIC/NRF24LE1 --simulate --sim-chip none blank", 1, "找不到器件!\n"},
        {"--chip NORDIC/NRF24LE1 --simulate --sim-chip none --load fw.hex program", 1, "找不到器件!\n"},
        // The ID cannot tell the NORDIC chips apart: said once.
        {"--chip NORDIC/NRF24LE1 --simulate --sim-chip NRF24LU1P-F16 --load fw.hex program", 0,
         "器件ID:00 00 00\nNORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1\n编程NORDIC...\n编程NORDIC成功!\n编程器件完成!\n"},
        // Program writes nothing into an empty socket or another chip.
        {"--chip ATMEL/ATMEGA8 --simulate --sim-chip none --load fw.hex program", 1, "找不到器件!\n"},
        {"--chip ATMEL/ATMEGA8 --simulate --sim-chip ATMEGA16 --load fw.hex program", 1, "读取错误器件ID:1E 94 03\n插座中的器件是: ATMEL/ATMEGA16\n"},
    };
    WriteFile(dir.File("fw.hex"), ":0400000001020304F2\n:00000001FF\n");
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

TEST_F(Cli, AutoAndFuses)
{
    WriteFile(dir.File("setup.ini"), "[SETUP]\nManufIndex=0\nDeviceIndex=0\nAUTO=3512\n");
    const std::string before = ReadFile(dir.File("setup.ini"));
    const std::string sim = "--simulate --sim-state chip.state ";
    Result r = Run(sim + "--blank-image auto");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "器件ID:1E 93 07\n擦除芯片...\n擦除芯片成功!\n编程FLASH...\n编程FLASH成功!\n读FLASH...\n"
                     "读FLASH成功!\n读EEPROM...\n读EEPROM成功!\n自动已完成!\nsuccess: 1\nfailure: 0\n");

    r = Run(sim + "fuses-read fuses-write e4 C9 fe fuses-read");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "fuses: E1 D9 FF\nfuses written: E4 C9 FE\nfuses: E4 C9 FE\n");
    EXPECT_EQ(Run(sim + "fuses-read").out, "fuses: E4 C9 FE\n");
    EXPECT_EQ(ReadFile(dir.File("setup.ini")), before);  // never written

    r = Run("--simulate --sim-chip none --blank-image auto");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "找不到器件!\nsuccess: 0\nfailure: 1\n");

    // Nothing to run is no success.
    WriteFile(dir.File("setup.ini"), "[SETUP]\nAUTO=0\n");
    r = Run("--simulate auto");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "自动烧录步骤为空! 请用\"编辑自动烧录\"添加步骤\nsuccess: 0\nfailure: 0\n");
}

TEST_F(Cli, FusesOfAChipThatIsNotThere)
{
    struct Case {
        const char* args;
        const char* out;
    } cases[] = {
        {"--simulate --sim-chip none fuses-read", "找不到器件!\n读熔丝位错误...!\n"},
        {"--simulate --sim-chip none fuses-write E1 D9 FF", "找不到器件!\n写熔丝位错误...!\n"},
        {"fuses-read", "下载器初始化出错!\n读熔丝位错误...!\n"},  // no programmer at all
        {"--simulate --sim-chip ATMEGA16 fuses-write E1 D9 FF", "读取错误器件ID:1E 94 03\n写熔丝位错误...!\n"},
    };
    for (const Case& c : cases) {
        const Result r = Run(std::string("--chip ATMEL/ATMEGA8 ") + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

// AT89 and NORDIC chips answer fuse instructions with whatever the data
// line holds: refused before anything is sent.
TEST_F(Cli, NoFusesWhereThereAreNone)
{
    for (const char* chip : {"ATMEL/AT89S52", "NORDIC/NRF24LE1"}) {
        for (const char* command : {"fuses-read", "fuses-write E1 D9 FF"}) {
            const Result r = Run(std::string("--chip ") + chip + " --simulate " + command);
            EXPECT_EQ(r.status, 1) << chip << command;
            EXPECT_EQ(r.out, "此器件没有熔丝位, 不能读写熔丝位!\n") << chip << command;
        }
    }
    const Result r = Run("--lang en --chip ATMEL/AT89S52 --simulate fuses-read");
    EXPECT_EQ(r.out, "This chip has no fuse bytes: fuses cannot be read or written!\n");
}

// Security in a stored run: the chip stays locked for the next call.
TEST_F(Cli, AutoSecurityLocksTheChip)
{
    WriteFile(dir.File("setup.ini"), "[SETUP]\nManufIndex=0\nDeviceIndex=0\nAUTO=3651\n");
    WriteFile(dir.File("fw.hex"), ":0400000001020304F2\n:00000001FF\n");
    const std::string sim = "--simulate --sim-state chip.state --load fw.hex ";
    Result r = Run(sim + "auto");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "器件ID:1E 93 07\n擦除芯片...\n擦除芯片成功!\n编程FLASH...\n编程FLASH成功!\n加密器件...\n"
                     "加密器件成功! 锁定字节: 0xFC\n自动已完成!\nsuccess: 1\nfailure: 0\n");
    r = Run(sim + "verify");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "器件ID:1E 93 07\n效验器件失败!\n");
    EXPECT_NE(Run(sim + "fuses-read profile").out.find("lock: FC\n"), std::string::npos);
}

TEST_F(Cli, FuseWritesThatCanLockTheChipOutNeedForce)
{
    const std::string sim = "--chip ATMEL/ATMEGA8 --simulate --sim-state chip.state ";
    struct Case {
        const char* fuses;
        const char* says;
    } cases[] = {
        {"E1 59 FF", "program RSTDISBL"},
        {"E1 F9 FF", "unprogram SPIEN"},  // drawn as "----" in the dialog, guarded all the same
        {"E0 D9 FF", "set CKSEL3..0 to 0000 (external clock)"},
    };
    for (const Case& c : cases) {
        const Result r = Run(sim + "fuses-write " + c.fuses);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("morsk-cli: fuses not written: this write would ") + c.says +
                             ", after which this programmer may no longer reach the chip; add --force to write it "
                             "anyway\n");
        EXPECT_EQ(Run(sim + "fuses-read").out, "fuses: E1 D9 FF\n");  // nothing was written
    }

    // Forced, the write goes through and the chip stops answering, as a
    // real one would.
    Result r = Run(sim + "--force fuses-write E1 59 FF");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "fuses written: E1 59 FF\n");
    r = Run(sim + "fuses-read");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "找不到器件!\n读熔丝位错误...!\n");
    EXPECT_EQ(Run(sim + "erase").out, "找不到器件!\n");
}

TEST_F(Cli, UsageAndFileErrors)
{
    struct Case {
        const char* args;
        int status;
    } cases[] = {
        {"", 2},
        {"frobnicate", 2},
        {"--bogus profile", 2},
        {"--chip ATMEL profile", 2},
        {"--chip ATMEL/NOPE profile", 2},
        {"--device-list nowhere.csv profile", 2},
        {"fuses-write 1 2", 2},
        {"fuses-write 1 2 XYZ", 2},
        {"save out.txt", 2},
        {"--load notes.txt checksum", 2},
        {"--simulate --sim-chip NOPE erase", 2},
        {"--help", 0},
        {"--version", 0},
    };
    WriteFile(dir.File("notes.txt"), "hello");
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.args).status, c.status) << c.args;
    EXPECT_NE(Run("--device-list nowhere.csv profile").err.find("打开CSV文件错误!"), std::string::npos);

    // A state file of another chip is refused rather than silently replaced.
    EXPECT_EQ(Run("--chip ATMEL/ATMEGA8 --simulate --sim-state s.state erase").status, 0);
    EXPECT_EQ(Run("--chip ATMEL/ATMEGA16 --simulate --sim-state s.state erase").status, 2);
}

TEST_F(Cli, IdentifyTheChipInTheSocket)
{
    struct Case {
        const char* socket;
        int status;
        const char* out;
    } cases[] = {
        {"ATMEGA16", 0, "ATMEL/ATMEGA16\n"},
        {"AT89S52", 0, "ATMEL/AT89S52\n"},
        // Chips that share a signature: every one of them.
        {"NRF24LE1", 0, "NORDIC 器件无法通过ID区分\nNORDIC/NRF24LE1\nNORDIC/NRF24LU1P-F16\nNORDIC/NRF24LU1P-F32\n"},
        {"none", 1, "找不到器件!\n"},
    };
    for (const Case& c : cases) {
        // Whatever chip is selected, even one of a manufacturer the
        // operations refuse.
        const Result r = Run(std::string("--chip MICROCHIP/PIC16F84A --simulate --sim-chip ") + c.socket + " identify");
        EXPECT_EQ(r.status, c.status) << c.socket;
        EXPECT_EQ(r.out, c.out) << c.socket;
    }

    // --chip auto selects the single match for the rest of the call.
    Result r = Run("--chip auto --simulate --sim-chip ATTINY85 erase profile");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find("loaded:")),
              "chip: ATMEL/ATTINY85\n器件ID:1E 93 0B\n擦除芯片...\n擦除芯片成功!\n");
    EXPECT_NE(r.out.find("device: ATTINY85\n"), std::string::npos);
    // and refuses an ambiguous one.
    r = Run("--chip auto --simulate --sim-chip NRF24LE1 erase");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "NORDIC 器件无法通过ID区分\n");
    EXPECT_EQ(r.err, "morsk-cli: --chip auto: signature 00 00 00 fits several chips: NORDIC/NRF24LE1 "
                     "NORDIC/NRF24LU1P-F16 NORDIC/NRF24LU1P-F32; name one\n");
}

TEST_F(Cli, BackupAndRestoreAWholeChip)
{
    WriteFile(dir.File("fw.bin"), std::string(3000, '\x5A'));
    const std::string sim = "--simulate --sim-chip ATMEGA8 --sim-state chip.state ";
    ASSERT_EQ(Run(sim + "--chip ATMEL/ATMEGA8 --load fw.bin program fuses-write E4 D9 FF").status, 0);
    // A lock byte that keeps the flash from being written again.
    std::string state = ReadFile(dir.File("chip.state"));
    state.replace(state.find("lock FF"), 7, "lock FE");
    WriteFile(dir.File("chip.state"), state);

    Result r = Run(sim + "--chip auto backup whole.hex");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "chip: ATMEL/ATMEGA8\n器件ID:1E 93 07\n读FLASH...\n读FLASH成功!\n读EEPROM...\n读EEPROM成功!\n"
                     "熔丝位: E4 D9 FF  锁定位: FE\n备份器件完成: whole.hex\n");
    ASSERT_EQ(Run(sim + "--chip ATMEL/ATMEGA8 erase").status, 0);

    // The lock byte needs --force, and without it nothing is written.
    r = Run(sim + "--chip auto restore whole.hex");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "morsk-cli: restore not started, nothing written: its lock byte FE would keep the chip from "
                     "being written again; add --force to restore it anyway\n");
    EXPECT_EQ(Run(sim + "--chip ATMEL/ATMEGA8 blank").status, 0);
    r = Run(sim + "--chip auto --force restore whole.hex");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(dir.File("chip.state")), state);

    // Another chip in the socket: refused, exit 1.
    r = Run("--simulate --sim-chip ATMEGA16 --chip ATMEL/ATMEGA8 --force restore whole.hex");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "读取错误器件ID:1E 94 03\n插座中的器件是: ATMEL/ATMEGA16\n没有写入任何数据!\n");
    EXPECT_EQ(Run("--simulate --chip ATMEL/ATMEGA8 restore fw.bin").status, 1);
}

TEST_F(Cli, EnglishStatusLines)
{
    WriteFile(dir.File("fw.bin"), std::string(3000, '\x5A'));
    Result r = Run("--lang en --simulate --chip ATMEL/ATMEGA8 --load fw.bin erase program verify");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Device ID:1E 93 07\nErasing the chip...\nChip erased!\nDevice ID:1E 93 07\nProgramming flash...\n"
                     "Flash programmed!\nProgramming EEPROM...\nEEPROM programmed!\nProgramming done!\n"
                     "Device ID:1E 93 07\nVerify done!\n");
    struct Case {
        const char* args;
        const char* out;
    } const failures[] = {
        {"--sim-chip none erase", "No chip found!\n"},
        {"--sim-chip ATMEGA16 erase", "Wrong device ID read:1E 94 03\nThe chip in the socket is: ATMEL/ATMEGA16\n"},
        {"--sim-chip ATMEGA8 blank", "Device ID:1E 93 07\nReading flash...\nFlash read!\nReading EEPROM...\n"
                                     "EEPROM read!\nBlank check done!\n"},
        {"--sim-state chip.state verify", "Device ID:1E 93 07\nVerify failed!\n"},
    };
    WriteFile(dir.File("chip.state"), "");
    std::remove(dir.File("chip.state").c_str());
    for (const Case& c : failures) {
        r = Run(std::string("--lang en --simulate --chip ATMEL/ATMEGA8 --load fw.bin ") + c.args);
        EXPECT_EQ(r.out, c.out) << c.args;
    }
    // Without a programmer, and without --lang: Chinese, as scripts expect.
    r = Run("--lang en --chip ATMEL/ATMEGA8 erase");
    EXPECT_EQ(r.out, "Error initialising the programmer!\n");
    EXPECT_EQ(Run("--chip ATMEL/ATMEGA8 erase").out, "下载器初始化出错!\n");
    EXPECT_EQ(Run("--lang fr profile").status, 2);
    EXPECT_NE(Run("--help").out.find("--lang zh|en"), std::string::npos);
}

TEST_F(Cli, SigtermStopsAWriteAndSaysSo)
{
    WriteFile(dir.File("fw.bin"), std::string(8192, '\x11'));
    // A write of 8 KiB at the real pace takes about two seconds.
    const std::string command =
        Command("--chip ATMEL/ATMEGA8 --simulate --sim-realtime --sim-state chip.state --load fw.bin program");
    const int raw = std::system(("(" + command + ") & pid=$!; sleep 0.7; kill -TERM $pid; wait $pid").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string out = ReadFile(dir.File("cli.out"));
    // The stop is said, not the write's failure that it caused.
    EXPECT_EQ(out.substr(out.size() - std::string("编程FLASH...\n操作已取消! 器件可能只写入了一部分\n").size()),
              "编程FLASH...\n操作已取消! 器件可能只写入了一部分\n");
    // Part of the image reached the chip, not all of it.
    const std::string state = ReadFile(dir.File("chip.state"));
    EXPECT_NE(state.find("1111"), std::string::npos);
    EXPECT_NE(state.find("FFFF"), std::string::npos);
}

TEST_F(Cli, WithoutTheSimulatorAndNoProgrammerTheOperationFails)
{
    const Result r = Run("--chip ATMEL/ATMEGA8 --blank-image program");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "下载器初始化出错!\n");
    EXPECT_EQ(r.err, "Warning: no programmer (USB 16c0:05dc) found: is it plugged in?\n");
}

// The bench: firmware and EEPROM loaded, one auto run; verify
// against the same files passes, against another .eep it names the address.
TEST_F(Cli, TheAutoRunWritesTheLoadedEepromAndVerifyComparesIt)
{
    WriteFile(dir.File("setup.ini"), "[SETUP]\nAUTO=44513\n");  // blank check, erase, program, verify
    WriteFile(dir.File("fw.hex"), ":0400000001020304F2\n:00000001FF\n");
    WriteFile(dir.File("ee.eep"), ":040010001122334442\n:00000001FF\n");
    WriteFile(dir.File("other.eep"), ":040010001122004475\n:00000001FF\n");
    const std::string sim = "--simulate --sim-state chip.state --chip ATMEL/ATMEGA8 --load fw.hex ";
    Result r = Run(sim + "--load ee.eep auto");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("编程FLASH成功!\n编程EEPROM...\n编程EEPROM成功!\n效验器件完成!\n自动已完成!\n"), std::string::npos)
        << r.out;
    r = Run(sim + "--load ee.eep verify");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "器件ID:1E 93 07\n效验器件完成!\n");
    r = Run(sim + "--load other.eep verify");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "器件ID:1E 93 07\nEEPROM 0x0012 处不一致, 效验器件失败!\n");
    // Without an .eep the EEPROM is not compared: as before.
    EXPECT_EQ(Run(sim + "verify").status, 0);
}

// Nothing loaded, nothing programmed: an erased image written by mistake
// would pass every verify after it. --blank-image says it is meant.
TEST_F(Cli, ProgrammingWithNothingLoadedIsAUsageError)
{
    WriteFile(dir.File("setup.ini"), "[SETUP]\nAUTO=3513\n");
    WriteFile(dir.File("fw.bin"), std::string(100, '\x42'));
    const std::string sim = "--simulate --sim-state chip.state --chip ATMEL/ATMEGA8 ";
    ASSERT_EQ(Run(sim + "--load fw.bin program").status, 0);
    const std::string programmed = ReadFile(dir.File("chip.state"));
    for (const char* command : {"program", "auto", "watch", "erase program", "--chip auto program"}) {
        const Result r = Run(sim + command);
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_EQ(r.out, "") << command;
        const std::string name = std::string(command).substr(std::string(command).rfind(' ') + 1);
        EXPECT_EQ(r.err, "morsk-cli: " + name +
                             ": no image loaded; name it with --load FILE, or add --blank-image to program an "
                             "all-FF image\n")
            << command;
    }
    EXPECT_EQ(ReadFile(dir.File("chip.state")), programmed);  // not touched

    // What needs no image: a sequence without Program, a read before
    // program (a copy), and an all-FF image on purpose.
    WriteFile(dir.File("setup.ini"), "[SETUP]\nAUTO=254\n");  // erase, blank check
    Result r = Run(sim + "auto");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Run(sim + "read program").status, 0);
    r = Run(sim + "--blank-image program");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "器件ID:1E 93 07\n编程FLASH...\n编程FLASH成功!\n编程EEPROM...\n编程EEPROM成功!\n编程器件完成!\n");
    EXPECT_NE(Run("--help").out.find("--blank-image"), std::string::npos);
}

}  // namespace
}  // namespace morsk
