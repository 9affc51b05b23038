#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "auto_sequence.h"
#include "production_run.h"
#include "sim_rig.h"

namespace morsk {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

struct ProductionRig : test::Rig {
    ProductionRig() : test::Rig("ATMEGA8")
    {
        app->paths.settingsFile = dir.File("setup.ini");
        app->paths.deviceList = MORSK_DEVICE_LIST;
        options.serial.enabled = true;
        FillFlash(2048);
    }
    std::string Ini() const { return test::ReadFile(dir.File("setup.ini")); }
    // One button press as a production run: the operation, with this
    // run's number when it takes one.
    bool RunOnce(bool (ChipOperations::*operation)(), bool takesNumber)
    {
        ProductionRun run(*station, options);
        const bool ok = (!takesNumber || run.TakeSerial()) && (ops->*operation)();
        return run.Finish(ok);
    }

    test::TempDir dir;
    ProductionOptions options;
};

// Every format, at a flash and at an EEPROM address, read back from the
// chip; the data buffer keeps what was loaded.
TEST(Serial, EveryFormatLandsInTheChip)
{
    struct Case {
        SerialFormat format;
        int size;
        Bytes bytes;
    } const cases[] = {
        {SerialFormat::BinLe, 4, {0x4A, 0x23, 0x01, 0x00}},
        {SerialFormat::BinBe, 3, {0x01, 0x23, 0x4A}},
        {SerialFormat::AsciiDec, 8, Text("00074570")},
        {SerialFormat::AsciiHex, 6, Text("01234A")},
    };
    for (const MemoryKind memory : {MemoryKind::Flash, MemoryKind::Eeprom}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(SerialFormatName(c.format)) + (memory == MemoryKind::Flash ? " flash" : " eeprom"));
            ProductionRig rig;
            rig.options.serial.memory = memory;
            rig.options.serial.address = memory == MemoryKind::Flash ? 0x1F00 : 0x40;
            rig.options.serial.format = c.format;
            rig.options.serial.size = c.size;
            rig.options.serial.next = 0x1234A;  // 74570
            const DataBuffer before = rig.app->buffer;
            {
                ProductionRun run(*rig.station, rig.options);
                ASSERT_TRUE(run.TakeSerial());
                ASSERT_TRUE(rig.ops->EraseDevice());
                ASSERT_TRUE(rig.ops->ProgramDevice());
                ASSERT_TRUE(rig.ops->VerifyDevice());  // against the image with the number
                EXPECT_TRUE(run.Finish(true));
            }
            const std::vector<uint8_t>& memoryBytes = memory == MemoryKind::Flash ? rig.sim.chip->flash : rig.sim.chip->eeprom;
            const uint32_t at = *rig.options.serial.address;
            EXPECT_EQ(Bytes(memoryBytes.begin() + at, memoryBytes.begin() + at + c.size), c.bytes);
            EXPECT_EQ(rig.app->buffer.flash, before.flash);
            EXPECT_EQ(rig.app->buffer.eeprom, before.eeprom);
            EXPECT_EQ(rig.ui.lines.back(), "序列号: 74570");
            // The rest of the image went in unchanged.
            EXPECT_EQ(rig.sim.chip->flash[0x10], before.flash[0x10]);
        }
    }
}

// The auto run writes and verifies a number in the EEPROM, although its
// steps otherwise leave the EEPROM alone: the rest of it stays as it was.
TEST(Serial, TheAutoRunWritesAnEepromNumberAndNothingElseThere)
{
    ProductionRig rig;
    SetAutoSequence(rig.app->settings, "3513");
    rig.options.serial.memory = MemoryKind::Eeprom;
    rig.options.serial.address = 8;
    rig.options.serial.size = 2;
    rig.options.serial.next = 0x0102;
    std::fill(rig.sim.chip->eeprom.begin(), rig.sim.chip->eeprom.end(), 0x55);
    rig.app->buffer.eeprom[0] = 0x99;  // not written by the auto run
    {
        ProductionRun run(*rig.station, rig.options);
        ASSERT_TRUE(run.TakeSerial());
        EXPECT_TRUE(run.Finish(RunAuto(*rig.app, *rig.link)));
    }
    // The chip erase cleared the EEPROM; only the number was written then.
    EXPECT_EQ(rig.sim.chip->eeprom[8], 0x02);
    EXPECT_EQ(rig.sim.chip->eeprom[9], 0x01);
    EXPECT_EQ(rig.sim.chip->eeprom[0], 0xFF);
    EXPECT_EQ(std::count(rig.sim.chip->eeprom.begin(), rig.sim.chip->eeprom.end(), 0xFF), 510);
    const std::vector<std::string> tail(rig.ui.lines.end() - 6, rig.ui.lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"写序列号...", "写序列号成功!", "效验器件完成!", "效验序列号完成!",
                                              "自动已完成!", "序列号: 258"}));
}

// Next moves only after a run that succeeded or that sent its number to
// the chip; a run that failed before any write carried it (an empty
// socket) gives it back; a number given back while later ones are out
// waits for the next run.
TEST(Serial, TheCounterAdvancesOnlyForChipsThatGotTheirNumber)
{
    ProductionRig rig;
    SetAutoSequence(rig.app->settings, "213");  // program, verify: no erase
    test::WriteFile(rig.dir.File("setup.ini"), "[SERIAL]\nEnabled=1\nAddress=0x1FF0\nNext=41\n");
    std::string why;
    ASSERT_TRUE(ReadProductionOptions(rig.app->paths.settingsFile, rig.options, why)) << why;
    rig.options.serial.address = 0x1FF0;

    const auto runOnce = [&] {
        ProductionRun run(*rig.station, rig.options);
        const bool ok = run.TakeSerial() && RunAuto(*rig.app, *rig.link);
        return run.Finish(ok);
    };
    rig.Socket("");
    EXPECT_FALSE(runOnce());
    EXPECT_NE(rig.Ini().find("Next=41\n"), std::string::npos) << rig.Ini();
    EXPECT_EQ(rig.ui.lines.back(), "序列号 41 没有写入器件, 留给下一个");

    // A chip that is not erased: the number went out with the flash, then
    // its verify fails. Another chip of the line may hold 41 now (a write
    // that failed part way), so 41 is used up and never handed out again.
    rig.Socket("ATMEGA8");
    std::fill(rig.sim.chip->flash.begin(), rig.sim.chip->flash.end(), 0x00);
    EXPECT_FALSE(runOnce());
    EXPECT_NE(rig.Ini().find("Next=42\n"), std::string::npos) << rig.Ini();
    EXPECT_EQ(rig.ui.lines.back(), "序列号 41 可能已写入器件, 不再使用");

    rig.Socket("ATMEGA8");
    EXPECT_TRUE(runOnce());
    EXPECT_NE(rig.Ini().find("Next=43\n"), std::string::npos);
    EXPECT_EQ(rig.sim.chip->flash[0x1FF0], 42);

    // Two numbers out at once (two processes), the first one fails.
    SerialCounter counter(rig.app->paths.settingsFile);
    uint64_t a = 0, b = 0, c = 0;
    std::string error;
    ASSERT_TRUE(counter.Reserve(rig.options.serial, a, error));
    ASSERT_TRUE(counter.Reserve(rig.options.serial, b, error));
    EXPECT_EQ(a, 43u);
    EXPECT_EQ(b, 44u);
    ASSERT_TRUE(counter.GiveBack(rig.options.serial, a, error));
    ASSERT_TRUE(counter.Reserve(rig.options.serial, c, error));
    EXPECT_EQ(c, 43u);
    ASSERT_TRUE(counter.Reserve(rig.options.serial, c, error));
    EXPECT_EQ(c, 45u);
}

// A number without a place, beyond the memory, over the image's data, or
// too large for its bytes: refused before anything reaches the chip, and
// (but for the last kind, found only with the number) before a number is
// taken.
TEST(Serial, NumbersThatDoNotFitAreRefusedBeforeTheChipIsTouched)
{
    struct Case {
        MemoryKind memory;
        std::optional<uint32_t> address;
        int size;
        SerialFormat format;
        uint64_t next;
        const char* line;
        int dataAt = -1;  // one image byte that is not 0xFF
    } const cases[] = {
        {MemoryKind::Flash, 0x1FFE, 4, SerialFormat::BinLe, 1, "序列号地址 0x1FFE (4 字节) 超出了器件 ATMEGA8 的FLASH (8192 字节)!"},
        {MemoryKind::Eeprom, 0x200, 1, SerialFormat::BinLe, 1, "序列号地址 0x200 (1 字节) 超出了器件 ATMEGA8 的EEPROM (512 字节)!"},
        {MemoryKind::Flash, 0x1000, 1, SerialFormat::BinLe, 256, "序列号 256 超出了 1 字节 bin-le 的范围!"},
        {MemoryKind::Flash, 0x1000, 3, SerialFormat::AsciiDec, 1000, "序列号 1000 超出了 3 字节 ascii-dec 的范围!"},
        {MemoryKind::Flash, std::nullopt, 4, SerialFormat::BinLe, 1, "序列号没有地址, 请在 选项 > 序列号和生产记录 中填写!"},
        // The reset vector: the image's first bytes are code.
        {MemoryKind::Flash, 0x0, 4, SerialFormat::BinLe, 1, "序列号的位置上已有映像数据: 0x0000"},
        {MemoryKind::Flash, 0x1000, 4, SerialFormat::BinLe, 1, "序列号的位置上已有映像数据: 0x1003", 0x1003},
        {MemoryKind::Eeprom, 0x10, 2, SerialFormat::BinBe, 1, "序列号的位置上已有映像数据: 0x0011", 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ProductionRig rig;
        const std::string counter = "Next=" + std::to_string(c.next) + "\n";
        test::WriteFile(rig.dir.File("setup.ini"), "[SERIAL]\n" + counter);
        rig.options.serial = {true, c.memory, c.address, c.size, c.format, c.next, 1};
        if (c.dataAt >= 0)
            (c.memory == MemoryKind::Flash ? rig.app->buffer.flash : rig.app->buffer.eeprom)[c.dataAt] = 0x00;
        {
            ProductionRun run(*rig.station, rig.options);
            EXPECT_FALSE(run.TakeSerial());
            ASSERT_EQ(rig.ui.lines.size(), 2u);
            EXPECT_EQ(rig.ui.lines[0], c.line);
            EXPECT_EQ(rig.ui.lines[1], "没有写入任何数据!");  // in red: nothing went to the chip
            EXPECT_TRUE(rig.sim.packets.empty());
            run.Finish(false);
        }
        // The shared counter is where it was.
        EXPECT_NE(rig.Ini().find(counter), std::string::npos) << rig.Ini();
    }
}

// A verify on its own (the button, morsk-cli verify) after the number went
// in: it cannot know the chip's number and leaves its bytes alone, also
// where the placeholder shares a page with the program (at 0x0, after a
// jump over it); whatever else differs still fails.
TEST(Serial, AVerifyOnItsOwnPassesOverTheChipsNumber)
{
    for (const uint32_t address : {0x0u, 0x1F00u}) {
        SCOPED_TRACE(address);
        ProductionRig rig;
        test::WriteFile(rig.dir.File("setup.ini"), "[SERIAL]\nNext=68\n");
        rig.options.serial.address = address;
        std::fill_n(rig.app->buffer.flash.begin() + address, 4, 0xFF);  // the image's placeholder
        ASSERT_TRUE(rig.RunOnce(&ChipOperations::EraseDevice, false));
        ASSERT_TRUE(rig.RunOnce(&ChipOperations::ProgramDevice, true));
        EXPECT_EQ(rig.sim.chip->flash[address], 68);
        EXPECT_TRUE(rig.RunOnce(&ChipOperations::VerifyDevice, false));
        EXPECT_EQ(rig.ui.lines.back(), "效验器件完成!");
        EXPECT_TRUE(rig.ui.diagnostics.empty()) << rig.ui.diagnostics;
        // A difference beside the number is still one.
        rig.sim.chip->flash[address + 4] &= 0x0F;
        EXPECT_FALSE(rig.RunOnce(&ChipOperations::VerifyDevice, false));
        EXPECT_EQ(rig.ui.lines.back(), "效验器件失败!");
        // Every diagnostic ends its line.
        EXPECT_EQ(rig.ui.diagnostics, Format("Failed at %04X:%02X-%02X\n", address + 4,
                                             rig.app->buffer.flash[address + 4], rig.sim.chip->flash[address + 4]));
        // An auto run without a program step takes no number and claims
        // none for the chip.
        rig.sim.chip->flash[address + 4] = rig.app->buffer.flash[address + 4];
        SetAutoSequence(rig.app->settings, "13");
        {
            ProductionRun run(*rig.station, rig.options);
            EXPECT_TRUE(run.Finish(RunNumberedAuto(run, *rig.app, *rig.link)));
            EXPECT_FALSE(run.serial());
        }
        EXPECT_EQ(rig.ui.lines.back(), "自动已完成!");
        EXPECT_NE(rig.Ini().find("Next=69\n"), std::string::npos) << rig.Ini();
    }
}

// The program button and an auto run without a verify read the number
// back: a chip that was not erased holds only the bits both share, and its
// number is neither reported nor logged as written (nor handed out again).
TEST(Serial, ANumberTheChipDoesNotHoldIsNotReportedAsWritten)
{
    for (const char* how : {"program", "auto 51 on an erased chip", "auto 12"}) {
        SCOPED_TRACE(how);
        ProductionRig rig;
        test::WriteFile(rig.dir.File("setup.ini"), "[SERIAL]\nNext=68\n");
        rig.options.serial.address = 0x1F00;
        const bool erased = std::string(how).find("erased") != std::string::npos;
        if (!erased)
            std::fill_n(rig.sim.chip->flash.begin() + 0x1F00, 4, 0x00);
        SetAutoSequence(rig.app->settings, std::string(how).starts_with("auto 51") ? "251" : "212");
        ProductionRun run(*rig.station, rig.options);
        bool ok = run.TakeSerial();
        ok = ok && (std::string(how) == "program" ? rig.ops->ProgramDevice() : RunAuto(*rig.app, *rig.link));
        EXPECT_EQ(run.Finish(ok), erased);
        const auto check = std::find(rig.ui.lines.begin(), rig.ui.lines.end(), erased ? "效验序列号完成!" : "效验序列号失败!");
        EXPECT_NE(check, rig.ui.lines.end());
        EXPECT_EQ(rig.ui.lines.back(), erased ? "序列号: 68" : "序列号 68 可能已写入器件, 不再使用");
        EXPECT_NE(rig.Ini().find("Next=69\n"), std::string::npos) << rig.Ini();
    }
}

// The same with the number in a loaded EEPROM image: the verify compares
// the whole EEPROM but for the number the chip got from an earlier run.
TEST(Serial, AVerifyOnItsOwnPassesOverTheChipsEepromNumber)
{
    ProductionRig rig;
    test::WriteFile(rig.dir.File("setup.ini"), "[SERIAL]\nNext=68\n");
    rig.options.serial.memory = MemoryKind::Eeprom;
    rig.options.serial.address = 0x10;
    for (size_t i = 0; i < 64; ++i)
        rig.app->buffer.eeprom[i] = static_cast<uint8_t>(0x80 + i);
    std::fill_n(rig.app->buffer.eeprom.begin() + 0x10, 4, 0xFF);  // the placeholder
    rig.app->buffer.eepromLoaded = true;
    ASSERT_TRUE(rig.RunOnce(&ChipOperations::EraseDevice, false));
    ASSERT_TRUE(rig.RunOnce(&ChipOperations::ProgramDevice, true));
    EXPECT_EQ(rig.sim.chip->eeprom[0x10], 68);
    EXPECT_EQ(rig.sim.chip->eeprom[0x20], 0xA0);
    EXPECT_TRUE(rig.RunOnce(&ChipOperations::VerifyDevice, false));
    EXPECT_EQ(rig.ui.lines.back(), "效验器件完成!");
    rig.sim.chip->eeprom[0x14] = 0x00;  // beside the number
    EXPECT_FALSE(rig.RunOnce(&ChipOperations::VerifyDevice, false));
    EXPECT_EQ(rig.ui.lines.back(), "EEPROM 0x0014 处不一致, 效验器件失败!");
}

// Processes that reserve numbers while another one keeps saving its
// recent files (the window beside morsk-cli): every write of setup.ini
// takes the counter's lock and rewrites only its own keys, so no number is
// handed out twice and neither undoes the other.
TEST(Serial, RecentFileWritesInAnotherProcessNeverUndoAReservation)
{
    test::TempDir dir;
    const std::string ini = dir.File("setup.ini");
    test::WriteFile(ini, "[SETUP]\nAUTO=3513\n[SERIAL]\nEnabled=1\nAddress=0x10\nNext=1\n");
    SerialConfig config;
    std::string error;
    ASSERT_TRUE(ReadSerialConfig(ini, config, error)) << error;
    constexpr int kReservers = 3;
    constexpr int kEach = 150;

    std::vector<pid_t> children;
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        SettingsPaths paths{ini, ""};
        Settings settings;
        bool ok = true;
        for (int i = 0; i < 300 && ok; ++i) {
            RememberRecentFile(settings, "/tmp/fw" + std::to_string(i % 11) + ".hex");
            ok = SaveRecentFiles(paths, settings);
        }
        ::_exit(ok ? 0 : 1);
    }
    children.push_back(writer);
    for (int r = 0; r < kReservers; ++r) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string numbers, why;
            bool ok = true;
            for (int i = 0; i < kEach && ok; ++i) {
                uint64_t n = 0;
                ok = SerialCounter(ini).Reserve(config, n, why);
                numbers += std::to_string(n) + "\n";
            }
            test::WriteFile(dir.File("numbers" + std::to_string(r)), numbers);
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::set<uint64_t> handedOut;
    size_t count = 0;
    for (int r = 0; r < kReservers; ++r) {
        std::stringstream in(test::ReadFile(dir.File("numbers" + std::to_string(r))));
        for (uint64_t n; in >> n; ++count)
            handedOut.insert(n);
    }
    EXPECT_EQ(count, static_cast<size_t>(kReservers * kEach));
    EXPECT_EQ(handedOut.size(), count) << "numbers handed out twice";
    EXPECT_EQ(*handedOut.rbegin(), static_cast<uint64_t>(kReservers * kEach));
    const std::string after = test::ReadFile(ini);
    EXPECT_NE(after.find("Next=" + std::to_string(kReservers * kEach + 1) + "\n"), std::string::npos) << after;
    EXPECT_NE(after.find("File1=/tmp/fw"), std::string::npos) << after;
    EXPECT_NE(after.find("AUTO=3513\n"), std::string::npos) << after;
}

// A run whose log line cannot be written is not reported as done.
TEST(ProductionLog, ALogLineThatCannotBeWrittenFailsTheRun)
{
    ProductionRig rig;
    rig.options.serial.enabled = false;
    rig.options.logFile = rig.dir.File("no/such/folder/log.csv");
    ProductionRun run(*rig.station, rig.options);
    ASSERT_TRUE(rig.ops->EraseDevice());
    EXPECT_FALSE(run.Finish(true));
    EXPECT_EQ(rig.ui.reports.back().code(), ReportCode::LogFailed) << rig.ui.lines.back();
    EXPECT_EQ(run.failure().Render(Language::Chinese), rig.ui.lines.back());
    EXPECT_EQ(rig.ui.reports.back().outcome(), Outcome::Failure);
}

TEST(ProductionLog, FieldsAreQuotedAndTheHeaderComesOnce)
{
    test::TempDir dir;
    LogEntry e;
    e.time = "2026-12-11T10:00:00+01:00";
    e.chip = "ATMEL/ATMEGA8";
    e.file = "fw, \"final\".hex";
    e.result = "ok";
    e.durationMs = 12;
    e.code = "ok";
    EXPECT_EQ(FormatLogLine(e), "2026-12-11T10:00:00+01:00,,,ATMEL/ATMEGA8,,\"fw, \"\"final\"\".hex\",,,ok,,12,ok,");
    std::string error;
    ASSERT_TRUE(AppendLogLine(dir.File("log.csv"), e, error));
    ASSERT_TRUE(AppendLogLine(dir.File("log.csv"), e, error));
    const std::string log = test::ReadFile(dir.File("log.csv"));
    EXPECT_EQ(log, std::string(kLogHeader) + "\n" + FormatLogLine(e) + "\n" + FormatLogLine(e) + "\n");
    EXPECT_FALSE(AppendLogLine(dir.File("no/such/dir.csv"), e, error));
}

}  // namespace
}  // namespace morsk

namespace morsk {
namespace {

// Stops the run at its first block, as the cancel button would.
struct CancelAtFirstBlock : ProgressSink {
    explicit CancelAtFirstBlock(Station& s) : station(s) {}
    void SetProgress(int) override { station.RequestCancel(); }
    Station& station;
};

std::vector<std::string> LastLogFields(const std::string& path)
{
    std::istringstream in(test::ReadFile(path));
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    std::vector<std::string> fields(1);
    for (char c : last) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// The log's code column says what kind of failure a run met, the same in
// both languages; its text column is in the interface's language.
TEST(ProductionLog, TheCodeColumnNamesTheFailureInEveryLanguage)
{
    const struct {
        const char* name;
        const char* sequence;
        std::function<void(ProductionRig&)> arrange;
        const char* code;
        const char* chinese;
        const char* english;
    } cases[] = {
        {"a success", "3513", [](ProductionRig&) {}, "ok", "ok", "ok"},
        {"an empty socket", "3513", [](ProductionRig& r) { r.Socket(""); }, "no_chip", "找不到器件!", "No chip found!"},
        {"a wrong chip", "3513", [](ProductionRig& r) { r.Socket("ATMEGA16"); }, "wrong_chip",
         "读取错误器件ID:1E 94 03", "Wrong device ID read:1E 94 03"},
        {"a verify failure", "13", [](ProductionRig&) {}, "verify_failed", "效验器件失败!", "Verify failed!"},
        {"a cancelled read", "12", nullptr, "cancelled", "操作已取消!", "Operation cancelled!"},
    };
    for (Language language : {Language::Chinese, Language::English}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (language == Language::English ? " in English" : ""));
            ProductionRig rig;
            rig.options.serial.enabled = false;
            rig.options.logFile = rig.dir.File("log.csv");
            SetAutoSequence(rig.app->settings, c.sequence);
            CancelAtFirstBlock cancel(*rig.station);
            if (c.arrange)
                c.arrange(rig);
            else
                rig.app->link.progress = &cancel;
            SetLanguage(language);
            {
                ProductionRun run(*rig.station, rig.options);
                rig.station->BeginOperation();
                bool ok = RunAuto(*rig.app, *rig.link);
                if (rig.station->EndOperation())
                    ok = false;
                run.Finish(ok);
            }
            SetLanguage(Language::Chinese);
            if (!c.arrange) {
                // The stop is the run's last word: no stage starts after it.
                ASSERT_FALSE(rig.ui.lines.empty());
                EXPECT_EQ(rig.ui.reports.back().code(), ReportCode::Cancelled);
                EXPECT_EQ(std::count(rig.ui.lines.begin(), rig.ui.lines.end(), "读EEPROM..."), 0);
            }
            const std::vector<std::string> f = LastLogFields(rig.options.logFile);
            ASSERT_EQ(f.size(), 13u);
            EXPECT_EQ(f[8], language == Language::English ? c.english : c.chinese);
            EXPECT_EQ(f[11], c.code);
            EXPECT_EQ(f[12], "");  // no job
        }
    }
}

}  // namespace
}  // namespace morsk

namespace morsk {
namespace {

// Removes the socket's file at the first block, as a person pulling the
// chip half way through its run.
struct PullAtFirstBlock : ProgressSink {
    std::string path;
    void SetProgress(int) override { std::remove(path.c_str()); }
};

// A chip taken out in the middle of its run fails it: nothing says it
// passed, and its number is not logged as written into a chip.
TEST(ProductionLog, AChipPulledHalfWayFailsItsRun)
{
    ProductionRig rig;
    rig.options.serial.enabled = false;
    rig.options.logFile = rig.dir.File("log.csv");
    PullAtFirstBlock pull;
    pull.path = rig.dir.File("socket");
    test::WriteFile(pull.path, "");
    rig.sim.socketFile = pull.path;
    rig.sim.makeChip = [&rig](const std::string&) { return VirtualChip::FromProfile(rig.app->profile); };
    rig.app->link.progress = &pull;
    SetAutoSequence(rig.app->settings, "3513");
    {
        ProductionRun run(*rig.station, rig.options);
        EXPECT_FALSE(run.Finish(RunAuto(*rig.app, *rig.link)));
    }
    EXPECT_EQ(rig.ui.lines.back(), Zh(ReportCode::AutoFailed));
    EXPECT_NE(LastLogFields(rig.options.logFile).at(11), "ok");
}

}  // namespace
}  // namespace morsk
