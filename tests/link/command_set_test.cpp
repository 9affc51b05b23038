/*
 * Exercises the programmer link against a simulated rig. Each test builds a Rig for a device
 * profile, drives link calls such as EnterProgramming, WriteMemory, ReadMemory, CompareMemory and
 * the fuse, lock, signature and erase calls, then checks what the rig recorded. That means the
 * requests, rendered by Blocks as "request direction setup-bytes length", along with the progress
 * values and diagnostics the UI received. Faults are injected through sim.fault and sim.faultAt,
 * counted from sim.transfers, so they land on a chosen transfer. Link calls answer 1 for success
 * and 0 for failure, while CompareMemory answers 0 for a match.
 */
#include <gtest/gtest.h>

#include "sim_rig.h"

namespace morsk {
namespace {

using test::Blocks;
using test::Rig;

TEST(ProgrammerLink, WorkedExampleOnTheWire)
{
    Rig rig("ATMEGA8");  // flash 8192 / page 64, EEPROM 512 / page 4
    rig.OpenEarlier();
    rig.FillFlash(8192);
    // EnterProgramming's own requests lead the expected list and the leave request closes it, so
    // the whole session is compared in order.
    ASSERT_EQ(rig.link->EnterProgramming(), 1);
    ASSERT_EQ(rig.link->WriteMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), 8192}, 64), 1);
    const std::vector<int> flashProgress = rig.ui.progress;
    rig.ui.progress.clear();
    ASSERT_EQ(rig.link->WriteMemory(MemoryKind::Eeprom, {rig.app->buffer.eeprom.data(), 512}, 4), 1);
    ASSERT_EQ(rig.link->LeaveProgramming(), 1);

    // Flash goes out in blocks of at most 200 bytes: 8192 bytes make 41 blocks at offsets 0 to
    // 8000, the last one 192 bytes long.
    std::vector<std::string> expected = {"1 in 02 00 00 00 4", "12 in 00 00 00 00 4", "5 in 02 00 00 00 4"};
    for (uint32_t offset = 0; offset < 8192; offset += 200) {
        // The setup bytes are the offset's low and high byte, the page size's low byte (64 is 40),
        // then flags: 01 on the first block, 02 on the last, and 03 when one block is both.
        const uint8_t flags = offset == 0 ? 0x01 : offset + 200 >= 8192 ? 0x02 : 0x00;
        expected.push_back(Format("6 out %02X %02X 40 %02X %u", offset & 0xFF, offset >> 8, flags,
                                  std::min(200u, 8192 - offset)));
    }
    // EEPROM's 512 bytes at page 4 become blocks at 0, 200 and 400 (00 00, C8 00, 90 01) of 200,
    // 200 and 112 bytes, followed by the leave-programming request.
    expected.insert(expected.end(), {"8 out 00 00 04 01 200", "8 out C8 00 04 00 200",
                                     "8 out 90 01 04 02 112", "2 in 02 00 00 00 4"});
    EXPECT_EQ(Blocks(rig.sim.packets), expected);
    // Index 43 is the 41st flash block after the three entry requests: offset 8000 is 0x1F40, so
    // low byte 40, high byte 1F, flag 02 and 192 bytes.
    EXPECT_EQ(expected[3 + 40], "6 out 40 1F 40 02 192");

    // Progress is reported once before the first block, once after each of the 41 blocks and once
    // more at the end, which makes 43 values.
    ASSERT_EQ(flashProgress.size(), 43u);
    EXPECT_EQ(flashProgress[0], 0);
    // Each value is the truncated percentage of bytes sent: 200 of 8192 is 2.44 so 2, 400 is 4.88
    // so 4, 600 is 7.32 so 7, and 8000 after block 40 is 97.6 so 97.
    EXPECT_EQ(flashProgress[1], 2);
    EXPECT_EQ(flashProgress[2], 4);
    EXPECT_EQ(flashProgress[3], 7);
    EXPECT_EQ(flashProgress[40], 97);
    EXPECT_EQ(flashProgress[41], 100);
    EXPECT_EQ(flashProgress[42], 100);
    // For EEPROM, 200, 400 and 512 of 512 give 39, 78 and 100, followed by the closing 100.
    EXPECT_EQ(rig.ui.progress, (std::vector<int>{0, 39, 78, 100, 100}));
    // The bytes arrived where they belong.
    EXPECT_EQ(rig.sim.chip->flash, std::vector<uint8_t>(rig.app->buffer.flash.begin(),
                                                        rig.app->buffer.flash.begin() + 8192));
    // packets[3] is the first flash block, so its payload must be the image's first 200 bytes.
    EXPECT_EQ(rig.sim.packets[3].data,
              std::vector<uint8_t>(rig.app->buffer.flash.begin(), rig.app->buffer.flash.begin() + 200));
}

TEST(ProgrammerLink, BlockFlagsAndProgress)
{
    // Each case is a flash length written with page 64. For example, 201 bytes split into a
    // 200-byte first block and a 1-byte last one, with progress 200/201 truncated to 99. A zero
    // length sends nothing, yet still reports 0 and then 100.
    struct Case {
        uint32_t length;
        std::vector<std::string> blocks;
        std::vector<int> progress;
    } cases[] = {
        {200, {"6 out 00 00 40 03 200"}, {0, 100, 100}},
        {201, {"6 out 00 00 40 01 200", "6 out C8 00 40 02 1"}, {0, 99, 100, 100}},
        {400, {"6 out 00 00 40 01 200", "6 out C8 00 40 02 200"}, {0, 50, 100, 100}},
        {600, {"6 out 00 00 40 01 200", "6 out C8 00 40 00 200", "6 out 90 01 40 02 200"}, {0, 33, 66, 100, 100}},
        {1000, {"6 out 00 00 40 01 200", "6 out C8 00 40 00 200", "6 out 90 01 40 00 200",
                "6 out 58 02 40 00 200", "6 out 20 03 40 02 200"}, {0, 20, 40, 60, 80, 100, 100}},
        {0, {}, {0, 100}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.OpenEarlier();
        ASSERT_EQ(rig.link->WriteMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), c.length}, 64), 1);
        EXPECT_EQ(Blocks(rig.sim.packets), c.blocks) << c.length;
        EXPECT_EQ(rig.ui.progress, c.progress) << c.length;
    }
}

TEST(ProgrammerLink, PageSizeLowByteAndReadBlocks)
{
    Rig rig;
    rig.OpenEarlier();
    // A page of 256 puts 00 in the page byte and 128 puts 80, as only the low byte travels; a
    // one-byte write is first and last block at once, so its flags are 03.
    rig.link->WriteMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), 1}, 256);
    rig.link->WriteMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), 1}, 128);
    // Reads carry no page byte or flags: 300 EEPROM bytes come back as 200 and then 100 at offset
    // C8 00, and a zero-length read sends nothing.
    rig.link->ReadMemory(MemoryKind::Eeprom, {rig.app->buffer.eeprom.data(), 300});
    rig.link->ReadMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), 0});
    EXPECT_EQ(Blocks(rig.sim.packets),
              (std::vector<std::string>{"6 out 00 00 00 03 1", "6 out 00 00 80 03 1", "7 in 00 00 00 00 200",
                                        "7 in C8 00 00 00 100"}));
}

TEST(ProgrammerLink, AShortBlockStopsTheTransfer)
{
    for (uint8_t kind : {0, 1}) {
        Rig rig;
        rig.OpenEarlier();
        rig.sim.fault = TransferFault::Short;
        // The fault hits the third transfer of a 1000-byte, five-block transfer, which stops
        // there.
        rig.sim.faultAt = rig.sim.transfers + 3;
        const int ok = kind == 0 ? rig.link->WriteMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), 1000}, 64)
                                 : rig.link->ReadMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), 1000});
        EXPECT_EQ(ok, 0);
        // The short third request is still recorded, but no progress is reported for it: only 0,
        // 20 and 40 appear, and the call returns 0.
        EXPECT_EQ(rig.sim.packets.size(), 3u);
        EXPECT_EQ(rig.ui.progress, (std::vector<int>{0, 20, 40}));
    }
}

TEST(ProgrammerLink, VerifyReadsBackOnlyWhatIsNotBlank)
{
    // Read-backs cover only blocks holding non-blank image bytes, aligned down to the block size
    // and clipped to the length. A byte at 100 with block 32 reads 32 bytes from 96 (60 00), and a
    // byte at 9 of a 10-byte image reads just 10. In "two runs", blocks 0 and 1 merge into one
    // 128-byte read and byte 200 reads the block at 192 (C0). A block of 0 is taken as 32, so
    // bytes at 40 and 99 give reads at 32 and at 96 for the last 4.
    struct Case {
        const char* name;
        uint32_t length;
        uint32_t block;
        std::vector<std::pair<uint32_t, uint8_t>> bytes;  // non-blank image bytes
        std::vector<std::string> requests;
    } cases[] = {
        {"all blank", 1024, 32, {}, {}},
        {"lone byte at 100", 1024, 32, {{100, 0x12}}, {"4 in 60 00 5A 00 32"}},
        {"ten-byte tail", 10, 32, {{9, 0x00}}, {"4 in 00 00 5A 00 10"}},
        {"blank tail", 40, 32, {{3, 0x00}}, {"4 in 00 00 5A 00 32"}},
        {"block 0 means 32", 100, 0, {{40, 1}, {99, 2}}, {"4 in 20 00 5A 00 32", "4 in 60 00 5A 00 4"}},
        {"two runs", 256, 64, {{0, 1}, {70, 2}, {200, 3}},
         {"4 in 00 00 5A 00 128", "4 in C0 00 5A 00 64"}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.Enter();
        for (const auto& [offset, value] : c.bytes)
            rig.app->buffer.flash[offset] = value;
        rig.sim.chip->WriteFlash(0, rig.app->buffer.flash.data(), c.length);
        // In every case here setup byte 2 is 5A and byte 3 is 00; the chip holds the image, so
        // each compare matches and reports no progress.
        EXPECT_EQ(rig.link->CompareMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), c.length}, c.block, false), 0)
            << c.name;
        EXPECT_EQ(Blocks(rig.sim.packets), c.requests) << c.name;
        EXPECT_TRUE(rig.ui.progress.empty());
    }
}

TEST(ProgrammerLink, VerifyOfAFullRunUsesTwoHundredByteReadBacks)
{
    Rig rig;
    rig.Enter();
    rig.FillFlash(1000);
    rig.sim.chip->WriteFlash(0, rig.app->buffer.flash.data(), 1000);
    // Comparing the flash image against EEPROM finds a difference, since only the chip's flash was
    // written with it.
    EXPECT_EQ(rig.link->CompareMemory(MemoryKind::Eeprom, {rig.app->buffer.flash.data(), 1000}, 64, true), 1);
    rig.sim.packets.clear();
    // With the last argument true, every 200-byte block is read back whatever the block size, with
    // 80 in setup byte 3, so 1000 bytes make five reads.
    EXPECT_EQ(rig.link->CompareMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), 1000}, 64, true), 0);
    EXPECT_EQ(Blocks(rig.sim.packets),
              (std::vector<std::string>{"4 in 00 00 5A 80 200", "4 in C8 00 5A 80 200", "4 in 90 01 5A 80 200",
                                        "4 in 58 02 5A 80 200", "4 in 20 03 5A 80 200"}));
}

TEST(ProgrammerLink, VerifyMismatchAndFailedReadBack)
{
    Rig rig;
    rig.Enter();
    // One image byte differs from the blank chip, so the compare fails and the diagnostic gives
    // the hex address, then the image's byte, then the chip's byte.
    rig.app->buffer.flash[0x1234] = 0x0C;
    EXPECT_EQ(rig.link->CompareMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), 8192}, 64, false), 1);
    EXPECT_EQ(rig.ui.diagnostics, "Failed at 1234:0C-FF\n");

    // Once the chip holds that byte the images agree: an error on the next transfer still fails a
    // compare, and the following compare, with the fault spent, matches.
    rig.sim.chip->WriteFlash(0x1234, rig.app->buffer.flash.data() + 0x1234, 1);
    rig.sim.fault = TransferFault::Error;
    rig.sim.faultAt = rig.sim.transfers + 1;
    EXPECT_EQ(rig.link->CompareMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), 8192}, 64, false), 1);
    EXPECT_EQ(rig.link->CompareMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), 8192}, 64, false), 0);
}

TEST(ProgrammerLink, SignatureByFamily)
{
    // Each case sockets a chip (or none) under a profile and gives the expected result, the
    // signature left in a buffer prefilled with AA, and how many request-3 instructions go out.
    struct Case {
        const char* profile;
        const char* socket;  // "" empty
        int result;
        std::vector<uint8_t> signature;
        size_t spiRequests;
    } cases[] = {
        {"ATMEGA8", "ATMEGA8", 1, {0x1E, 0x93, 0x07}, 3},
        {"ATMEGA8", "", 0, {0xAA, 0xAA, 0xAA}, 1},  // all 0xFF: the echo check fails at once
        {"ATMEGA8", "ATMEGA16", 1, {0x1E, 0x94, 0x03}, 3},
        {"AT89S52", "AT89S52", 1, {0x1E, 0x52, 0x06}, 3},
        {"AT89S52", "", 1, {0xFF, 0xFF, 0xFF}, 3},
        {"NRF24LE1", "NRF24LE1", 1, {0x00, 0x00, 0x00}, 3},
    };
    for (const auto& c : cases) {
        Rig rig(c.profile);
        rig.Socket(c.socket);
        ASSERT_EQ(rig.link->EnterProgramming(), 1);
        rig.sim.packets.clear();
        std::vector<uint8_t> sig = {0xAA, 0xAA, 0xAA};
        EXPECT_EQ(rig.link->ReadSignature(sig.data()), c.result) << c.profile << "/" << c.socket;
        EXPECT_EQ(sig, c.signature) << c.profile << "/" << c.socket;
        // An empty ATMEGA8 socket stops after one instruction and leaves the AA bytes, while an
        // empty AT89S52 still reads three FF bytes and succeeds.
        EXPECT_EQ(rig.Requests(3).size(), c.spiRequests);
    }
    Rig at89("AT89S52");
    ASSERT_EQ(at89.link->EnterProgramming(), 1);
    at89.sim.packets.clear();
    uint8_t sig[3];
    at89.link->ReadSignature(sig);
    // packets[1] is the second request after the clear; its raw setup bytes are compared exactly
    // as sent.
    EXPECT_EQ(test::Wire(at89.sim.packets[1]), "C0 03 28 01 00 00 04 00");
}

TEST(ProgrammerLink, FailedSerialTransfersHandBackNothing)
{
    // A failed transfer must not pass the instruction's own bytes off as
    // the chip's answer.
    for (int command = 0; command < 3; ++command) {
        Rig rig;
        ASSERT_EQ(rig.link->EnterProgramming(), 1);
        // The first transfer after entering programming fails, so each call fails on its first
        // instruction.
        rig.sim.fault = TransferFault::Error;
        rig.sim.faultAt = rig.sim.transfers + 1;
        uint8_t value = 0x5C;
        uint8_t sig[3] = {0x11, 0x22, 0x33};
        if (command == 0) {
            EXPECT_EQ(rig.link->ReadFuse(kFuseHigh, value), 0);
        } else if (command == 1) {
            EXPECT_EQ(rig.link->WriteFuse(kFuseHigh, value), 0);
        } else {
            EXPECT_EQ(rig.link->ReadSignature(sig), 0);
        }
        // The outputs keep their prefilled 5C and 11, showing that nothing from the failed
        // transfer was copied into them.
        EXPECT_EQ(value, 0x5C);
        EXPECT_EQ(sig[0], 0x11);
    }
}

TEST(ProgrammerLink, FuseInstructions)
{
    Rig rig;
    ASSERT_EQ(rig.link->EnterProgramming(), 1);
    rig.sim.packets.clear();
    uint8_t v[3] = {};
    // Selectors index v and w, so they run from 0 to 2; the ATMEGA8 virtual chip reads E1, D9 and
    // FF.
    for (FuseSelector s : kFuseSelectors)
        ASSERT_EQ(rig.link->ReadFuse(s, v[s]), 1);
    EXPECT_EQ(v[0], 0xE1);
    EXPECT_EQ(v[1], 0xD9);
    EXPECT_EQ(v[2], 0xFF);
    uint8_t w[3] = {0xE4, 0xC9, 0xFE};
    for (FuseSelector s : kFuseSelectors)
        ASSERT_EQ(rig.link->WriteFuse(s, w[s]), 1);
    // Every fuse read and write is request 3; a written value travels as the instruction's fourth
    // byte (E4, C9, FE) and lands in the virtual chip's fuses.
    EXPECT_EQ(Blocks(rig.sim.packets),
              (std::vector<std::string>{"3 in 50 00 00 00 4", "3 in 58 08 00 00 4", "3 in 50 08 00 00 4",
                                        "3 in AC A0 00 E4 4", "3 in AC A8 00 C9 4", "3 in AC A4 00 FE 4"}));
    EXPECT_EQ(rig.sim.chip->fuses[0], 0xE4);
    EXPECT_EQ(rig.sim.chip->fuses[1], 0xC9);
    EXPECT_EQ(rig.sim.chip->fuses[2], 0xFE);
}

// The lock instructions on the wire, and the virtual chips' lock bits:
// they only go from 1 to 0, a chip erase clears them, and a write waits
// for the chip's write time.
TEST(ProgrammerLink, LockInstructions)
{
    Rig avr;
    avr.Enter();
    uint8_t lock = 0;
    ASSERT_EQ(avr.link->ReadLock(lock), 1);
    EXPECT_EQ(lock, 0xFF);
    // Lock bits only go from 1 to 0: FE and then FD leave FC.
    ASSERT_EQ(avr.link->WriteLock(0xFE), 1);
    ASSERT_EQ(avr.link->WriteLock(0xFD), 1);  // LB1 stays programmed
    ASSERT_EQ(avr.link->ReadLock(lock), 1);
    EXPECT_EQ(lock, 0xFC);
    // Refused on an AVR before anything is sent, as the expected blocks hold only the four lock
    // instructions.
    EXPECT_EQ(avr.link->WriteAt89LockMode(kAt89LockMode2), 0);  // not an AT89
    EXPECT_EQ(Blocks(avr.sim.packets), (std::vector<std::string>{"3 in 58 00 00 00 4", "3 in AC E0 00 FE 4",
                                                                 "3 in AC E0 00 FD 4", "3 in 58 00 00 00 4"}));
    // Each of the two lock writes waits 10 through the rig's sleeps; the reads add no wait.
    EXPECT_EQ(avr.sleeps, (std::vector<unsigned>{10, 10}));
    // A chip erase brings the AVR lock back to FF.
    ASSERT_EQ(avr.link->EraseChip(), 1);
    ASSERT_EQ(avr.link->ReadLock(lock), 1);
    EXPECT_EQ(lock, 0xFF);

    Rig at89("AT89S52");
    at89.Enter();
    ASSERT_EQ(at89.link->ReadLock(lock), 1);
    EXPECT_EQ(lock, 0x00);  // a programmed lock bit reads 1
    // AT89 modes accumulate: mode 2 reads 04, mode 3 reads 0C and mode 4 reads 1C, and each write
    // (AC E1 to AC E3) is followed by its read (24).
    for (uint8_t mode : {kAt89LockMode2, kAt89LockMode3, kAt89LockMode4}) {
        ASSERT_EQ(at89.link->WriteAt89LockMode(mode), 1);
        ASSERT_EQ(at89.link->ReadLock(lock), 1);
        EXPECT_EQ(lock, mode == kAt89LockMode2 ? 0x04 : mode == kAt89LockMode3 ? 0x0C : 0x1C);
    }
    EXPECT_EQ(at89.link->WriteLock(0xFC), 0);  // the AVR instruction is not sent
    EXPECT_EQ(Blocks(at89.sim.packets),
              (std::vector<std::string>{"3 in 24 00 00 00 4", "3 in AC E1 00 00 4", "3 in 24 00 00 00 4",
                                        "3 in AC E2 00 00 4", "3 in 24 00 00 00 4", "3 in AC E3 00 00 4",
                                        "3 in 24 00 00 00 4"}));
    // Erase brings the AT89 lock back to 00.
    ASSERT_EQ(at89.link->EraseChip(), 1);
    ASSERT_EQ(at89.link->ReadLock(lock), 1);
    EXPECT_EQ(lock, 0x00);

    Rig nordic("NRF24LE1");
    nordic.Enter();
    // The NRF24LE1 profile takes no lock calls: all three return 0 without a request.
    EXPECT_EQ(nordic.link->ReadLock(lock), 0);
    EXPECT_EQ(nordic.link->WriteLock(0xFC), 0);
    EXPECT_EQ(nordic.link->WriteAt89LockMode(kAt89LockMode3), 0);
    EXPECT_TRUE(nordic.sim.packets.empty());
}

// A locked virtual chip as the datasheets describe it: LB1 programmed
// refuses writes to flash and EEPROM, LB2 too refuses reading them back.
TEST(ProgrammerLink, ALockedVirtualChip)
{
    for (const char* device : {"ATMEGA8", "AT89S52"}) {
        SCOPED_TRACE(device);
        Rig rig(device);
        VirtualChip& chip = *rig.sim.chip;
        const uint8_t data[2] = {0x12, 0x34};
        chip.WriteFlash(0, data, 2);
        uint8_t out[2] = {};
        // These are direct VirtualChip calls with no link: FE refuses the write at offset 2 but
        // still lets offset 0 read back 12.
        chip.lock = 0xFE;  // mode 2: no more programming
        chip.WriteFlash(2, data, 2);
        chip.ReadFlash(0, out, 2);
        EXPECT_EQ(out[0], 0x12);
        EXPECT_EQ(chip.flash[2], 0xFF);
        // With FC, reads return FF for both bytes while the stored 12 stays in flash.
        chip.lock = 0xFC;  // mode 3: no verify either
        chip.ReadFlash(0, out, 2);
        EXPECT_EQ(out[0], 0xFF);
        EXPECT_EQ(out[1], 0xFF);
        EXPECT_EQ(chip.flash[0], 0x12);
    }
}

TEST(ProgrammerLink, EraseByManufacturerAndItsFailure)
{
    Rig nordic("NRF24LE1");
    ASSERT_EQ(nordic.link->EnterProgramming(), 1);
    nordic.sim.packets.clear();
    // The nordic erase goes out as one request and counts one erase on the virtual chip.
    ASSERT_EQ(nordic.link->EraseChip(), 1);
    EXPECT_EQ(test::Wire(nordic.sim.packets[0]), "C0 03 62 01 10 11 04 00");
    EXPECT_EQ(nordic.sim.chip->eraseCount, 1u);

    Rig rig;
    ASSERT_EQ(rig.link->EnterProgramming(), 1);
    // A short reply to the erase's first transfer fails the erase after the single 200 wait, with
    // no second wait after it.
    rig.sim.fault = TransferFault::Short;
    rig.sim.faultAt = rig.sim.transfers + 1;
    EXPECT_EQ(rig.link->EraseChip(), 0);
    EXPECT_EQ(rig.sleeps, (std::vector<unsigned>{200}));  // no second wait

    Rig none;
    // With no programmer in the simulator, the erase fails before any request or wait.
    none.sim.programmers.clear();
    EXPECT_EQ(none.link->EraseChip(), 0);
    EXPECT_TRUE(none.sleeps.empty());
}

TEST(ProgrammerLink, FlashAbove64KiBHasItsOwnAddresses)
{
    Rig rig("ATMEGA2560");
    const uint32_t size = rig.app->profile.flashSize;
    ASSERT_EQ(size, 262144u);
    // Payloads are not recorded for this 262144-byte image; the checks below use setup fields and
    // lengths only.
    rig.sim.recordData = false;
    rig.FillFlash(size, 5);
    ASSERT_EQ(rig.link->EnterProgramming(), 1);
    ASSERT_EQ(rig.link->WriteMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), size}, 256), 1);
    EXPECT_EQ(rig.sim.chip->flash, std::vector<uint8_t>(rig.app->buffer.flash.begin(), rig.app->buffer.flash.end()));

    std::vector<uint8_t> back(size, 0);
    ASSERT_EQ(rig.link->ReadMemory(MemoryKind::Flash, {back.data(), size}), 1);
    EXPECT_EQ(back, rig.sim.chip->flash);
    // The read block that starts at 0x10040 carries bit 16 in setup byte 2.
    bool sawHighRead = false;
    // The address's low 16 bits travel in the value field and bit 16 goes in setup byte 2, so
    // 0x10040 shows as value 0040 with byte 2 set to 01.
    for (const SetupPacket& p : rig.Requests(4))
        sawHighRead |= p.value == 0x0040 && p.Setup(2) == 0x01;
    EXPECT_TRUE(sawHighRead);

    rig.sim.packets.clear();
    ASSERT_EQ(rig.link->CompareMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), size}, 256, true), 0);
    const auto readBacks = rig.Requests(4);
    uint32_t covered = 0;
    // Every read-back of the full compare carries 5A in byte 2 and 80 in byte 3, and their lengths
    // add up to the whole image.
    for (const SetupPacket& p : readBacks) {
        EXPECT_EQ(p.Setup(2), 0x5A);
        EXPECT_EQ(p.Setup(3) & 0x80, 0x80);
        covered += p.length;
    }
    EXPECT_EQ(covered, size);
    // 262144 is 1310 blocks of 200 plus 144, so the last read starts at 262000 = 0x3FF70. Its low
    // 16 bits FF70 go out as 70 FF, and byte 3 is 80 plus the address bits from 16 up (03).
    EXPECT_EQ(test::Block(readBacks.back()), "4 in 70 FF 5A 83 144");

    // One flipped bit near the top of flash fails the compare, and the diagnostic shows a
    // five-digit address with the image byte ahead of the chip's.
    rig.sim.chip->flash[0x3FFF0] ^= 0x01;
    EXPECT_EQ(rig.link->CompareMemory(MemoryKind::Flash, {rig.app->buffer.flash.data(), size}, 256, true), 1);
    EXPECT_EQ(rig.ui.diagnostics,
              Format("Failed at 3FFF0:%02X-%02X\n", rig.app->buffer.flash[0x3FFF0], rig.app->buffer.flash[0x3FFF0] ^ 1));
}

}  // namespace
}  // namespace morsk
