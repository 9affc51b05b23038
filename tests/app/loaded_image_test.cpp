// What is loaded is what the chip gets: the EEPROM image when it holds
// data, and nothing at all when the images do not fit the chip.
#include <gtest/gtest.h>

#include <functional>

#include "auto_sequence.h"
#include "production_run.h"
#include "sim_rig.h"

namespace morsk {
namespace {

using test::Rig;
using Lines = std::vector<std::string>;

// An Intel HEX record of `data` at `address` (16-bit).
std::string HexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data)
{
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::string line = Format(":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    for (uint8_t b : data) {
        line += Format("%02X", b);
        sum += b;
    }
    return line + Format("%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
}

constexpr char kHexEnd[] = ":00000001FF\n";

// 512 bytes of EEPROM data, 16 per record.
std::string EepHex(const std::vector<uint8_t>& eeprom)
{
    std::string text;
    for (size_t at = 0; at < eeprom.size(); at += 16)
        text += HexRecord(0, static_cast<uint16_t>(at),
                          std::vector<uint8_t>(eeprom.begin() + static_cast<long>(at),
                                               eeprom.begin() + static_cast<long>(std::min(at + 16, eeprom.size()))));
    return text + kHexEnd;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 13);
    return v;
}

struct LoadRig : Rig {
    explicit LoadRig(const std::string& device = "ATMEGA8") : Rig(device) { FillFlash(1024); }
    bool Load(const std::string& name, const std::string& content)
    {
        test::WriteFile(dir.File(name), content);
        return LoadFile(*app, dir.File(name)) == LoadResult::Loaded;
    }
    std::vector<uint8_t> ChipEeprom() const { return sim.chip->eeprom; }
    test::TempDir dir;
};

// Each way of giving the buffer EEPROM data: the auto run's program step
// writes it, as the program button does, and its verify passes.
TEST(LoadedEeprom, TheAutoRunWritesAndVerifiesIt)
{
    const std::vector<uint8_t> data = Pattern(512, 0x21);
    struct Case {
        const char* name;
        std::function<void(LoadRig&)> arrange;
        std::vector<uint8_t> expected;  // the chip's EEPROM afterwards
    } const cases[] = {
        {".eep file", [&](LoadRig& r) { ASSERT_TRUE(r.Load("ee.eep", EepHex(data))); }, data},
        // The toolchain's whole-program HEX: flash, then the EEPROM section.
        {"HEX with an EEPROM section",
         [&](LoadRig& r) {
             std::string hex = HexRecord(0, 0, {1, 2, 3, 4}) + HexRecord(4, 0, {0x00, 0x81});
             hex += EepHex(data);
             ASSERT_TRUE(r.Load("whole.hex", hex));
         },
         data},
        // All 0xFF is data too: the user asked for an erased EEPROM.
        {"an .eep of 0xFF", [](LoadRig& r) { ASSERT_TRUE(r.Load("ff.eep", EepHex(std::vector<uint8_t>(512, 0xFF)))); },
         std::vector<uint8_t>(512, 0xFF)},
        {"an edit in the buffer editor",
         [&](LoadRig& r) {
             std::vector<uint8_t> view(r.app->buffer.view.begin(), r.app->buffer.view.begin() + 8192 + 512);
             std::copy(data.begin(), data.end(), view.begin() + 8192);
             ApplyEditedView(r.app->buffer, r.app->profile, view);
         },
         data},
        {"a read of another chip",
         [&](LoadRig& r) {
             r.sim.chip->WriteEeprom(0, data.data(), 512);
             ASSERT_TRUE(r.ops->ReadDevice());
             r.Socket("ATMEGA8");  // a fresh chip for the run
         },
         data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRig rig;
        c.arrange(rig);
        // The chip's EEPROM holds old data that the run must replace.
        std::fill(rig.sim.chip->eeprom.begin(), rig.sim.chip->eeprom.end(), 0x00);
        rig.ui.lines.clear();
        SetAutoSequence(rig.app->settings, "213");  // program, verify
        EXPECT_TRUE(RunAuto(*rig.app, *rig.link));
        EXPECT_EQ(rig.ui.lines, (Lines{"器件ID:1E 93 07", "编程FLASH...", "编程FLASH成功!", "编程EEPROM...",
                                       "编程EEPROM成功!", "效验器件完成!", "自动已完成!"}));
        EXPECT_EQ(rig.ChipEeprom(), c.expected);
        EXPECT_EQ(rig.app->successCount, 1);
    }
}

// Verify, the button as the auto step, names the first EEPROM address that
// differs; after a read, the EEPROM just read is compared as well.
TEST(LoadedEeprom, VerifyFailsOnADifferenceAndNamesTheAddress)
{
    const std::vector<uint8_t> data = Pattern(512, 0x5A);
    for (const bool autoRun : {false, true}) {
        SCOPED_TRACE(autoRun ? "auto" : "button");
        LoadRig rig;
        ASSERT_TRUE(rig.Load("ee.eep", EepHex(data)));
        ASSERT_TRUE(rig.ops->ProgramDevice());
        rig.ui.lines.clear();
        // Another .eep, differing from 0x1A3 on.
        std::vector<uint8_t> other = data;
        other[0x1A3] ^= 0x40;
        other[0x1F0] ^= 0x01;
        ASSERT_TRUE(rig.Load("other.eep", EepHex(other)));
        bool ok;
        if (autoRun) {
            SetAutoSequence(rig.app->settings, "13");
            ok = RunAuto(*rig.app, *rig.link);
        } else {
            ok = rig.ops->VerifyDevice();
        }
        EXPECT_FALSE(ok);
        const std::string failure = "EEPROM 0x01A3 处不一致, 效验器件失败!";
        const Lines expected = autoRun ? Lines{"器件ID:1E 93 07", failure, Zh(ReportCode::AutoFailed)}
                                       : Lines{"器件ID:1E 93 07", failure};
        EXPECT_EQ(rig.ui.lines, expected);
        EXPECT_EQ(rig.ui.ReportOf(1).outcome(), Outcome::Failure);
        EXPECT_FALSE(rig.sim.enabled());
    }

    // A read makes the EEPROM part of what the chip must hold.
    LoadRig rig;
    rig.sim.chip->WriteEeprom(0, data.data(), 512);
    ASSERT_TRUE(rig.ops->ReadDevice());
    EXPECT_TRUE(rig.ops->VerifyDevice());
    const uint8_t changed = 0x00;
    rig.sim.chip->WriteEeprom(0x17, &changed, 1);
    EXPECT_FALSE(rig.ops->VerifyDevice());
    EXPECT_EQ(rig.ui.lines.back(), "EEPROM 0x0017 处不一致, 效验器件失败!");
}

// Without EEPROM data the auto run and verify leave the EEPROM alone,
// line for line and on the wire, whatever the chip's EEPROM holds.
TEST(LoadedEeprom, WithoutEepromDataNothingChanges)
{
    LoadRig rig;
    ASSERT_TRUE(rig.Load("fw.bin", std::string(1000, '\x42')));  // flash only
    std::fill(rig.sim.chip->eeprom.begin(), rig.sim.chip->eeprom.end(), 0x00);
    SetAutoSequence(rig.app->settings, "213");
    EXPECT_TRUE(RunAuto(*rig.app, *rig.link));
    EXPECT_TRUE(rig.ops->VerifyDevice());
    EXPECT_EQ(rig.ui.lines, (Lines{"器件ID:1E 93 07", "编程FLASH...", "编程FLASH成功!", "效验器件完成!", "自动已完成!",
                                   "器件ID:1E 93 07", "效验器件完成!"}));
    EXPECT_EQ(rig.ChipEeprom(), std::vector<uint8_t>(512, 0x00));
    EXPECT_TRUE(rig.Requests(kRequestWriteEeprom).empty());
    EXPECT_TRUE(rig.Requests(kRequestReadEeprom).empty());

    // A fill in the buffer editor empties the EEPROM image again.
    ASSERT_TRUE(rig.Load("ee.eep", EepHex(Pattern(512, 1))));
    ClearImages(rig.app->buffer, rig.app->profile, ClearSelector::All);
    EXPECT_FALSE(rig.app->buffer.eepromLoaded);
}

// A serial number in the EEPROM rides in the loaded image: one EEPROM
// write, no separate number step, and the verify covers it.
TEST(LoadedEeprom, ASerialNumberInTheEepromIsWrittenOnce)
{
    LoadRig rig;
    rig.app->paths.settingsFile = rig.dir.File("setup.ini");
    std::vector<uint8_t> data = Pattern(512, 0x33);
    data[0x10] = data[0x11] = 0xFF;  // the image's placeholder for the number
    ASSERT_TRUE(rig.Load("ee.eep", EepHex(data)));
    ProductionOptions options;
    options.serial.enabled = true;
    options.serial.memory = MemoryKind::Eeprom;
    options.serial.address = 0x10;
    options.serial.size = 2;
    options.serial.format = SerialFormat::BinBe;
    options.serial.next = 0x0A0B;
    options.sharedCounter = false;
    SetAutoSequence(rig.app->settings, "3513");
    {
        ProductionRun run(*rig.station, options);
        EXPECT_TRUE(run.Finish(RunNumberedAuto(run, *rig.app, *rig.link)));
    }
    std::vector<uint8_t> expected = data;
    expected[0x10] = 0x0A;
    expected[0x11] = 0x0B;
    EXPECT_EQ(rig.ChipEeprom(), expected);
    EXPECT_EQ(rig.app->buffer.eeprom[0x10], data[0x10]);  // the buffer keeps the file
    EXPECT_EQ(rig.ui.lines, (Lines{"器件ID:1E 93 07", "擦除芯片...", "擦除芯片成功!", "编程FLASH...", "编程FLASH成功!",
                                   "编程EEPROM...", "编程EEPROM成功!", "效验器件完成!", "自动已完成!", "序列号: 2571"}));
    // 512 bytes in one pass: no read-modify-write of the number's range.
    size_t written = 0;
    for (const SetupPacket& p : rig.Requests(kRequestWriteEeprom))
        written += p.length;
    EXPECT_EQ(written, 512u);
}

// After a change to a smaller chip the buffer holds more than the chip:
// program, the auto run and a numbered run refuse before the chip is
// touched, with the reason a load would give, and count nothing.
TEST(ImageBeyondChip, ProgramAndAutoRefuseAndWriteNothing)
{
    struct Case {
        const char* name;
        const char* from;  // the chip the file was loaded for
        const char* file;
        std::string content;
        const char* memory;
        unsigned highest;
        unsigned size;
    } const cases[] = {
        {"flash", "ATMEGA16", "fw.hex", HexRecord(0, 0x2320, {1, 2, 3, 4, 5, 6, 7, 8}) + kHexEnd, "flash", 0x2327, 8192},
        {"EEPROM", "ATMEGA328P", "ee.eep", HexRecord(0, 0x3F0, {9, 9}) + kHexEnd, "EEPROM", 0x3F1, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRig rig(c.from);
        rig.app->paths.deviceList = MORSK_DEVICE_LIST;
        rig.app->paths.settingsFile = rig.dir.File("setup.ini");
        ASSERT_TRUE(rig.Load(c.file, c.content));
        // The chip change of the window: ATMEGA8.
        std::vector<ManufacturerEntry> list;
        int m = 0, d = 0;
        ASSERT_TRUE(ReadDeviceNames(MORSK_DEVICE_LIST, list) && FindDevice(list, "ATMEL", "ATMEGA8", m, d));
        ChangeChip(*rig.app, m, d);
        rig.Socket("ATMEGA8");
        const std::vector<uint8_t> flashBefore = rig.sim.chip->flash;
        rig.ui.lines.clear();
        rig.sim.packets.clear();

        const std::string reason =
            Format("数据直到地址 0x%X, 但 %s (ATMEGA8) 只有 %u 字节", c.highest, c.memory, c.size);
        const std::string line = Zh(ReportCode::ImageBeyondChip, reason);
        EXPECT_FALSE(rig.ops->ProgramDevice());
        SetAutoSequence(rig.app->settings, "3513");
        EXPECT_FALSE(RunAuto(*rig.app, *rig.link));
        ProductionOptions options;
        options.serial = {true, MemoryKind::Flash, 0x1F00, 2, SerialFormat::BinLe, 7, 1};
        options.sharedCounter = false;
        {
            ProductionRun run(*rig.station, options);
            EXPECT_FALSE(run.Finish(RunNumberedAuto(run, *rig.app, *rig.link)));
            EXPECT_EQ(run.failure().Render(Language::Chinese), line);
        }
        // An auto run that only verifies, and the verify button, refuse too:
        // the chip has no room for what they would compare.
        SetAutoSequence(rig.app->settings, "13");
        EXPECT_FALSE(RunAuto(*rig.app, *rig.link));
        EXPECT_FALSE(rig.ops->VerifyDevice());
        EXPECT_EQ(rig.ui.lines, (Lines{line, line, line, line, Zh(ReportCode::VerifyBeyondChip, reason)}));
        EXPECT_EQ(rig.ui.ReportOf(0).outcome(), Outcome::Failure);
        EXPECT_TRUE(rig.sim.packets.empty());
        EXPECT_EQ(rig.sim.chip->flash, flashBefore);
        EXPECT_EQ(rig.app->successCount, 0);
        EXPECT_EQ(rig.app->failureCount, 0);
        EXPECT_EQ(options.serial.next, 7u);  // no number taken

        // The same reason as the load of that file for this chip.
        rig.ui.messages.clear();
        EXPECT_FALSE(rig.Load(c.file, c.content));
        ASSERT_EQ(rig.ui.messages.size(), 1u);
        const std::string message = rig.ui.messages[0].text;
        EXPECT_EQ(message.substr(message.find(rig.dir.File(c.file)) + rig.dir.File(c.file).size() + 2,
                                 reason.size()),
                  reason);
    }
    // A sequence that does not program needs no image that fits.
    LoadRig rig("ATMEGA16");
    rig.app->buffer.flash[0x3000] = 0;
    ASSERT_TRUE(test::LoadShippedChip("ATMEGA8", rig.app->profile));
    rig.Socket("ATMEGA8");
    SetAutoSequence(rig.app->settings, "254");
    EXPECT_TRUE(RunAuto(*rig.app, *rig.link));
}

}  // namespace
}  // namespace morsk
