/*
 * Checks the automatic run and the editor that builds its sequence. A sequence's first hex digit
 * is the step count and the following digits are step codes. Going by the cases, Program is 1,
 * Read 2, Verify 3, Blank check 4, Erase 5, Security 6 and Protect 7. RunAuto is run against a rig
 * with the virtual programmer, and each case compares the report lines, the success and failure
 * counters, the packets on the wire and the virtual chip's memories and lock byte afterwards. The
 * AutoEditorModel cases check which steps are offered per family, the 15-entry limit, and that the
 * lock steps stay last.
 */
#include "auto_sequence.h"
#include "auto_editor_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "byte_util.h"
#include "sim_rig.h"

namespace morsk {
namespace {

using test::Rig;
using Lines = std::vector<std::string>;

TEST(AutoSequence, StepCountIsTheFirstHexDigit)
{
    struct Case {
        const char* text;
        int count;
    } cases[] = {{"", 0}, {"0", 0}, {"3512", 3}, {"9", 9}, {"A", 10}, {"f123", 15}, {"F", 15},
                 {"G1", 0}, {" 3", 0}, {"-1", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseStepCount(c.text), c.count) << c.text;
    EXPECT_EQ(ParseStepCount(nullptr), 0);
}

struct AutoCase {
    const char* name;
    const char* device;
    const char* sequence;
    Lines lines;
    int success, failure;
};

TEST(AutoSequence, RunTranscripts)
{
    // "3512" runs Erase, Program and Read. "51" asks for five steps but holds only one code, so
    // only Program runs. "265" stores Security before Erase. "12" on an AT89 reads flash with no
    // EEPROM lines.
    const AutoCase cases[] = {
        {"erase, program, read", "ATMEGA8", "3512",
         {"器件ID:1E 93 07", "擦除芯片...", "擦除芯片成功!", "编程FLASH...", "编程FLASH成功!", "读FLASH...",
          "读FLASH成功!", "读EEPROM...", "读EEPROM成功!", "自动已完成!"},
         1, 0},
        // Verify and blank check do their work in a run.
        {"verify, blank check", "ATMEGA8", "234",
         {"器件ID:1E 93 07", "效验器件完成!", "读FLASH...", "读FLASH成功!", "读EEPROM...", "读EEPROM成功!",
          "效验器件已完成!", "自动已完成!"},
         1, 0},
        {"count past the codes", "ATMEGA8", "51", {"器件ID:1E 93 07", "编程FLASH...", "编程FLASH成功!", "自动已完成!"}, 1, 0},
        // The lock step after the erase stored behind it.
        {"security before a step", "ATMEGA8", "265",
         {"器件ID:1E 93 07", "擦除芯片...", "擦除芯片成功!", "加密器件...", "加密器件成功! 锁定字节: 0xFC", "自动已完成!"},
         1, 0},
        // NORDIC chips are identified too (an empty socket reads FF FF FF),
        // and the run says once that the ID cannot tell them apart.
        {"NORDIC read and erase", "NRF24LE1", "225",
         {"器件ID:00 00 00", "NORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1", "读FLASH...", "读FLASH成功!",
          "擦除芯片...", "擦除芯片成功!", "自动已完成!"}, 1, 0},
        {"NORDIC program", "NRF24LE1", "11",
         {"器件ID:00 00 00", "NORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1", "编程NORDIC...", "编程NORDIC成功!",
          "自动已完成!"}, 1, 0},
        {"AT89 has no EEPROM lines", "AT89S52", "12", {"器件ID:1E 52 06", "读FLASH...", "读FLASH成功!", "自动已完成!"}, 1, 0},
    };
    for (const AutoCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.device);
        SetAutoSequence(rig.app->settings, c.sequence);
        EXPECT_EQ(RunAuto(*rig.app, *rig.link), c.failure == 0);
        EXPECT_EQ(rig.ui.lines, c.lines);
        EXPECT_EQ(rig.app->successCount, c.success);
        EXPECT_EQ(rig.app->failureCount, c.failure);
        EXPECT_EQ(rig.ui.counters, (std::vector<std::pair<int, int>>{{c.success, c.failure}}));
        // Every run, successful or not, ends with the programmer disabled and a disconnect as its
        // last packet.
        EXPECT_FALSE(rig.sim.enabled());
        EXPECT_EQ(rig.sim.packets.back().request, kRequestDisconnect);
    }
}

TEST(AutoSequence, ReadStepComposesAndSaysTheDataCameFromTheChip)
{
    Rig rig;
    // The default rig chip is an ATMEGA8 with 8192 flash bytes, so byte 8191 is the last one
    // written and 8192 lies past the flash.
    std::vector<uint8_t> data(8192, 0x11);
    rig.sim.chip->WriteFlash(0, data.data(), 8192);
    rig.app->file.shownPath = "/old/file.hex";
    SetAutoSequence(rig.app->settings, "12");
    ASSERT_TRUE(RunAuto(*rig.app, *rig.link));
    EXPECT_EQ(rig.app->buffer.view[8191], 0x11);
    EXPECT_EQ(rig.app->buffer.view[8192], 0xFF);
    // The checksum covers the 8192 flash bytes of 0x11 plus 512 more bytes of 0xFF: 139264 +
    // 130560 = 269824. The old shown path must not appear, since the data came from the chip.
    EXPECT_EQ(rig.ui.fileLine, ChecksumLine(0x11u * 8192 + 0xFFu * 512, "(读自器件 ATMEGA8)"));
}

// Lock steps: what the run says, the instructions on the wire after the
// last other step, and what the virtual chip holds afterwards.
TEST(AutoSequence, SecurityAndProtectLockTheChipLast)
{
    struct Case {
        const char* name;
        const char* device;
        const char* sequence;
        Lines lines;
        Lines lockWire;  // the serial instructions after the last block transfer
        uint8_t lock;    // the virtual chip's lock bits afterwards
    } cases[] = {
        // Stored first, run last: LB1 and LB2 programmed, the rest kept.
        {"AVR security", "ATMEGA8", "46513",
         {"器件ID:1E 93 07", "擦除芯片...", "擦除芯片成功!", "编程FLASH...", "编程FLASH成功!", "效验器件完成!",
          "加密器件...", "加密器件成功! 锁定字节: 0xFC", "自动已完成!"},
         {"3 in 58 00 00 00 4", "3 in AC E0 00 FC 4", "3 in 58 00 00 00 4"}, 0xFC},
        // Mode 2, then mode 3, then the lock bits read back (LB1, LB2 read 1).
        {"AT89 protect", "AT89S52", "47151",
         {"器件ID:1E 52 06", "编程FLASH...", "编程FLASH成功!", "擦除芯片...", "擦除芯片成功!", "编程FLASH...",
          "编程FLASH成功!", "加密器件...", "加密器件成功! 锁定字节: 0x0C", "自动已完成!"},
         {"3 in AC E1 00 00 4", "3 in AC E2 00 00 4", "3 in 24 00 00 00 4"}, 0xFC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.device);
        rig.FillFlash(rig.app->profile.flashSize, 5);
        const std::vector<uint8_t> image(rig.app->buffer.flash.begin(),
                                         rig.app->buffer.flash.begin() + rig.app->profile.flashSize);
        SetAutoSequence(rig.app->settings, c.sequence);
        EXPECT_TRUE(RunAuto(*rig.app, *rig.link));
        EXPECT_EQ(rig.ui.lines, c.lines);
        EXPECT_EQ(rig.app->successCount, 1);
        // Finds the last packet that is neither an SPI instruction nor a disconnect; the lock
        // instructions follow it.
        size_t lastBlock = 0;
        for (size_t i = 0; i < rig.sim.packets.size(); ++i)
            if (rig.sim.packets[i].request != kRequestSpi && rig.sim.packets[i].request != kRequestDisconnect)
                lastBlock = i;
        Lines wire = test::Blocks(rig.sim.packets, lastBlock + 1);
        ASSERT_FALSE(wire.empty());
        // The final entry is checked on its own and dropped, so that only the lock instructions
        // are compared with lockWire.
        EXPECT_EQ(wire.back(), "2 in 02 00 00 00 4");
        wire.pop_back();
        EXPECT_EQ(wire, c.lockWire);
        EXPECT_EQ(rig.sim.chip->lock, c.lock);
        // The flash holds the image, but it no longer reads back (the read
        // fails and keeps the buffer, not the 0xFF it got), nor verifies,
        // and a write changes nothing.
        EXPECT_EQ(rig.sim.chip->flash, image);
        rig.ui.lines.clear();
        EXPECT_FALSE(rig.ops->ReadDevice());
        EXPECT_EQ(rig.ui.lines.back(), Zh(ReportCode::ReadFailed));
        EXPECT_EQ(std::vector<uint8_t>(rig.app->buffer.flash.begin(),
                                       rig.app->buffer.flash.begin() + rig.app->profile.flashSize),
                  image);
        // The buffer is refilled with the image so that the verify compares against the data the
        // chip actually holds.
        rig.FillFlash(rig.app->profile.flashSize, 5);
        EXPECT_FALSE(rig.ops->VerifyDevice());
        EXPECT_EQ(rig.ui.lines.back(), "效验器件失败!");
        const uint8_t zero = 0;
        // Written straight to the virtual chip, bypassing the programmer, to show that the lock
        // bits alone block the write.
        rig.sim.chip->WriteFlash(0x40, &zero, 1);
        EXPECT_EQ(rig.sim.chip->flash[0x40], image[0x40]);
        // A chip erase opens the chip again.
        EXPECT_TRUE(rig.ops->EraseDevice());
        EXPECT_EQ(rig.sim.chip->lock, 0xFF);
    }
}

TEST(AutoSequence, ALockStepThatCannotLockFailsTheRun)
{
    struct Case {
        const char* name;
        const char* device;
        const char* sequence;
        std::function<void(Rig&)> arrange;
        Lines lines;
    } cases[] = {
        {"NORDIC has no lock instruction", "NRF24LE1", "217", nullptr,
         {"器件ID:00 00 00", "NORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1", "编程NORDIC...", "编程NORDIC成功!",
          "此器件不支持加密!", "自动烧录失败!"}},
        {"Protect on an AVR", "ATMEGA8", "3751", nullptr,
         {"器件ID:1E 93 07", "擦除芯片...", "擦除芯片成功!", "编程FLASH...", "编程FLASH成功!",
          "Protect 步骤不适用于此器件, 请用 Security!", "自动烧录失败!"}},
        {"Security on an AT89", "AT89S52", "16", nullptr,
         {"器件ID:1E 52 06", "Security 步骤不适用于此器件, 请用 Protect!", "自动烧录失败!"}},
        // Connect, mode, enable, three signature bytes, the lock byte read,
        // and then the write fails.
        {"the write does not arrive", "ATMEGA8", "16",
         [](Rig& r) { r.sim.fault = TransferFault::Error; r.sim.faultAt = r.sim.transfers + 8; },
         {"器件ID:1E 93 07", "加密器件...", "加密器件失败!", "自动烧录失败!"}},
        // Chips that take the instructions but whose lock bits stay as they were.
        {"AVR lock bits do not take", "ATMEGA8", "16", [](Rig& r) { r.sim.chip->lockBitsStuck = true; },
         {"器件ID:1E 93 07", "加密器件...", "加密器件失败! 锁定字节: 0xFF", "自动烧录失败!"}},
        {"AT89 lock bits do not take", "AT89S52", "17", [](Rig& r) { r.sim.chip->lockBitsStuck = true; },
         {"器件ID:1E 52 06", "加密器件...", "加密器件失败! 锁定字节: 0x00", "自动烧录失败!"}},
        // A chip that failed its verify stays open: it can be read back
        // and programmed again.
        {"a failed verify leaves the chip unlocked", "ATMEGA8", "236",
         [](Rig& r) { r.app->buffer.flash[0x10] = 0x12; },
         {"器件ID:1E 93 07", "效验器件失败!", "前面的步骤失败, 器件没有加密!", "自动烧录失败!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.device);
        rig.OpenEarlier();
        SetAutoSequence(rig.app->settings, c.sequence);
        if (c.arrange)
            c.arrange(rig);
        EXPECT_FALSE(RunAuto(*rig.app, *rig.link));
        EXPECT_EQ(rig.ui.lines, c.lines);
        EXPECT_EQ(rig.app->successCount, 0);
        EXPECT_EQ(rig.app->failureCount, 1);
        EXPECT_FALSE(rig.sim.enabled());
        // Only this case checks the lock byte: the failed verify must leave the chip unlocked at
        // 0xFF.
        if (std::string(c.name).starts_with("a failed verify"))
            EXPECT_EQ(rig.sim.chip->lock, 0xFF);
        // The step's own line is a failure line (red, and the failure a
        // station names).
        ASSERT_GE(c.lines.size(), 2u);
        // The line before last is the step's own line; the last is the run's failure line.
        EXPECT_EQ(rig.ui.ReportOf(rig.ui.lines.size() - 2).outcome(), Outcome::Failure);
    }
}

TEST(AutoSequence, ASequenceWithoutAChipStepRunsAndCountsNothing)
{
    // "" and "0" have no steps, "X5" has no hex count, "289" holds codes 8 and 9, and "10" holds
    // code 0; none of these is a step.
    for (const char* sequence : {"", "0", "X5", "289", "10"}) {
        SCOPED_TRACE(sequence);
        Rig rig;
        SetAutoSequence(rig.app->settings, sequence);
        EXPECT_FALSE(RunAuto(*rig.app, *rig.link));
        EXPECT_EQ(rig.ui.lines, Lines{Zh(ReportCode::AutoEmpty)});
        EXPECT_EQ(rig.app->successCount, 0);
        EXPECT_EQ(rig.app->failureCount, 0);
        EXPECT_TRUE(rig.ui.counters.empty());
        // Nothing reaches the programmer at all, and no counter line is shown.
        EXPECT_TRUE(rig.sim.packets.empty());
    }
}

TEST(AutoSequence, AFailedRunCountsAsAFailure)
{
    struct Case {
        const char* name;
        std::function<void(Rig&)> arrange;
        Lines lines;
    } cases[] = {
        {"no programmer", [](Rig& r) { r.sim.programmers.clear(); }, {"下载器初始化出错!"}},
        {"empty socket", [](Rig& r) { r.Socket(""); }, {"找不到器件!"}},
        {"wrong chip", [](Rig& r) { r.Socket("ATTINY85"); }, {"读取错误器件ID:1E 93 0B"}},
        {"erase fails, the run goes on", [](Rig& r) { r.sim.fault = TransferFault::Error; r.sim.faultAt = 7; },
         {"器件ID:1E 93 07", "擦除芯片...", "擦除芯片失败...!", "编程FLASH...", "编程FLASH成功!", "自动烧录失败!"}},
        {"verify finds a difference", [](Rig& r) { r.app->buffer.flash[5] = 0; SetAutoSequence(r.app->settings, "13"); },
         {"器件ID:1E 93 07", "效验器件失败!", "自动烧录失败!"}},
        {"chip not blank", [](Rig& r) { const uint8_t z = 0; r.sim.chip->WriteFlash(9, &z, 1); SetAutoSequence(r.app->settings, "14"); },
         {"器件ID:1E 93 07", "读FLASH...", "读FLASH成功!", "读EEPROM...", "读EEPROM成功!", "效验器件失败,器件不为空!", "自动烧录失败!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // "251" runs Erase and then Program; some cases replace it with their own sequence.
        SetAutoSequence(rig.app->settings, "251");
        c.arrange(rig);
        EXPECT_FALSE(RunAuto(*rig.app, *rig.link));
        EXPECT_EQ(rig.ui.lines, c.lines);
        EXPECT_EQ(rig.app->successCount, 0);
        EXPECT_EQ(rig.app->failureCount, 1);
        EXPECT_EQ(rig.ui.counters, (std::vector<std::pair<int, int>>{{0, 1}}));
    }
}

TEST(AutoSequence, CountersWrapAtEightBits)
{
    Rig rig;
    // Keeping no data stages stops the 256 runs from storing every block written.
    rig.sim.recordData = false;
    SetAutoSequence(rig.app->settings, "15");
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(RunAuto(*rig.app, *rig.link));
    EXPECT_EQ(rig.app->successCount, 0);
    EXPECT_EQ(rig.ui.counters.back(), (std::pair<int, int>{0, 0}));
    // Index 254 is the 255th run, which shows 255; the 256th run wraps the success count to 0.
    EXPECT_EQ(rig.ui.counters[254], (std::pair<int, int>{255, 0}));
}

TEST(AutoEditor, OpeningListsOfferedAndStoredSteps)
{
    // Five steps are offered to every family; the sixth is Security for AVR and Protect otherwise.
    const Lines common = {"Program", "Read", "Verify", "Blank_Check", "Erase"};
    struct Case {
        uint8_t family;
        const char* sequence;
        const char* sixth;
        Lines chosen;
    } cases[] = {
        {kFamilyAvr, "3512", "Security", {"Erase", "Program", "Read"}},
        {kFamilyAt89, "234", "Protect", {"Verify", "Blank_Check"}},
        {kFamilyNordic, "51", "Protect", {"Program"}},
        {kFamilyNordic, "4670", "Protect", {"Security", "Protect"}},  // stored codes keep their names
        {kFamilyAvr, "5190A", "Security", {"Program"}},               // other codes are skipped
        {kFamilyAvr, "", "Security", {}},
        {kFamilyAvr, "0", "Security", {}},
    };
    for (const auto& c : cases) {
        AutoEditorModel model;
        model.Open(c.family, c.sequence);
        Lines offered = common;
        offered.push_back(c.sixth);
        EXPECT_EQ(model.offered(), offered) << c.sequence;
        EXPECT_EQ(model.chosen(), c.chosen) << c.sequence;
    }
}

TEST(AutoEditor, AddDeleteAndTheFifteenEntryLimit)
{
    AutoEditorModel model;
    model.Open(kFamilyAvr, "");
    EXPECT_FALSE(model.Add(-1));  // nothing selected
    // The six offered steps have indexes 0 to 5, so 6 is out of range.
    EXPECT_FALSE(model.Add(6));
    EXPECT_TRUE(model.chosen().empty());
    model.AddAll();
    model.AddAll();  // 12 entries
    ASSERT_EQ(model.chosen().size(), 12u);
    // Only three more fit under the 15-entry limit, and the two Security entries are kept at the
    // end.
    model.AddAll();  // only Program, Read, Verify fit, before the lock steps
    EXPECT_EQ(model.chosen().size(), 15u);
    EXPECT_EQ(Lines(model.chosen().end() - 5, model.chosen().end()),
              (Lines{"Program", "Read", "Verify", "Security", "Security"}));
    EXPECT_FALSE(model.Add(0));
    // "F" is the count, 15, followed by the 15 codes in order.
    EXPECT_EQ(model.BuildSequence(), "F123451234512366");

    model.Delete(0);
    model.Delete(99);  // no selection: nothing
    EXPECT_EQ(model.chosen().size(), 14u);
    EXPECT_EQ(model.chosen()[0], "Read");
    model.DeleteAll();
    // An empty list still writes the count "0".
    EXPECT_EQ(model.BuildSequence(), "0");
}

// A locked chip can no longer be verified: the lock steps stay last.
TEST(AutoEditor, LockStepsStayLast)
{
    struct Case {
        uint8_t family;
        const char* stored;
        std::vector<int> add;  // offered indexes added after opening
        Lines chosen;
    } cases[] = {
        {kFamilyAvr, "3612", {}, {"Program", "Read", "Security"}},
        {kFamilyAvr, "16", {4, 0}, {"Erase", "Program", "Security"}},
        {kFamilyAt89, "273", {2}, {"Verify", "Verify", "Protect"}},
        {kFamilyAvr, "3561", {5}, {"Erase", "Program", "Security", "Security"}},
        {kFamilyNordic, "0", {5, 0}, {"Program", "Protect"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        AutoEditorModel model;
        model.Open(c.family, c.stored);
        for (int index : c.add)
            EXPECT_TRUE(model.Add(index));
        EXPECT_EQ(model.chosen(), c.chosen);
    }
    EXPECT_EQ(AutoEditorModel::NoteFor("Security"), kLockStepLastNote);
    EXPECT_EQ(AutoEditorModel::NoteFor("Protect"), kLockStepLastNote);
    EXPECT_EQ(AutoEditorModel::NoteFor("Erase"), "");
}

TEST(AutoEditor, OkTextAndReopening)
{
    AutoEditorModel model;
    model.Open(kFamilyAvr, "");
    // The indexes are positions in the offered list, not step codes: 4 is Erase, which has code 5.
    model.Add(4);  // Erase
    model.Add(0);  // Program
    model.Add(1);  // Read
    const std::string text = model.BuildSequence();
    EXPECT_EQ(text, "3512");

    Settings settings;
    SetAutoSequence(settings, text);
    AutoEditorModel again;
    again.Open(kFamilyAvr, settings.autoSequence);
    EXPECT_EQ(again.chosen(), (Lines{"Erase", "Program", "Read"}));
    // Index 2 is Verify, code 3; it is added after the stored steps, giving count 4.
    again.Add(2);
    EXPECT_EQ(again.chosen().back(), "Verify");
    EXPECT_EQ(again.BuildSequence(), "45123");
    // A lowercase name does not match any step and gives code '0'.
    EXPECT_EQ(StepCode("verify"), '0');  // names compare exactly
}

}  // namespace
}  // namespace morsk
