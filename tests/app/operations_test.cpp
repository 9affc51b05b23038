/*
 * Runs each chip operation on a simulated rig and checks the status lines it shows, the folded
 * trace of USB requests it sends, whether programming mode was left, and what ends up in the chip
 * or in the data buffer. Table-driven tests go through RunOp, which maps an Op to its
 * ChipOperations method, with a rig built by MakeRig. That rig is fresh for each case. Other tests
 * cover the empty-socket rule across families, the no-answer signature rule, locked chips, buffers
 * kept through failed or blank reads, and the large-chip flag in read packets. The rest cover
 * copying a chip, and readiness after start-up and after a chip change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "auto_sequence.h"
#include "settings.h"
#include "sim_rig.h"

namespace morsk {
namespace {

using test::Rig;
using Lines = std::vector<std::string>;

// The enumerator values are printed in SCOPED_TRACE as int(op), so in failure output Program is 0,
// Erase 1, Read 2, Verify 3 and Blank 4.
enum class Op { Program, Erase, Read, Verify, Blank };

// Returns whatever the matching operation returns. The trailing false is reached only for a value
// outside the enum, and it keeps every path returning a value.
bool RunOp(Rig& rig, Op op)
{
    switch (op) {
    case Op::Program: return rig.ops->ProgramDevice();
    case Op::Erase: return rig.ops->EraseDevice();
    case Op::Read: return rig.ops->ReadDevice();
    case Op::Verify: return rig.ops->VerifyDevice();
    case Op::Blank: return rig.ops->BlankCheckDevice();
    }
    return false;
}

// A rig whose chip is "ATMEGA8 without EEPROM" when device is "AVR-NOEE".
std::unique_ptr<Rig> MakeRig(const std::string& device)
{
    // Any other name goes straight to the Rig constructor unchanged.
    if (device != "AVR-NOEE")
        return std::make_unique<Rig>(device);
    // Both the profile and the simulated chip lose their EEPROM. The operations then see a
    // zero-size EEPROM, and the transcripts for this device have no EEPROM lines, unlike the
    // ATMEGA8 rows.
    auto rig = std::make_unique<Rig>("ATMEGA8");
    rig->app->profile.eepromSize = 0;
    rig->sim.chip->eeprom.clear();
    return rig;
}

// n must not exceed v.size(), because the iterator arithmetic is unchecked. This trims buffers
// that can be larger than the chip down to the profile's part, so comparisons ignore bytes beyond
// it.
std::vector<uint8_t> Bytes(const std::vector<uint8_t>& v, uint32_t n)
{
    return std::vector<uint8_t>(v.begin(), v.begin() + n);
}

// Request numbers in order, consecutive repeats folded: "1 12 5 6x41 8x3 2".
std::string RequestTrace(const std::vector<SetupPacket>& packets)
{
    // For requests 3,3,3,6 the first group runs from i=0 to j=3 and writes "3x3". The next group
    // runs from i=3 to j=4 and appends " 6" with no count, giving "3x3 6". An empty packet list
    // gives "".
    std::string out;
    for (size_t i = 0; i < packets.size();) {
        size_t j = i;
        while (j < packets.size() && packets[j].request == packets[i].request)
            ++j;
        // The space goes only between groups, never before the first one.
        out += (out.empty() ? "" : " ") + std::to_string(packets[i].request);
        if (j - i > 1)
            out += "x" + std::to_string(j - i);
        i = j;
    }
    return out;
}

// One expected run on a healthy chip: the device name (or AVR-NOEE), the operation, the exact
// status lines in order, and the folded request trace.
struct Transcript {
    const char* device;
    Op op;
    Lines lines;
    const char* requests;
};

TEST(ChipOperations, TranscriptsOnAHealthyChip)
{
    // The NRF24LE1 rows carry one extra line after the ID, because that family's chips read 00 00
    // 00 and cannot be told apart by signature.
    const Transcript cases[] = {
        // Program identifies the chip before it writes a block.
        {"ATMEGA8", Op::Program,
         {"器件ID:1E 93 07", "编程FLASH...", "编程FLASH成功!", "编程EEPROM...", "编程EEPROM成功!", "编程器件完成!"},
         "1 12 5 3x3 6x41 8x3 2"},
        {"AVR-NOEE", Op::Program, {"器件ID:1E 93 07", "编程FLASH...", "编程FLASH成功!", "编程器件完成!"},
         "1 12 5 3x3 6x41 2"},
        {"AT89S52", Op::Program, {"器件ID:1E 52 06", "编程FLASH...", "编程FLASH成功!", "编程器件完成!"},
         "1 13 5 3x3 6x41 2"},
        {"NRF24LE1", Op::Program, {"器件ID:00 00 00", "NORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1", "编程NORDIC...", "编程NORDIC成功!", "编程器件完成!"},
         "1 14 5 3x3 6x82 2"},

        {"ATMEGA8", Op::Erase, {"器件ID:1E 93 07", "擦除芯片...", "擦除芯片成功!"}, "1 12 5 3x4 2"},
        {"AT89S52", Op::Erase, {"器件ID:1E 52 06", "擦除芯片...", "擦除芯片成功!"}, "1 13 5 3x4 2"},
        {"NRF24LE1", Op::Erase, {"器件ID:00 00 00", "NORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1", "擦除芯片...", "擦除芯片成功!"}, "1 14 5 3x4 2"},

        {"ATMEGA8", Op::Read, {"器件ID:1E 93 07", "读FLASH...", "读FLASH成功!", "读EEPROM...", "读EEPROM成功!", "读器件已完成!"},
         "1 12 5 3x3 4x41 7x3 2"},
        {"AVR-NOEE", Op::Read, {"器件ID:1E 93 07", "读FLASH...", "读FLASH成功!", "读器件已完成!"}, "1 12 5 3x3 4x41 2"},
        {"AT89S52", Op::Read, {"器件ID:1E 52 06", "读FLASH...", "读FLASH成功!", "读器件已完成!"}, "1 13 5 3x3 4x41 2"},
        {"NRF24LE1", Op::Read, {"器件ID:00 00 00", "NORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1", "读NORDIC FLASH成功!", "读器件已完成!"}, "1 14 5 3x3 4x82 2"},

        {"ATMEGA8", Op::Verify, {"器件ID:1E 93 07", "效验器件完成!"}, "1 12 5 3x3 4x41 2"},
        {"AVR-NOEE", Op::Verify, {"器件ID:1E 93 07", "效验器件完成!"}, "1 12 5 3x3 4x41 2"},
        {"AT89S52", Op::Verify, {"器件ID:1E 52 06", "效验器件完成!"}, "1 13 5 3x3 4x41 2"},
        {"NRF24LE1", Op::Verify, {"器件ID:00 00 00", "NORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1", "效验器件完成!"}, "1 14 5 3x3 4x82 2"},

        // A chip that reads blank may be a locked one: its lock bits are read
        // last (the 3 before the leave).
        {"ATMEGA8", Op::Blank, {"器件ID:1E 93 07", "读FLASH...", "读FLASH成功!", "读EEPROM...", "读EEPROM成功!", "效验器件已完成!"},
         "1 12 5 3x3 4x41 7x3 3 2"},
        {"AVR-NOEE", Op::Blank, {"器件ID:1E 93 07", "读FLASH...", "读FLASH成功!", "效验器件已完成!"}, "1 12 5 3x3 4x41 3 2"},
        {"AT89S52", Op::Blank, {"器件ID:1E 52 06", "读FLASH...", "读FLASH成功!", "效验器件已完成!"}, "1 13 5 3x3 4x41 3 2"},
        {"NRF24LE1", Op::Blank, {"器件ID:00 00 00", "NORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1", "效验NORDIC FLASH成功!", "效验器件已完成!"}, "1 14 5 3x3 4x82 2"},
    };
    for (const Transcript& c : cases) {
        // The label names the device and the op number, because all rows run in one test.
        SCOPED_TRACE(std::string(c.device) + " op " + std::to_string(int(c.op)));
        auto rig = MakeRig(c.device);
        rig->OpenEarlier();
        const ChipProfile& p = rig->app->profile;
        // Program writes a distinct image; the others find it on the chip.
        rig->FillFlash(p.flashSize, 3);
        // Each EEPROM byte is 0xA0 ^ i, so neighbouring bytes differ and a shifted or truncated
        // image shows up in the comparisons.
        for (uint32_t i = 0; i < p.eepromSize; ++i)
            rig->app->buffer.eeprom[i] = static_cast<uint8_t>(0xA0 ^ i);
        // Read, Verify and Erase need the image already on the chip: read and verify find it
        // there, and erase must turn written bytes back to 0xFF. Program and Blank start from the
        // chip as the rig built it.
        if (c.op == Op::Read || c.op == Op::Verify || c.op == Op::Erase) {
            rig->sim.chip->WriteFlash(0, rig->app->buffer.flash.data(), p.flashSize);
            rig->sim.chip->WriteEeprom(0, rig->app->buffer.eeprom.data(), p.eepromSize);
        }
        // These snapshots are taken before the operation, so the checks below compare against the
        // intended image and not against whatever the operation left in the buffer.
        const std::vector<uint8_t> flashImage = Bytes(rig->app->buffer.flash, p.flashSize);
        const std::vector<uint8_t> eepromImage = Bytes(rig->app->buffer.eeprom, p.eepromSize);
        // Clearing the buffer before a read makes the later match prove that the bytes came from
        // the chip and not from the earlier fill.
        if (c.op == Op::Read) {
            ClearImages(rig->app->buffer, p, ClearSelector::All);
        }

        EXPECT_TRUE(RunOp(*rig, c.op));
        EXPECT_EQ(rig->ui.lines, c.lines);
        EXPECT_EQ(RequestTrace(rig->sim.packets), c.requests);
        EXPECT_FALSE(rig->sim.enabled());  // programming mode left

        switch (c.op) {
        case Op::Program:
            EXPECT_EQ(rig->sim.chip->flash, flashImage);
            // For families other than AVR, the chip's EEPROM is compared with itself, so only the
            // AVR EEPROM is actually asserted.
            EXPECT_EQ(rig->sim.chip->eeprom, p.family == kFamilyAvr ? eepromImage : rig->sim.chip->eeprom);
            break;
        case Op::Erase:
            EXPECT_EQ(rig->sim.chip->flash, std::vector<uint8_t>(p.flashSize, 0xFF));
            // The erase is expected to record two waits of 200 each through the rig's sleeps.
            EXPECT_EQ(rig->sleeps, (std::vector<unsigned>{200, 200}));
            break;
        case Op::Read: {
            EXPECT_EQ(Bytes(rig->app->buffer.flash, p.flashSize), flashImage);
            // The EEPROM buffer is checked only for families other than NORDIC, whose read lines
            // mention only its flash.
            if (p.family != kFamilyNordic) {
                EXPECT_EQ(Bytes(rig->app->buffer.eeprom, p.eepromSize), eepromImage);
            }
            // The view holds the flash first, with the EEPROM directly after it at offset
            // flashSize. For ATMEGA8 that is 8192 flash bytes, then 512 EEPROM bytes at offset
            // 8192.
            std::vector<uint8_t> view = flashImage;
            if (p.family != kFamilyNordic)
                view.insert(view.end(), eepromImage.begin(), eepromImage.end());
            EXPECT_EQ(Bytes(rig->app->buffer.view, p.flashSize + p.eepromSize), view);
            // The checksum line says the data came from the chip.
            EXPECT_EQ(rig->ui.fileLine, ChecksumLine(ComputeChecksum(rig->app->buffer, p),
                                                     std::string("(读自器件 ") + p.deviceName + ")"));
            break;
        }
        default:
            break;
        }
    }
}

// A failure case. arrange damages the rig after it has been opened, and leftProgramming says
// whether the run is expected to end with the disconnect request.
struct FailureRow {
    const char* name;
    Op op;
    std::function<void(Rig&)> arrange;
    Lines lines;
    bool leftProgramming;
};

TEST(ChipOperations, FailureRows)
{
    // faultAt counts from the transfers already made. k = 3 stops inside the flash write, while k
    // = 42 lets the flash finish, so the fault lands in the EEPROM write, as the two rows' lines
    // show.
    const auto writeFaultAtBlock = [](int k) {
        return [k](Rig& r) {
            r.sim.fault = TransferFault::Short;
            // after connect, mode, enable and the three signature bytes
            r.sim.faultAt = r.sim.transfers + 6 + static_cast<uint64_t>(k);
        };
    };
    // Rows with a single line stop before any work. The unplugged and enable-refused rows never
    // entered programming mode, so they expect no disconnect.
    const FailureRow rows[] = {
        // Pulled out after an earlier operation: the stale handle opens, enable fails.
        {"unplugged", Op::Program, [](Rig& r) { r.sim.Unplug(); }, {"下载器初始化出错!"}, false},
        {"unplugged", Op::Erase, [](Rig& r) { r.sim.Unplug(); }, {"下载器初始化出错!"}, false},
        {"enable refused", Op::Read, [](Rig& r) { r.sim.enableRefused = true; }, {"下载器初始化出错!"}, false},
        {"empty socket", Op::Program, [](Rig& r) { r.Socket(""); }, {"找不到器件!"}, true},
        {"wrong chip", Op::Program, [](Rig& r) { r.Socket("ATMEGA16"); }, {"读取错误器件ID:1E 94 03"}, true},
        {"empty socket", Op::Erase, [](Rig& r) { r.Socket(""); }, {"找不到器件!"}, true},
        {"empty socket", Op::Verify, [](Rig& r) { r.Socket(""); }, {"找不到器件!"}, true},
        {"wrong chip", Op::Erase, [](Rig& r) { r.Socket("ATMEGA16"); }, {"读取错误器件ID:1E 94 03"}, true},
        {"wrong chip", Op::Read, [](Rig& r) { r.Socket("ATMEGA16"); }, {"读取错误器件ID:1E 94 03"}, true},
        {"wrong chip", Op::Blank, [](Rig& r) { r.Socket("ATMEGA16"); }, {"读取错误器件ID:1E 94 03"}, true},
        {"short write at block 3", Op::Program, writeFaultAtBlock(3), {"器件ID:1E 93 07", "编程FLASH...", "编程FLASH错误...!"}, true},
        {"short EEPROM write", Op::Program, writeFaultAtBlock(42),
         {"器件ID:1E 93 07", "编程FLASH...", "编程FLASH成功!", "编程EEPROM...", "编程EEPROM错误...!"}, true},
        {"erase fails", Op::Erase,
         [](Rig& r) { r.sim.fault = TransferFault::Error; r.sim.faultAt = r.sim.transfers + 7; },
         {"器件ID:1E 93 07", "擦除芯片...", "擦除芯片失败...!"}, true},
        {"verify mismatch", Op::Verify, [](Rig& r) { r.app->buffer.flash[0x100] = 0x12; },
         {"器件ID:1E 93 07", "效验器件失败!"}, true},
        {"verify read-back fails", Op::Verify,
         [](Rig& r) { r.app->buffer.flash[0x100] = 0xFF; r.app->buffer.flash[0] = 0x00;
                      r.sim.fault = TransferFault::Timeout; r.sim.faultAt = r.sim.transfers + 7; },
         {"器件ID:1E 93 07", "效验器件失败!"}, true},
        {"read fails", Op::Read,
         [](Rig& r) { r.sim.fault = TransferFault::Short; r.sim.faultAt = r.sim.transfers + 10; },
         {"器件ID:1E 93 07", "读FLASH...", "读FLASH错误...!", "读EEPROM...", "读EEPROM成功!", "读器件失败!"}, true},
        {"not blank", Op::Blank, [](Rig& r) { const uint8_t z = 0; r.sim.chip->WriteEeprom(511, &z, 1); },
         {"器件ID:1E 93 07", "读FLASH...", "读FLASH成功!", "读EEPROM...", "读EEPROM成功!", "效验器件失败,器件不为空!"}, true},
        // The lock bits of a chip that read blank could not be read.
        {"blank check cannot read the lock", Op::Blank,
         [](Rig& r) { r.sim.fault = TransferFault::Error; r.sim.faultAt = r.sim.transfers + 51; },
         {"器件ID:1E 93 07", "读FLASH...", "读FLASH成功!", "读EEPROM...", "读EEPROM成功!", "读锁定位错误...!", "效验器件失败!"}, true},
        {"blank check cannot read", Op::Blank,
         [](Rig& r) { r.sim.fault = TransferFault::Error; r.sim.faultAt = r.sim.transfers + 8; },
         {"器件ID:1E 93 07", "读FLASH...", "读FLASH错误...!", "读EEPROM...", "读EEPROM成功!", "效验器件失败!"}, true},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.app->settings.wholeFlash = true;  // the faults count the whole flash's blocks
        rig.OpenEarlier();
        // arrange runs after OpenEarlier because the fault offsets are taken relative to
        // r.sim.transfers, which must already include the opening's transfers.
        row.arrange(rig);
        EXPECT_FALSE(RunOp(rig, row.op));
        EXPECT_EQ(rig.ui.lines, row.lines);
        // Leaving is judged only from the last packet sent. An empty packet list counts as not
        // left.
        const bool left = !rig.sim.packets.empty() && rig.sim.packets.back().request == kRequestDisconnect;
        EXPECT_EQ(left, row.leftProgramming);
        if (row.lines.size() == 1) {
            // Stopped before its work: no block reached the chip.
            EXPECT_TRUE(rig.Requests(kRequestWriteFlash).empty());
            EXPECT_TRUE(rig.Requests(kRequestWriteEeprom).empty());
        }
        // Init-failure rows skip this check. For the others, the simulated enable state must be
        // the inverse of whether the disconnect was sent.
        if (row.lines[0] != "下载器初始化出错!") {
            EXPECT_EQ(rig.sim.enabled(), !row.leftProgramming);
        }
    }
}

// One rule for an empty socket: every family, every operation says
// "找不到器件!" and writes nothing.
TEST(ChipOperations, AnEmptySocketIsTheSameForEveryFamily)
{
    // Three families times five operations gives fifteen combinations, all with the same single
    // line.
    for (const char* device : {"ATMEGA8", "AT89S52", "NRF24LE1"}) {
        for (const Op op : {Op::Program, Op::Erase, Op::Read, Op::Verify, Op::Blank}) {
            SCOPED_TRACE(std::string(device) + " op " + std::to_string(int(op)));
            Rig rig(device);
            rig.Socket("");
            // The flash image is filled so that a program would have data to write, yet no write
            // request may go out.
            rig.FillFlash(rig.app->profile.flashSize);
            EXPECT_FALSE(RunOp(rig, op));
            EXPECT_EQ(rig.ui.lines, Lines{"找不到器件!"});
            EXPECT_TRUE(rig.Requests(kRequestWriteFlash).empty());
            // Only the first setup byte of each SPI packet is compared with the erase command's
            // first byte, so any SPI packet that starts like an erase fails the test.
            for (const SetupPacket& p : rig.Requests(kRequestSpi))
                EXPECT_NE(p.Setup(0), kSpiAtmelErase[0]);
        }
    }
}

// Empty (all high, or all low on some boards) or not, by family: NORDIC
// chips themselves read 00 00 00.
TEST(ChipOperations, WhenNoChipAnswered)
{
    // Only all-0xFF or all-0x00 signatures count as empty for AVR and AT89, so FF FF 00 is a chip.
    // For NORDIC, only all-0xFF counts as empty.
    struct Case {
        uint8_t family;
        uint8_t id[3];
        bool empty;
    } cases[] = {
        {kFamilyAvr, {0xFF, 0xFF, 0xFF}, true},  {kFamilyAvr, {0x00, 0x00, 0x00}, true},
        {kFamilyAvr, {0x1E, 0x93, 0x07}, false}, {kFamilyAt89, {0xFF, 0xFF, 0xFF}, true},
        {kFamilyAt89, {0x00, 0x00, 0x00}, true}, {kFamilyAt89, {0xFF, 0xFF, 0x00}, false},
        {kFamilyNordic, {0xFF, 0xFF, 0xFF}, true}, {kFamilyNordic, {0x00, 0x00, 0x00}, false},
    };
    // A failing case prints the family number and the three ID bytes in hex.
    for (const Case& c : cases)
        EXPECT_EQ(NoChipAnswered(c.family, c.id), c.empty)
            << int(c.family) << Format(" %02X %02X %02X", c.id[0], c.id[1], c.id[2]);
}

TEST(ChipOperations, AFailedReadLeavesTheBufferAsItWas)
{
    // The buffer, view, shown path and checksum line are set to known values first, so the failed
    // read has something it must not overwrite.
    Rig rig;
    rig.OpenEarlier();
    rig.FillFlash(8192);
    ComposeView(rig.app->buffer, rig.app->profile);
    rig.app->file.shownPath = "/work/fw.hex";
    RefreshChecksum(*rig.app);
    const DataBuffer before = rig.app->buffer;
    const std::string fileLine = rig.ui.fileLine;
    rig.sim.fault = TransferFault::Short;
    rig.sim.faultAt = rig.sim.transfers + 20;  // inside the flash read
    EXPECT_FALSE(rig.ops->ReadDevice());
    EXPECT_EQ(rig.ui.lines.back(), Zh(ReportCode::ReadFailed));
    EXPECT_EQ(rig.app->buffer.flash, before.flash);
    EXPECT_EQ(rig.app->buffer.view, before.view);
    EXPECT_EQ(rig.ui.fileLine, fileLine);
}

// A chip locked by the auto run's lock step reads all 0xFF, which is not
// what it holds: the blank check and the read say so and fail, the images
// stay as they were, and an erase makes it blank again.
TEST(ChipOperations, ALockedChipIsNeitherBlankNorRead)
{
    // lockRun is the auto sequence applied to the chip. lockBits is the text that must appear
    // inside the locked message.
    const struct {
        const char* device;
        const char* lockRun;  // erase, program, verify, lock
        Lines readLines;      // what the read gets before the verdict
        const char* lockBits;
    } cases[] = {
        {"ATMEGA8", "45136", {"器件ID:1E 93 07", "读FLASH...", "读FLASH成功!", "读EEPROM...", "读EEPROM成功!"}, "FC"},
        {"AT89S52", "45137", {"器件ID:1E 52 06", "读FLASH...", "读FLASH成功!"}, "0C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Rig rig(c.device);
        const ChipProfile& p = rig.app->profile;
        rig.FillFlash(p.flashSize, 3);
        // The asserts stop the case if the auto run fails or the chip is not locked, since every
        // later check assumes a locked chip.
        SetAutoSequence(rig.app->settings, c.lockRun);
        ASSERT_TRUE(RunAuto(*rig.app, *rig.link));
        ASSERT_TRUE(rig.sim.chip->ReadLocked());

        // Another file in the buffer, which nothing below may replace.
        rig.FillFlash(p.flashSize, 9);
        rig.app->buffer.eeprom[3] = 0x33;
        ComposeView(rig.app->buffer, p);
        rig.app->file.shownPath = "/work/other.hex";
        RefreshChecksum(*rig.app);
        const DataBuffer before = rig.app->buffer;
        const std::string fileLine = rig.ui.fileLine;
        const auto unchanged = [&] {
            EXPECT_EQ(rig.app->buffer.flash, before.flash);
            EXPECT_EQ(rig.app->buffer.eeprom, before.eeprom);
            EXPECT_EQ(rig.app->buffer.view, before.view);
            EXPECT_EQ(rig.ui.fileLine, fileLine);
        };
        // Both ways that read the chip expect this message, built from the case's lock bits.
        const std::string locked = std::string("器件已加密 (锁定位 ") + c.lockBits + "): FLASH和EEPROM读不出来!";
        const struct {
            const char* name;
            std::function<bool()> run;
            Lines verdict;
        } ways[] = {
            {"blank button", [&] { return rig.ops->BlankCheckDevice(); }, {Zh(ReportCode::BlankButLocked)}},
            {"read button", [&] { return rig.ops->ReadDevice(); }, {locked, Zh(ReportCode::ReadFailed)}},
            {"auto blank check", [&] { SetAutoSequence(rig.app->settings, "14"); return RunAuto(*rig.app, *rig.link); },
             {Zh(ReportCode::BlankButLocked), Zh(ReportCode::AutoFailed)}},
            {"auto read", [&] { SetAutoSequence(rig.app->settings, "12"); return RunAuto(*rig.app, *rig.link); },
             {locked, Zh(ReportCode::AutoFailed)}},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.name);
            // Clearing the lines lets each way's transcript be compared on its own, although the
            // ways share one rig and one locked chip.
            rig.ui.lines.clear();
            EXPECT_FALSE(way.run());
            Lines expected = c.readLines;
            expected.insert(expected.end(), way.verdict.begin(), way.verdict.end());
            EXPECT_EQ(rig.ui.lines, expected);
            // The report at index readLines.size() is the first verdict line (index 5 for
            // ATMEGA8), and it must count as a failure.
            EXPECT_EQ(rig.ui.ReportOf(c.readLines.size()).outcome(), Outcome::Failure);
            EXPECT_FALSE(rig.sim.enabled());  // programming mode left
            unchanged();
        }

        // Erased, the lock bits are clear: blank again, and read.
        ASSERT_TRUE(rig.ops->EraseDevice());
        // After the erase the chip is no longer locked. Blank check and read now pass on the same
        // rig.
        rig.ui.lines.clear();
        EXPECT_TRUE(rig.ops->BlankCheckDevice());
        EXPECT_EQ(rig.ui.lines.back(), "效验器件已完成!");
        EXPECT_TRUE(rig.ops->ReadDevice());
        EXPECT_EQ(rig.ui.lines.back(), "读器件已完成!");
    }
}

TEST(ChipOperations, BlankCheckLeavesTheLoadedImagesAlone)
{
    Rig rig;
    // A loaded image with one non-0xFF EEPROM byte, and its checksum line, are recorded so any
    // change by the blank check is detected.
    rig.FillFlash(8192);
    rig.app->buffer.eeprom[3] = 0x33;
    ComposeView(rig.app->buffer, rig.app->profile);
    RefreshChecksum(*rig.app);
    const DataBuffer before = rig.app->buffer;
    const std::string fileLine = rig.ui.fileLine;

    EXPECT_TRUE(rig.ops->BlankCheckDevice());  // a fresh chip is blank
    EXPECT_EQ(rig.app->buffer.flash, before.flash);
    EXPECT_EQ(rig.app->buffer.eeprom, before.eeprom);
    EXPECT_EQ(rig.app->buffer.view, before.view);
    EXPECT_EQ(rig.ui.fileLine, fileLine);

    // The next program still writes the file, not what the blank check read.
    EXPECT_TRUE(rig.ops->ProgramDevice());
    // Only the first 8192 bytes are compared, which is the flash size this default rig works with.
    EXPECT_EQ(Bytes(rig.sim.chip->flash, 8192), Bytes(before.flash, 8192));
}

TEST(ChipOperations, LargeChipFlagFollowsTheFlashSize)
{
    // At 131072 bytes the flag bit 0x80 in setup byte 3 is clear, and one 256-byte block more,
    // 131328, sets it. Every read packet is checked.
    for (const auto& [flash, flag] : {std::pair{131072u, 0x00}, std::pair{131328u, 0x80}}) {
        Rig rig("ATMEGA128");
        rig.app->profile.flashSize = flash;
        rig.sim.chip->flash.assign(flash, 0xFF);
        std::fill(rig.app->buffer.flash.begin(), rig.app->buffer.flash.end(), 0xFF);
        // Buffer and chip agree, with a single non-0xFF byte at the very end. Verify must pass and
        // is expected to send exactly two read requests, for the last 256-byte block.
        rig.app->buffer.flash[flash - 1] = 0x00;
        rig.sim.chip->flash[flash - 1] = 0x00;
        EXPECT_TRUE(rig.ops->VerifyDevice());
        const auto readBacks = rig.Requests(kRequestReadFlash);
        ASSERT_EQ(readBacks.size(), 2u);  // the last 256-byte block: 200 + 56
        for (const SetupPacket& p : readBacks)
            EXPECT_EQ(p.Setup(3) & 0x80, flag);
    }
}

TEST(ChipOperations, ReadThenProgramCopiesAChip)
{
    Rig master;
    master.FillFlash(8192, 11);
    for (uint32_t i = 0; i < 512; ++i)
        master.app->buffer.eeprom[i] = static_cast<uint8_t>(i * 3);
    ASSERT_TRUE(master.ops->ProgramDevice());
    // The buffer is cleared so that the following read fills it from the programmed master chip.
    ClearImages(master.app->buffer, master.app->profile, ClearSelector::All);
    ASSERT_TRUE(master.ops->ReadDevice());
    // The master chip is copied here, because master.sim.chip is replaced below.
    const VirtualChip original = *master.sim.chip;

    // The blank: programmed with something else before, so it must be erased.
    ChipProfile p = master.app->profile;
    VirtualChip used = VirtualChip::FromProfile(p);
    std::vector<uint8_t> junk(8192, 0x5A);
    used.WriteFlash(0, junk.data(), 8192);
    // The replacement chip holds 0x5A everywhere in flash, so programming it without an erase
    // cannot set bits back to 1.
    master.sim.chip = used;
    ASSERT_TRUE(master.ops->ProgramDevice());
    // Each byte is expected as original & 0x5A. For example, 0xFF becomes 0x5A and 0x0F becomes
    // 0x0A.
    std::vector<uint8_t> anded(8192);
    for (size_t i = 0; i < anded.size(); ++i)
        anded[i] = original.flash[i] & 0x5A;
    EXPECT_EQ(master.sim.chip->flash, anded);  // NOR flash: bits only clear
    master.ui.lines.clear();
    // Verify must now fail, because the chip holds the ANDed bytes and not the buffer's image.
    EXPECT_FALSE(master.ops->VerifyDevice());
    EXPECT_EQ(master.ui.lines.back(), "效验器件失败!");

    // Erase first, then program: the chip matches the master in both flash and EEPROM.
    ASSERT_TRUE(master.ops->EraseDevice());
    ASSERT_TRUE(master.ops->ProgramDevice());
    EXPECT_EQ(master.sim.chip->flash, original.flash);
    EXPECT_EQ(master.sim.chip->eeprom, original.eeprom);
    EXPECT_TRUE(master.ops->VerifyDevice());
}

TEST(ChipOperations, StartUpAndReadiness)
{
    test::TempDir dir;
    // Start-up reads the device list and setup.ini from the given folder, so both are placed in a
    // temporary one.
    test::WriteFile(dir.File("Device.csv"), test::ReadFile(MORSK_DEVICE_LIST));
    struct Case {
        const char* ini;
        bool ready;
        const char* chipLine;
    } cases[] = {
        {"", true, " ATMEL ATMEGA8  2200H*8"},
        {"[SETUP]\nManufIndex=1\n", false, " MICROCHIP PIC16F84A  740H*8"},
        {"[SETUP]\nManufIndex=2\nDeviceIndex=0\n", true, " NORDIC NRF24LE1  4000H*8"},
        // A failed load leaves NORDIC over the first chip: never ready.
        {"[SETUP]\nManufIndex=2\nDeviceIndex=9\n", false, " NORDIC   0H*8"},
    };
    for (const auto& c : cases) {
        test::WriteFile(dir.File("setup.ini"), c.ini);
        test::RecordingUi ui;
        AppState app;
        app.AttachUi(&ui, &ui, &ui, &ui);
        // linkOption is set to 7 so that the check below proves StartUp resets it to 0.
        app.link.linkOption = 7;
        StartUp(app, dir.path().string());
        EXPECT_EQ(ui.lines, Lines{c.ready ? Zh(ReportCode::Ready) : Zh(ReportCode::Unsupported)}) << c.ini;
        EXPECT_EQ(ui.enabled, c.ready);
        EXPECT_EQ(ui.chipLine, c.chipLine);
        EXPECT_EQ(ui.counters, (std::vector<std::pair<int, int>>{{0, 0}}));
        EXPECT_EQ(app.link.linkOption, 0);
        // An erased buffer sums to 0xFF per byte. For ATMEGA8, 0x2200 is 8704 bytes (8192 + 512),
        // giving 0xFF × 8704 = 2219520. The failed load has size 0 and a checksum of 0.
        EXPECT_EQ(app.buffer.checksum, 0xFFu * (app.profile.flashSize + app.profile.eepromSize));
    }

    // A chip change saves first, then reloads, always adds a readiness line,
    // and uses two blanks in the chip line.
    test::RecordingUi ui;
    AppState app;
    app.AttachUi(&ui, &ui, &ui, &ui);
    test::WriteFile(dir.File("setup.ini"), "");
    StartUp(app, dir.path().string());
    // Each ChangeChip adds one readiness line, so the start-up line plus two changes gives three
    // lines, and setup.ini ends with the last indices.
    ChangeChip(app, 0, 0);
    ChangeChip(app, 1, 7);
    EXPECT_EQ(ui.lines, (Lines{Zh(ReportCode::Ready), Zh(ReportCode::Ready), Zh(ReportCode::Unsupported)}));
    EXPECT_EQ(ui.chipLine, " MICROCHIP  ATMEGA8  2200H*8");
    EXPECT_EQ(test::ReadFile(dir.File("setup.ini")), "[SETUP]\nManufIndex=1\nDeviceIndex=7\n");
}

TEST(ChipOperations, AChipChangeShowsOnlyErasedBytesBeyondTheOldChip)
{
    test::TempDir dir;
    test::WriteFile(dir.File("Device.csv"), test::ReadFile(MORSK_DEVICE_LIST));
    test::WriteFile(dir.File("setup.ini"), "");
    test::RecordingUi ui;
    AppState app;
    app.AttachUi(&ui, &ui, &ui, &ui);
    StartUp(app, dir.path().string());
    ChangeChip(app, 0, 16);  // ATMEGA2560
    ASSERT_STREQ(app.profile.deviceName, "ATMEGA2560");
    // The whole buffer capacity of flash and EEPROM must read as erased, and the checksum line
    // covers all of it.
    const uint32_t used = kFlashCapacity + kEepromCapacity;
    EXPECT_TRUE(std::all_of(app.buffer.view.begin(), app.buffer.view.begin() + used, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(ui.fileLine, ChecksumLine(0xFFu * used, ""));

    // Back to a smaller chip with data beyond it: said, not hidden.
    app.buffer.flash[100000] = 0x00;
    ChangeChip(app, 0, 0);
    EXPECT_EQ(ui.lines.back(), Zh(ReportCode::BufferBeyondChip));

    // A choice that cannot be stored is not passed off as stored.
    app.paths.settingsFile = dir.File("no/such/folder/setup.ini");
    ui.lines.clear();
    ChangeChip(app, 0, 1);
    EXPECT_EQ(ui.lines.front(), Zh(ReportCode::SettingsNotSaved));
}

}  // namespace
}  // namespace morsk
