#include <gtest/gtest.h>

#include <cstring>

#include "chip_families.h"
#include "programming_cycle.h"
#include "sim_rig.h"
#include "wire_protocol.h"

namespace morsk {
namespace {

using test::Blocks;
using test::Rig;

// One row per family, each where the family number points; what the rows
// say against the datasheets and the texts that name the family.
TEST(FamilyTraits, OneRowPerFamily)
{
    struct Case {
        uint8_t family;
        const char* name;
        const char* manufacturer;
        uint8_t modeRequest;
        std::array<uint8_t, 4> signature1;  // the instruction for byte 1
        uint8_t erase0;
        bool echoes, eeprom, fuses;
        LockKind lock;
        uint8_t lockRead0;
        char lockStep;
        bool namesChip;
        const char* programStart;
        const char* readButtonDone;  // null: the step lines
    } cases[] = {
        {kFamilyAvr, "AVR", kAtmel, kRequestModeAvr, {0x30, 0x00, 0x01, 0x00}, 0xAC, true, true, true,
         LockKind::LockByte, 0x58, '6', true, "编程FLASH...", nullptr},
        {kFamilyAt89, "AT89", kAtmel, kRequestModeAt89, {0x28, 0x01, 0x00, 0x00}, 0xAC, false, true, false,
         LockKind::LockModes, 0x24, '7', true, "编程FLASH...", nullptr},
        {kFamilyNordic, "NORDIC", kNordic, kRequestModeNordic, {0x00, 0x00, 0x00, 0x00}, 0x62, false, false, false,
         LockKind::None, 0x00, 0, false, "编程NORDIC...", "读NORDIC FLASH成功!"},
    };
    size_t rows = 0;
    const FamilyTraits* all = FamilyRows(rows);
    ASSERT_EQ(rows, std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FamilyTraits* row = TraitsOf(c.family);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row, &all[c.family]);
        EXPECT_EQ(row->family, c.family);
        EXPECT_STREQ(row->name, c.name);
        EXPECT_STREQ(row->manufacturer, c.manufacturer);
        EXPECT_EQ(row->modeRequest, c.modeRequest);
        EXPECT_EQ(row->signature(1), c.signature1);
        EXPECT_EQ(row->erase[0], c.erase0);
        EXPECT_EQ(row->echoes, c.echoes);
        EXPECT_EQ(row->hasEeprom, c.eeprom);
        EXPECT_EQ(row->hasFuses, c.fuses);
        EXPECT_EQ(row->lock, c.lock);
        if (c.lock != LockKind::None) {
            EXPECT_EQ(row->lockRead[0], c.lockRead0);
        }
        EXPECT_EQ(row->lockStep, c.lockStep);
        EXPECT_EQ(row->signatureNamesChip, c.namesChip);
        const auto zh = [](ReportCode code) { return Report(code).Render(Language::Chinese); };
        EXPECT_EQ(zh(row->programStart), c.programStart);
        if (c.readButtonDone) {
            ASSERT_TRUE(row->readButtonDone && row->blankReadDone);
            EXPECT_EQ(zh(*row->readButtonDone), c.readButtonDone);
        } else {
            // Both or neither: a family of its own lines has them all.
            EXPECT_FALSE(row->readButtonDone);
            EXPECT_FALSE(row->blankReadDone);
        }
        // Done and failed lines name the same memory as the start line.
        const std::string start = zh(row->programStart);
        const std::string memory = start.substr(0, start.size() - 3);  // without "..."
        EXPECT_EQ(zh(row->programDone), memory + "成功!");
        EXPECT_EQ(zh(row->programFailed), memory + "错误...!");
        EXPECT_EQ(Report(row->programFailed).outcome(), Outcome::Failure);
    }
}

TEST(FamilyTraits, AFamilyTheTableDoesNotKnow)
{
    EXPECT_EQ(TraitsOf(uint8_t{3}), nullptr);
    EXPECT_EQ(TraitsOf(uint8_t{0xFF}), nullptr);
    // A profile with such a family goes out with the AVR's commands, as
    // the empty-socket rule does.
    ChipProfile odd;
    odd.family = 9;
    EXPECT_EQ(&TraitsOf(odd), TraitsOf(kFamilyAvr));
    EXPECT_TRUE(NoChipAnswered(9, Signature::AllLow()));
}

TEST(Signature, TextAndComparison)
{
    struct Case {
        Signature signature;
        const char* text;
    } cases[] = {
        {{{0x1E, 0x93, 0x07}}, "1E 93 07"},
        {{{0x00, 0x0A, 0xFF}}, "00 0A FF"},
        {Signature::AllHigh(), "FF FF FF"},
        {Signature::AllLow(), "00 00 00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.signature.Text(), c.text);

    const uint8_t raw[3] = {0x1E, 0x93, 0x07};
    const Signature atmega8 = Signature::From(raw);
    EXPECT_TRUE(atmega8.Is(raw));
    EXPECT_EQ(atmega8, (Signature{{0x1E, 0x93, 0x07}}));
    // Every byte counts, the last one too.
    EXPECT_NE(atmega8, (Signature{{0x1E, 0x93, 0x08}}));
    EXPECT_NE(atmega8, (Signature{{0x1F, 0x93, 0x07}}));
    uint8_t out[3] = {};
    atmega8.CopyTo(out);
    EXPECT_EQ(std::memcmp(out, raw, 3), 0);
    // The lines that show a signature keep their form.
    EXPECT_EQ(ChipIdLine(atmega8).Render(Language::Chinese), "器件ID:1E 93 07");
    EXPECT_EQ(WrongChipLine(Signature{{0x1E, 0x94, 0x03}}).Render(Language::Chinese), "读取错误器件ID:1E 94 03");
}

// One empty-socket rule per family, for every operation that reads a
// signature: all high is nothing everywhere; all low is nothing but on
// NORDIC, whose chips answer 00 00 00 themselves.
TEST(Signature, EmptySocketPerFamily)
{
    struct Case {
        uint8_t family;
        Signature read;
        bool empty;
    } cases[] = {
        {kFamilyAvr, Signature::AllHigh(), true},       {kFamilyAvr, Signature::AllLow(), true},
        {kFamilyAvr, {{0xFF, 0xFF, 0xFE}}, false},      {kFamilyAvr, {{0x00, 0x00, 0x01}}, false},
        {kFamilyAt89, Signature::AllHigh(), true},      {kFamilyAt89, Signature::AllLow(), true},
        {kFamilyAt89, {{0x1E, 0x51, 0x06}}, false},     {kFamilyNordic, Signature::AllHigh(), true},
        {kFamilyNordic, Signature::AllLow(), false},    {kFamilyNordic, {{0xFF, 0x00, 0xFF}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TraitsOf(c.family)->EmptySocket(c.read), c.empty) << int(c.family) << " " << c.read.Text();
        EXPECT_EQ(NoChipAnswered(c.family, c.read), c.empty) << int(c.family) << " " << c.read.Text();
    }
}

// Which lock bits, as each family reads them back, deny reading the chip:
// AVR LB2 programmed (0); AT89 LB2 programmed (a 1 in bit 3), but not
// all high, which is no answer at all.
TEST(FamilyTraits, ReadProtectedLockBits)
{
    struct Case {
        uint8_t family;
        uint8_t lock;
        bool protectedRead;
    } cases[] = {
        {kFamilyAvr, 0xFF, false},   {kFamilyAvr, 0xFE, false},  // LB1 only: no writing, reads still true
        {kFamilyAvr, 0xFC, true},    {kFamilyAvr, 0xFD, true},   {kFamilyAvr, 0x00, true},
        {kFamilyAt89, 0x00, false},  {kFamilyAt89, 0x04, false},  // mode 2
        {kFamilyAt89, 0x0C, true},   {kFamilyAt89, 0x1C, true},   {kFamilyAt89, 0xFF, false},
        {kFamilyNordic, 0x00, false}, {kFamilyNordic, 0xFC, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadProtected(*TraitsOf(c.family), c.lock), c.protectedRead)
            << int(c.family) << " " << int(c.lock);
}

// A cycle leaves programming mode once, however it ends; a cycle that
// could not enter sends no disconnect; one kept entered sends none.
TEST(ProgrammingCycle, LeavesOnceAndOnlyWhenEntered)
{
    const std::string disconnect = "2 in 02 00 00 00 4";
    const auto disconnects = [&](const Rig& rig) {
        const std::vector<std::string> blocks = Blocks(rig.sim.packets);
        return std::count(blocks.begin(), blocks.end(), disconnect);
    };
    {
        Rig rig;
        rig.OpenEarlier();
        {
            ProgrammingCycle cycle(*rig.link);
            EXPECT_TRUE(cycle.entered());
            EXPECT_EQ(cycle.error(), CycleError::None);
            cycle.Leave();
            cycle.Leave();
        }
        EXPECT_EQ(disconnects(rig), 1);
        EXPECT_EQ(Blocks(rig.sim.packets).back(), disconnect);
    }
    {
        Rig rig;
        rig.OpenEarlier();
        { ProgrammingCycle cycle(*rig.link); }
        EXPECT_EQ(disconnects(rig), 1);
    }
    {
        Rig rig;
        rig.OpenEarlier();
        {
            // A cancel report leaves first; the cycle's end sends nothing more.
            ProgrammingCycle cycle(*rig.link);
            rig.link->LeaveProgramming();
        }
        EXPECT_EQ(disconnects(rig), 1);
    }
    {
        Rig rig;
        rig.OpenEarlier();
        rig.sim.enableRefused = true;
        {
            ProgrammingCycle cycle(*rig.link);
            EXPECT_FALSE(cycle.entered());
            EXPECT_EQ(cycle.error(), CycleError::NoAnswer);
        }
        EXPECT_EQ(disconnects(rig), 0);
    }
}

}  // namespace
}  // namespace morsk
