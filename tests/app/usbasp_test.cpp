// A programmer with the stock USBasp firmware: told apart from ours by its
// first enable, driven in its own dialect for AVR chips, and the ISP clock
// found by itself.
#include <gtest/gtest.h>

#include "auto_sequence.h"
#include "chip_backup.h"
#include "fuse_transfer.h"
#include "identify.h"
#include "production_run.h"
#include "settings.h"
#include "sim_rig.h"
#include "usbasp_protocol.h"

namespace morsk {
namespace {

using Lines = std::vector<std::string>;

const std::string kUsbaspLine = "编程器: USBasp (www.fischl.de), USBasp 固件, 只支持 AVR";

// The bench with the stock firmware in the programmer and setup.ini in a
// folder of its own.
struct StockRig : test::Rig {
    explicit StockRig(const std::string& device, uint32_t maxSckHz = 0) : test::Rig(device)
    {
        sim.firmware = Firmware::Usbasp;
        sim.chip->maxSckHz = maxSckHz;
        app->paths.settingsFile = dir.File("setup.ini");
        app->paths.deviceList = MORSK_DEVICE_LIST;
        AttachIspClockMemory(*app);
    }
    // The clock indices the host asked for, in order.
    std::vector<unsigned> Clocks() const
    {
        std::vector<unsigned> out;
        for (const SetupPacket& p : sim.packets)
            if (p.request == kUsbaspSetIspSck)
                out.push_back(p.value);
        return out;
    }
    test::TempDir dir;
};

bool SendsTo(const std::vector<SetupPacket>& packets, std::initializer_list<uint8_t> requests)
{
    return std::any_of(packets.begin(), packets.end(), [&requests](const SetupPacket& p) {
        return std::find(requests.begin(), requests.end(), p.request) != requests.end();
    });
}

// Identify, erase, program, verify, read, fuses, backup and restore and the
// auto run with a serial number, on a small chip and on one with flash
// beyond 64 KiB (long addresses, extended address byte above 128 KiB).
TEST(UsbaspDialect, EveryOperationOnASmallAndALargeChip)
{
    struct Case {
        const char* device;
        const char* id;
        uint32_t imageBytes;
        bool longAddresses;
    } cases[] = {
        {"ATMEGA8", "器件ID:1E 93 07", 6000, false},
        {"ATMEGA2560", "器件ID:1E 98 01", 200 * 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        StockRig rig(c.device);
        // Old contents that the erase must clear.
        std::fill(rig.sim.chip->flash.begin(), rig.sim.chip->flash.end(), 0x00);
        const IdentifyResult found = IdentifyChipInSocket(*rig.app);
        ReportIdentified(*rig.app, found);
        ASSERT_GE(rig.ui.lines.size(), 3u);
        EXPECT_EQ(Lines(rig.ui.lines.begin(), rig.ui.lines.begin() + 3), (Lines{kUsbaspLine, "ISP 时钟: 1.5 MHz", c.id}));
        EXPECT_EQ(rig.app->link.programmer.dialect, FirmwareDialect::Usbasp);

        rig.FillFlash(c.imageBytes);
        rig.app->buffer.eeprom[3] = 0x33;
        rig.app->buffer.eepromLoaded = true;
        rig.ui.lines.clear();
        rig.sim.packets.clear();
        ASSERT_TRUE(rig.ops->EraseDevice());
        ASSERT_TRUE(rig.ops->ProgramDevice());
        ASSERT_TRUE(rig.ops->VerifyDevice());
        EXPECT_EQ(rig.ui.lines, (Lines{c.id, "擦除芯片...", "擦除芯片成功!", c.id, "编程FLASH...", "编程FLASH成功!",
                                       "编程EEPROM...", "编程EEPROM成功!", "编程器件完成!", c.id, "效验器件完成!"}));
        EXPECT_TRUE(std::equal(rig.sim.chip->flash.begin(), rig.sim.chip->flash.end(), rig.app->buffer.flash.begin()));
        EXPECT_EQ(rig.sim.chip->eeprom[3], 0x33);
        // Only the stock firmware's requests, each family request gone.
        EXPECT_FALSE(SendsTo(rig.sim.packets, {kRequestModeAvr, kRequestModeAt89, kRequestModeNordic}));
        EXPECT_EQ(SendsTo(rig.sim.packets, {kUsbaspSetLongAddress}), c.longAddresses);
        for (const SetupPacket& p : rig.Requests(kUsbaspWriteFlash)) {
            EXPECT_EQ(p.index & 0xFF, rig.app->profile.flashPageSize & 0xFF);
            EXPECT_EQ((p.index >> 4) & 0xF00, rig.app->profile.flashPageSize & 0xF00);
        }

        // Read back into a cleared buffer: the chip's contents again.
        const std::vector<uint8_t> flash = rig.app->buffer.flash;
        ClearImages(rig.app->buffer, rig.app->profile, ClearSelector::All);
        ASSERT_TRUE(rig.ops->ReadDevice());
        EXPECT_EQ(rig.app->buffer.flash, flash);
        EXPECT_EQ(rig.app->buffer.eeprom[3], 0x33);

        // Fuses: written, read back in another cycle.
        ChipProfile fuses = rig.app->profile;
        fuses.fuseLow = 0xE2;
        ASSERT_EQ(WriteFuseBytes(fuses, *rig.link), FuseTransfer::Done);
        EXPECT_EQ(rig.sim.chip->fuses[0], 0xE2);
        fuses.fuseLow = 0;
        uint8_t failures = 0;
        ASSERT_EQ(ReadFuseBytes(fuses, failures, *rig.link), FuseTransfer::Done);
        EXPECT_EQ(fuses.fuseLow, 0xE2);

        // Backup, a new chip, restore: the old chip in every byte.
        const std::string file = rig.dir.File("chip.hex");
        const VirtualChip original = *rig.sim.chip;
        ASSERT_TRUE(rig.station->backups().BackupDevice(file)) << rig.ui.lines.back();
        rig.Socket(c.device);
        ASSERT_EQ(rig.station->backups().RestoreDevice(file, false), RestoreResult::Done) << rig.ui.lines.back();
        EXPECT_EQ(rig.sim.chip->flash, original.flash);
        EXPECT_EQ(rig.sim.chip->eeprom, original.eeprom);
        EXPECT_TRUE(std::equal(original.fuses, original.fuses + 3, rig.sim.chip->fuses));

        // The auto run with a serial number near the end of the flash.
        ProductionOptions production;
        production.serial.enabled = true;
        production.serial.address = rig.app->profile.flashSize - 16;
        production.serial.size = 4;
        production.serial.next = 0x01020304;
        SetAutoSequence(rig.app->settings, "513");
        rig.Socket(c.device);
        rig.ui.lines.clear();
        {
            ProductionRun run(*rig.station, production);
            ASSERT_TRUE(run.TakeSerial());
            EXPECT_TRUE(run.Finish(RunAuto(*rig.app, *rig.link))) << testing::PrintToString(rig.ui.lines);
        }
        const uint32_t at = *production.serial.address;
        EXPECT_EQ(std::vector<uint8_t>(rig.sim.chip->flash.begin() + at, rig.sim.chip->flash.begin() + at + 4),
                  (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01}));
        EXPECT_TRUE(std::equal(rig.sim.chip->flash.begin(), rig.sim.chip->flash.begin() + 1000, flash.begin()));
        EXPECT_FALSE(rig.sim.enabled());
    }
}

// The bytes of the stock requests: the page size's high bits beside the
// flags, and above 64 KiB the address sent on its own before each block.
TEST(UsbaspDialect, LongAddressesAndLargePagesOnTheWire)
{
    StockRig rig("ATMEGA2560");
    rig.Enter();
    const std::vector<uint8_t> image(65800, 0x5A);
    ASSERT_EQ(rig.link->WriteMemory(MemoryKind::Flash, image, 256), 1);
    const Lines blocks = test::Blocks(rig.sim.packets);
    ASSERT_EQ(blocks.size(), 331u);
    EXPECT_EQ(blocks.front(), "6 out 00 00 00 11 200");  // page 256, first
    EXPECT_EQ(blocks[326], "6 out B0 FE 00 10 200");
    EXPECT_EQ(Lines(blocks.end() - 4, blocks.end()),
              (Lines{"9 in 78 FF 00 00 0", "6 out 78 FF 00 10 200", "9 in 40 00 01 00 0", "6 out 40 00 00 12 200"}));

    rig.sim.packets.clear();
    std::vector<uint8_t> back(10);
    ASSERT_EQ(rig.link->ReadMemory(MemoryKind::Flash, back, 0x1F000), 1);
    EXPECT_EQ(test::Blocks(rig.sim.packets), (Lines{"9 in 00 F0 01 00 0", "4 in 00 F0 00 00 10"}));
    EXPECT_EQ(back, std::vector<uint8_t>(10, 0xFF));
    ASSERT_EQ(rig.link->ReadMemory(MemoryKind::Flash, back, 0x10000), 1);
    EXPECT_EQ(back, std::vector<uint8_t>(10, 0x5A));
}

// Detection sends our firmware nothing new: the first cycle is the AVR
// cycle as ever; a one-byte enable answer then turns to the stock requests
// for the rest of the programmer's time on the bus.
TEST(UsbaspDialect, TheFirstEnableTellsTheFirmware)
{
    test::Rig own("ATMEGA8");
    ASSERT_EQ(own.link->EnterProgramming(), 1);
    EXPECT_EQ(test::Blocks(own.sim.packets),
              (Lines{"1 in 02 00 00 00 4", "12 in 00 00 00 00 4", "5 in 02 00 00 00 4"}));
    EXPECT_EQ(own.app->link.programmer.dialect, FirmwareDialect::Own);
    EXPECT_EQ(own.sim.stringReads, 0);

    StockRig stock("ATMEGA8");
    stock.sim.usbasp.capabilitiesStall = true;  // old firmware: still driven
    ASSERT_EQ(stock.link->EnterProgramming(), 1);
    stock.link->LeaveProgramming();
    EXPECT_EQ(test::Blocks(stock.sim.packets),
              (Lines{"1 in 02 00 00 00 4", "12 in 00 00 00 00 4", "5 in 02 00 00 00 4", "127 in 00 00 00 00 4",
                     "10 in 0C 00 00 00 4", "1 in 00 00 00 00 0", "5 in 00 00 00 00 4", "3 in 30 00 00 00 4",
                     "3 in 30 00 01 00 4", "3 in 30 00 02 00 4", "3 in 30 00 00 00 4", "3 in 30 00 01 00 4",
                     "3 in 30 00 02 00 4", "2 in 02 00 00 00 4"}));
    EXPECT_EQ(stock.app->link.programmer.product, "USBasp");

    // The next cycle goes straight to the stock requests, at the clock found.
    stock.sim.packets.clear();
    ASSERT_EQ(stock.link->EnterProgramming(), 1);
    EXPECT_EQ(test::Blocks(stock.sim.packets).front(), "10 in 0C 00 00 00 4");
    EXPECT_FALSE(SendsTo(stock.sim.packets, {kRequestModeAvr}));

    // Plugged in again (a new address): told anew, and named again.
    stock.link->LeaveProgramming();
    stock.app->link.programmer.address = 99;
    stock.ui.lines.clear();
    stock.sim.packets.clear();
    EXPECT_TRUE(stock.ops->EraseDevice());
    EXPECT_EQ(test::Blocks(stock.sim.packets)[1], "12 in 00 00 00 00 4");
    EXPECT_EQ(stock.ui.lines.front(), kUsbaspLine);
}

// AT89 and NORDIC chips need our firmware: refused with a line of their
// own, nothing sent once the firmware is known, and nothing but the enable
// sequence of our firmware when it is not.
TEST(UsbaspDialect, At89AndNordicAreRefused)
{
    for (const char* device : {"AT89S52", "NRF24LE1"}) {
        SCOPED_TRACE(device);
        StockRig rig(device);
        const std::string family = TraitsOf(rig.app->profile).name;
        const std::vector<uint8_t> flash = rig.sim.chip->flash;
        rig.FillFlash(100);
        EXPECT_FALSE(rig.ops->ProgramDevice());
        EXPECT_EQ(rig.ui.lines, (Lines{kUsbaspLine, "USBasp 固件不支持 " + family + " 器件: 它们需要编程器自己的固件!",
                                       "下载器初始化出错!"}));
        EXPECT_FALSE(SendsTo(rig.sim.packets, {kRequestSpi, kRequestWriteFlash, kRequestWriteEeprom,
                                               kUsbaspSetIspSck}));

        rig.sim.packets.clear();
        rig.ui.lines.clear();
        EXPECT_FALSE(rig.ops->EraseDevice());
        EXPECT_TRUE(rig.sim.packets.empty());
        EXPECT_EQ(rig.ui.lines, (Lines{"USBasp 固件不支持 " + family + " 器件: 它们需要编程器自己的固件!",
                                       "下载器初始化出错!"}));
        EXPECT_EQ(rig.sim.chip->flash, flash);
    }
}

// A chip that follows only 8 kHz: the search steps down to it, says it,
// keeps it in setup.ini, and the next run (a new process) tries it first.
TEST(IspClock, TheSearchFindsASlowChipAndTheNextRunStartsThere)
{
    StockRig rig("ATMEGA8", 8000);
    rig.FillFlash(300);
    ASSERT_TRUE(rig.ops->ProgramDevice()) << testing::PrintToString(rig.ui.lines);
    EXPECT_EQ(Lines(rig.ui.lines.begin(), rig.ui.lines.begin() + 3),
              (Lines{kUsbaspLine, "ISP 时钟: 8 kHz", "器件ID:1E 93 07"}));
    EXPECT_EQ(rig.Clocks(), (std::vector<unsigned>{12, 11, 10, 9, 8, 7, 6, 5}));
    EXPECT_EQ(rig.sim.sckHz(), 8000u);
    EXPECT_EQ(ReadFoundIspClock(rig.app->paths.settingsFile, "ATMEGA8"), 8000u);
    EXPECT_TRUE(std::equal(rig.app->buffer.flash.begin(), rig.app->buffer.flash.begin() + 300,
                           rig.sim.chip->flash.begin()));

    // The same programmer again: the clock found, once, and not said again.
    rig.sim.packets.clear();
    rig.ui.lines.clear();
    ASSERT_TRUE(rig.ops->VerifyDevice());
    EXPECT_EQ(rig.Clocks(), (std::vector<unsigned>{5}));
    EXPECT_EQ(rig.ui.lines, (Lines{"器件ID:1E 93 07", "效验器件完成!"}));

    // A new run with the same setup.ini.
    StockRig next("ATMEGA8", 8000);
    next.app->paths.settingsFile = rig.app->paths.settingsFile;
    AttachIspClockMemory(*next.app);
    next.FillFlash(300);
    next.sim.chip->flash = rig.sim.chip->flash;
    ASSERT_TRUE(next.ops->VerifyDevice());
    EXPECT_EQ(next.Clocks(), (std::vector<unsigned>{5}));
    EXPECT_EQ(next.ui.lines[1], "ISP 时钟: 8 kHz");

    // Remembered but too fast for this chip now: the search from the top.
    StockRig slower("ATMEGA8", 500);
    slower.app->paths.settingsFile = rig.app->paths.settingsFile;
    AttachIspClockMemory(*slower.app);
    Signature id;
    ASSERT_EQ(slower.link->EnterProgramming(), 1);
    ASSERT_EQ(slower.link->ReadSignature(id), 1);
    EXPECT_EQ(slower.Clocks(), (std::vector<unsigned>{5, 12, 11, 10, 9, 8, 7, 6, 4, 3, 2, 1}));
    EXPECT_EQ(ReadFoundIspClock(rig.app->paths.settingsFile, "ATMEGA8"), 500u);
}

// A clock a little too fast gives an echo but wrong bits: the signature
// read twice tells, and the search goes on down.
TEST(IspClock, ASignatureThatChangesIsNoAnswer)
{
    StockRig rig("ATMEGA8", 100000);
    rig.sim.chip->garbledWhenTooFast = true;
    EXPECT_TRUE(rig.ops->EraseDevice());
    EXPECT_EQ(rig.Clocks(), (std::vector<unsigned>{12, 11, 10, 9, 8}));
    EXPECT_EQ(rig.ui.lines[1], "ISP 时钟: 93.75 kHz");
    EXPECT_EQ(rig.ui.lines[2], "器件ID:1E 93 07");
}

// At the slowest clock every transfer stays well inside the 5000 ms
// timeout: blocks shrink with the clock.
TEST(IspClock, BlocksFitTheTimeoutAtASlowClock)
{
    for (const uint32_t hz : {500u, 8000u, 1500000u}) {
        SCOPED_TRACE(hz);
        StockRig rig("ATMEGA8", hz);
        rig.FillFlash(2000);
        rig.app->buffer.eeprom[100] = 1;
        rig.app->buffer.eepromLoaded = true;
        ASSERT_TRUE(rig.ops->ProgramDevice());
        ASSERT_TRUE(rig.ops->VerifyDevice());
        ASSERT_TRUE(rig.ops->ReadDevice());
        EXPECT_EQ(rig.sim.sckHz(), hz);
        size_t longest = 0;
        for (const SetupPacket& p : rig.sim.packets) {
            const auto time = VirtualProgrammer::RealTransferTime(Firmware::Usbasp, p.request, p.index, p.length, hz);
            EXPECT_LT(time, std::chrono::milliseconds(2500)) << test::Block(p);
            longest = std::max<size_t>(longest, p.length);
        }
        EXPECT_EQ(longest == 200, hz != 500u);  // only slow clocks shrink the blocks
    }
}

// No clock gets an answer: what to check, then "no chip", as for an empty
// socket; a clock given by hand is the only one tried.
TEST(IspClock, NoAnswerAtAnyClockGivesTheChecklist)
{
    const std::string checklist =
        "器件在所有 ISP 时钟下都没有应答: 请检查接线和电源, 器件是否用外部时钟, 以及编程器的低速时钟跳线!";
    for (const bool emptySocket : {true, false}) {
        SCOPED_TRACE(emptySocket ? "an empty socket" : "a chip slower than every clock");
        StockRig rig("ATMEGA8", 100);
        if (emptySocket)
            rig.Socket("");
        rig.FillFlash(100);
        EXPECT_FALSE(rig.ops->ProgramDevice());
        EXPECT_EQ(rig.ui.lines, (Lines{kUsbaspLine, checklist, "找不到器件!"}));
        EXPECT_EQ(rig.Clocks(), (std::vector<unsigned>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
        EXPECT_FALSE(SendsTo(rig.sim.packets, {kUsbaspWriteFlash}));
        EXPECT_EQ(ReadFoundIspClock(rig.app->paths.settingsFile, "ATMEGA8"), 0u);
        EXPECT_FALSE(rig.sim.enabled());
    }
    {
        // 93.75 kHz by hand for a chip that needs 8 kHz.
        StockRig rig("ATMEGA8", 8000);
        rig.app->link.ispClockHz = 93750;
        EXPECT_FALSE(rig.ops->EraseDevice());
        // Only the chosen clock was tried, and the line says so.
        EXPECT_EQ(rig.ui.lines,
                  (Lines{kUsbaspLine, "器件在选定的 ISP 时钟 93.75 kHz 下没有应答: 请检查接线和电源, 或把 ISP 时钟设为自动!",
                         "找不到器件!"}));
        EXPECT_EQ(rig.Clocks(), (std::vector<unsigned>{8}));
        // 100 kHz is the firmware's 93.75 kHz; 8 kHz answers.
        rig.app->link.ispClockHz = 8500;
        rig.sim.packets.clear();
        rig.ui.lines.clear();
        EXPECT_TRUE(rig.ops->EraseDevice());
        EXPECT_EQ(rig.Clocks(), (std::vector<unsigned>{5}));
        EXPECT_EQ(rig.ui.lines.front(), "ISP 时钟: 8 kHz");
        EXPECT_EQ(ReadFoundIspClock(rig.app->paths.settingsFile, "ATMEGA8"), 0u);  // a choice is not a find
    }
}

TEST(IspClock, ClockTexts)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {1500000, "1.5 MHz"}, {93750, "93.75 kHz"}, {8000, "8 kHz"}, {500, "500 Hz"}};
    for (const auto& [hz, text] : cases)
        EXPECT_EQ(IspClockText(hz), text);
    EXPECT_EQ(UsbaspClockIndex(100000), 8);
    EXPECT_EQ(UsbaspClockIndex(2000000), 12);
    EXPECT_EQ(UsbaspClockIndex(100), 1);
}

}  // namespace
}  // namespace morsk
