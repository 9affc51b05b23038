// Flash pages of only 0xFF are not sent; the EEPROM's blank pages only
// where an erase of the same run provably cleared it.
#include <gtest/gtest.h>

#include <map>

#include "auto_sequence.h"
#include "chip_backup.h"
#include "sim_rig.h"
#include "write_plan.h"

namespace morsk {
namespace {

using test::Rig;

struct Range {
    uint32_t from, length;
};

std::vector<uint8_t> ImageWith(uint32_t size, std::initializer_list<Range> used)
{
    std::vector<uint8_t> image(size, 0xFF);
    for (const Range& r : used)
        for (uint32_t i = r.from; i < r.from + r.length; ++i)
            image[i] = static_cast<uint8_t>(i * 13 + 5) == 0xFF ? 0x00 : static_cast<uint8_t>(i * 13 + 5);
    return image;
}

TEST(BlankPages, PlanOfTheTransfers)
{
    using Spans = std::vector<WriteSpan>;
    struct Case {
        const char* what;
        uint32_t size, page;
        std::initializer_list<Range> used;
        Spans spans;
    } cases[] = {
        {"all 0xFF", 8192, 64, {}, {}},
        {"one run", 8192, 64, {{0, 6000}}, {{0, 6016}}},
        {"a gap of one page", 8192, 64, {{0, 1}, {128, 1}}, {{0, 64}, {128, 64}}},
        {"the last byte of a page and the first of the next", 8192, 64, {{63, 2}}, {{0, 128}}},
        {"no page size: 32-byte blocks", 8192, 0, {{100, 1}, {300, 1}}, {{96, 32}, {288, 32}}},
        {"a last page cut short", 1000, 64, {{990, 1}}, {{960, 40}}},
        {"pages up to the 64 KiB line start transfers of their own", 262144, 256, {{0, 1}, {0xFF00, 1}},
         {{0, 256}, {0xFF00, 256}}},
        {"above 64 KiB: a transfer from the last page below it", 262144, 256, {{0, 1}, {0x20000, 1}},
         {{0, 256}, {0xFF00, 0x20100 - 0xFF00}}},
        {"above 64 KiB only", 262144, 256, {{0x30000, 10}}, {{0xFF00, 0x30100 - 0xFF00}}},
        {"above 64 KiB, joined to a transfer that reaches the line", 262144, 256, {{0xFE00, 0x200}, {0x10800, 1}},
         {{0xFE00, 0x10900 - 0xFE00}}},
        {"runs above 64 KiB are one transfer", 262144, 256, {{0x10000, 1}, {0x3FFFF, 1}},
         {{0xFF00, 0x40000 - 0xFF00}}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = ImageWith(c.size, c.used);
        EXPECT_EQ(PlanPageWrites(image, c.page), c.spans) << c.what;
    }
    // A dialect that can start anywhere leaves every blank page out.
    const std::vector<uint8_t> image = ImageWith(262144, {{0, 1}, {0x20000, 1}, {0x3FF00, 256}});
    EXPECT_EQ(PlanPageWrites(image, 256, 0xFFFFFFFF), (Spans{{0, 256}, {0x20000, 256}, {0x3FF00, 256}}));
}

// What the chip received, by address, replaying the firmware's running
// address over the recorded blocks of one request.
std::map<uint32_t, uint8_t> Received(const std::vector<SetupPacket>& blocks)
{
    std::map<uint32_t, uint8_t> bytes;
    uint32_t running = 0;
    for (const SetupPacket& p : blocks) {
        if (p.Setup(3) & kFirstBlock)
            running = p.value;
        for (uint16_t i = 0; i < p.length; ++i)
            bytes[running + i] = p.data[i];
        running += p.length;
    }
    return bytes;
}

TEST(BlankPages, TheTransfersOfAPlanAndTheirBar)
{
    Rig rig("ATMEGA8");
    rig.Enter();
    const std::vector<uint8_t> image = ImageWith(1000, {{0, 1000}});
    const WriteSpan spans[] = {{0, 200}, {600, 400}};
    ASSERT_EQ(rig.link->WriteSpans(MemoryKind::Flash, image, spans, 64), 1);
    EXPECT_EQ(test::Blocks(rig.sim.packets),
              (std::vector<std::string>{"6 out 00 00 40 03 200", "6 out 58 02 40 01 200", "6 out 20 03 40 02 200"}));
    EXPECT_EQ(rig.ui.progress, (std::vector<int>{0, 33, 66, 100, 100}));
    EXPECT_EQ(Received(rig.sim.packets).size(), 600u);

    // A plan of a longer image sends nothing.
    rig.sim.packets.clear();
    rig.ui.progress.clear();
    const WriteSpan beyond[] = {{0, 200}, {900, 200}};
    EXPECT_EQ(rig.link->WriteSpans(MemoryKind::Flash, image, beyond, 64), 0);
    EXPECT_TRUE(rig.sim.packets.empty());
}

// An old program all over the chip's flash and EEPROM, never erased.
void FillWithOldData(VirtualChip& chip)
{
    for (size_t i = 0; i < chip.flash.size(); ++i)
        chip.flash[i] = static_cast<uint8_t>(0xC3 ^ (i * 29) ^ (i >> 9));
    for (size_t i = 0; i < chip.eeprom.size(); ++i)
        chip.eeprom[i] = static_cast<uint8_t>(i * 3);
}

struct ChipCase {
    const char* device;
    std::initializer_list<Range> used;
};

const ChipCase kChipCases[] = {
    {"ATMEGA8", {{0, 6000}, {8000, 1}}},
    {"ATTINY13", {{0, 40}, {200, 3}, {1023, 1}}},
    {"ATMEGA2560", {{0, 20480}, {0x1F000, 300}, {0x3FFFF, 1}}},
    {"ATMEGA2560", {{0x20000, 0x400}}},
    {"AT89S52", {{0, 1000}, {5000, 100}}},
    {"NRF24LE1", {{0, 700}, {9000, 10}}},
};

std::unique_ptr<Rig> Programmed(const ChipCase& c, bool wholeFlash, bool erased)
{
    auto rig = std::make_unique<Rig>(c.device);
    const std::vector<uint8_t> image = ImageWith(rig->app->profile.flashSize, c.used);
    std::copy(image.begin(), image.end(), rig->app->buffer.flash.begin());
    rig->app->settings.wholeFlash = wholeFlash;
    if (!erased)
        FillWithOldData(*rig->sim.chip);
    EXPECT_TRUE(rig->ops->ProgramDevice()) << c.device << ": " << testing::PrintToString(rig->ui.lines);
    return rig;
}

// Each write's bar rises from 0 to 100; the next write starts again at 0.
bool BarsRunToTheEnd(const std::vector<int>& progress)
{
    for (size_t i = 1; i < progress.size(); ++i)
        if (progress[i] < progress[i - 1] && !(progress[i] == 0 && progress[i - 1] == 100))
            return false;
    return !progress.empty() && progress.back() == 100;
}

TEST(BlankPages, TheChipEndsAsAfterAWholeWriteErasedOrNot)
{
    for (const ChipCase& c : kChipCases) {
        for (bool erased : {false, true}) {
            SCOPED_TRACE(std::string(c.device) + (erased ? ", erased" : ", old data"));
            auto whole = Programmed(c, true, erased);
            auto skipped = Programmed(c, false, erased);
            EXPECT_EQ(skipped->sim.chip->flash, whole->sim.chip->flash);
            EXPECT_EQ(skipped->sim.chip->eeprom, whole->sim.chip->eeprom);
            EXPECT_EQ(skipped->ui.lines, whole->ui.lines);
            EXPECT_LT(skipped->Requests(kRequestWriteFlash).size(), whole->Requests(kRequestWriteFlash).size());
            EXPECT_TRUE(BarsRunToTheEnd(skipped->ui.progress)) << testing::PrintToString(skipped->ui.progress);
            // What went out is the image, at its own addresses, and covers
            // every page that holds data.
            const std::vector<uint8_t> image = ImageWith(skipped->app->profile.flashSize, c.used);
            const std::map<uint32_t, uint8_t> sent = Received(skipped->Requests(kRequestWriteFlash));
            for (const auto& [address, value] : sent)
                ASSERT_EQ(value, image.at(address)) << address;
            for (size_t i = 0; i < image.size(); ++i)
                if (image[i] != 0xFF)
                    ASSERT_TRUE(sent.count(static_cast<uint32_t>(i))) << i;
            // Verified the same way on both: passes on the erased chip;
            // over old data the bits both programs share are missing.
            skipped->sim.packets.clear();
            whole->sim.packets.clear();
            EXPECT_EQ(skipped->ops->VerifyDevice(), erased);
            EXPECT_EQ(whole->ops->VerifyDevice(), erased);
            EXPECT_EQ(skipped->ui.lines.back(), whole->ui.lines.back());
            EXPECT_EQ(test::Blocks(skipped->sim.packets), test::Blocks(whole->sim.packets));
        }
    }
}

TEST(BlankPages, TheWireIsTheSameApartFromTheLeftOutPages)
{
    ChipCase two{"ATMEGA8", {{0, 1}, {130, 1}}};
    auto whole = Programmed(two, true, true);
    auto skipped = Programmed(two, false, true);
    std::vector<std::string> others[2];
    for (int i = 0; i < 2; ++i)
        for (const SetupPacket& p : (i ? skipped : whole)->sim.packets)
            if (p.request != kRequestWriteFlash)
                others[i].push_back(test::Wire(p));
    EXPECT_EQ(others[1], others[0]);
    EXPECT_EQ(test::Blocks(skipped->Requests(kRequestWriteFlash)),
              (std::vector<std::string>{"6 out 00 00 40 03 64", "6 out 80 00 40 03 64"}));
    EXPECT_EQ(whole->Requests(kRequestWriteFlash).size(), 41u);

    // Above 64 KiB a transfer starts on the last page below the line.
    ChipCase high{"ATMEGA2560", {{0x20000, 1}}};
    auto far = Programmed(high, false, true);
    const std::vector<SetupPacket> blocks = far->Requests(kRequestWriteFlash);
    EXPECT_EQ(test::Block(blocks.front()), "6 out 00 FF 00 01 200");
    // 0x20100 - 0xFF00 = 200 * 330 + 48 bytes; the last block's offset wraps at 64 KiB.
    EXPECT_EQ(test::Block(blocks.back()), "6 out D0 00 00 02 48");
    EXPECT_EQ(blocks.size(), 331u);
    EXPECT_EQ(far->sim.chip->flash[0x20000], ImageWith(262144, {{0x20000, 1}})[0x20000]);
}

TEST(BlankPages, AllBlankImageSendsNoFlashBlockAndSaysTheSame)
{
    Rig rig("ATMEGA8");
    FillWithOldData(*rig.sim.chip);
    const std::vector<uint8_t> before = rig.sim.chip->flash;
    ASSERT_TRUE(rig.ops->ProgramDevice());
    EXPECT_TRUE(rig.Requests(kRequestWriteFlash).empty());
    EXPECT_EQ(rig.Requests(kRequestWriteEeprom).size(), 3u);  // the EEPROM is written as before
    EXPECT_EQ(rig.sim.chip->flash, before);
    EXPECT_EQ(rig.ui.lines, (std::vector<std::string>{"器件ID:1E 93 07", "编程FLASH...", "编程FLASH成功!",
                                                      "编程EEPROM...", "编程EEPROM成功!", "编程器件完成!"}));
}

// An auto run of erase and program (or program alone) with EEPROM data in
// two places of the image.
struct EepromCase {
    const char* what;
    const char* device;
    const char* sequence;  // the step count, then the steps: 5 erase, 1 program
    bool eesaveProgrammed;
    bool wholeFlash;
    size_t eepromBlocks;  // request 8 blocks: two pages, or 512 bytes whole
    bool fuseRead;        // the EESAVE byte read
};

TEST(BlankPages, TheEepromIsLeftOutOnlyWhereTheEraseClearedIt)
{
    const EepromCase cases[] = {
        // 512 bytes of 4-byte pages: the pages of bytes 3 and 300.
        {"erased, EESAVE unprogrammed", "ATMEGA8", "251", false, false, 2, true},
        {"erased, but EESAVE keeps the EEPROM", "ATMEGA8", "251", true, false, 3, true},
        {"not erased", "ATMEGA8", "11", false, false, 3, false},
        {"erased after the program", "ATMEGA8", "215", false, false, 3, false},
        {"whole-flash writes it all", "ATMEGA8", "251", false, true, 3, false},
        {"a chip without EESAVE", "ATMEGA163", "251", false, false, 3, false},
        {"ATMEGA2560: EESAVE in its high byte too", "ATMEGA2560", "251", false, false, 2, true},
        {"ATTINY13: EESAVE in its low byte", "ATTINY13", "251", false, false, 2, true},
    };
    for (const EepromCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.device);
        FillWithOldData(*rig.sim.chip);
        if (c.eesaveProgrammed)
            rig.sim.chip->fuses[1] &= static_cast<uint8_t>(~0x08);
        rig.app->settings.wholeFlash = c.wholeFlash;
        rig.FillFlash(100);
        rig.app->buffer.eeprom[3] = 0x42;
        rig.app->buffer.eeprom[std::min<uint32_t>(300, rig.app->profile.eepromSize - 1)] = 0x43;
        rig.app->buffer.eepromLoaded = true;
        SetAutoSequence(rig.app->settings, c.sequence);
        ASSERT_TRUE(RunAuto(*rig.app, *rig.link));
        const size_t fuseReads = std::count_if(rig.sim.packets.begin(), rig.sim.packets.end(), [](const SetupPacket& p) {
            return p.request == kRequestSpi && (p.Setup(0) == 0x58 || p.Setup(0) == 0x50);
        });
        EXPECT_EQ(fuseReads, c.fuseRead ? 1u : 0u);
        EXPECT_EQ(rig.Requests(kRequestWriteEeprom).size(), c.eepromBlocks);
        // Whatever was sent, the chip holds the image (or, erased after
        // the program, nothing).
        const std::vector<uint8_t> image(rig.app->buffer.eeprom.begin(),
                                         rig.app->buffer.eeprom.begin() + rig.app->profile.eepromSize);
        if (std::string(c.sequence) == "215")
            EXPECT_EQ(rig.sim.chip->eeprom, std::vector<uint8_t>(image.size(), 0xFF));
        else
            EXPECT_EQ(rig.sim.chip->eeprom, image);
    }
}

TEST(BlankPages, TheVirtualChipsEraseKeepsTheEepromUnderEesave)
{
    for (bool programmed : {false, true}) {
        Rig rig("ATMEGA8");
        FillWithOldData(*rig.sim.chip);
        if (programmed)
            rig.sim.chip->fuses[1] &= static_cast<uint8_t>(~0x08);
        const std::vector<uint8_t> old = rig.sim.chip->eeprom;
        ASSERT_TRUE(rig.ops->EraseDevice());
        EXPECT_EQ(rig.sim.chip->eeprom, programmed ? old : std::vector<uint8_t>(old.size(), 0xFF));
        EXPECT_EQ(rig.sim.chip->flash, std::vector<uint8_t>(rig.sim.chip->flash.size(), 0xFF));
    }
}

// A restore erases first: its flash and, where EESAVE lets the erase clear
// it, its EEPROM leave their blank pages out, and the chip is the backup's.
TEST(BlankPages, RestoreOverOldData)
{
    test::TempDir dir;
    const std::string file = dir.File("chip.hex");
    Rig source("ATMEGA8");
    const std::vector<uint8_t> flash = ImageWith(8192, {{0, 3000}, {6000, 10}});
    source.sim.chip->flash = flash;
    for (uint8_t i = 0; i < 10; ++i)
        source.sim.chip->eeprom[i] = i;
    ASSERT_TRUE(source.station->backups().BackupDevice(file));
    for (bool eesave : {false, true}) {
        SCOPED_TRACE(eesave ? "EESAVE programmed" : "EESAVE unprogrammed");
        Rig rig("ATMEGA8");
        FillWithOldData(*rig.sim.chip);
        if (eesave)
            rig.sim.chip->fuses[1] &= static_cast<uint8_t>(~0x08);
        ASSERT_EQ(rig.station->backups().RestoreDevice(file, false), RestoreResult::Done) << rig.ui.lines.back();
        EXPECT_EQ(rig.sim.chip->flash, source.sim.chip->flash);
        EXPECT_EQ(rig.sim.chip->eeprom, source.sim.chip->eeprom);
        EXPECT_EQ(rig.Requests(kRequestWriteFlash).size(), 17u);  // 3008 bytes in 16 blocks, 64 in one
        EXPECT_EQ(rig.Requests(kRequestWriteEeprom).size(), eesave ? 3u : 1u);
    }
}

}  // namespace
}  // namespace morsk
