/*
 * Checks how program files reach the DataBuffer: LoadProgramFile picks HEX, EEP or BIN by
 * extension, fills the flash or EEPROM image, recomposes the view and shows a checksum line, or
 * refuses with one message and changes nothing. Load seeds a buffer with marker bytes, snapshots
 * it, writes the file into a temporary directory and loads it, so Loaded::Unchanged can prove that
 * a refused load touched nothing. Record builds checksummed Intel HEX records for the cases. The
 * last tests write images with FormatIntelHex and SaveProgramFile and load them back to compare
 * the bytes.
 */
#include "program_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "hex_writer.h"
#include "program_file_saver.h"
#include "test_support.h"

namespace morsk {
namespace {

using test::RecordingUi;
using test::TempDir;
using test::WriteFile;

// ":LLAAAATT<data>CC" with the right checksum.
std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data)
{
    // The record checksum covers the count, both address bytes, the type and every data byte; for
    // Record(0, 0x0010, {1, 2, 3}) the sum is 3 + 0x10 + 6 = 0x19.
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::string s = Format(":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    for (uint8_t b : data) {
        s += Format("%02X", b);
        sum += b;
    }
    // The two's complement of the low byte makes all bytes of the record add to zero: 0x100 - 0x19
    // gives 0xE7, so the record reads ":03001000010203E7".
    return s + Format("%02X", (0u - sum) & 0xFF);
}

ChipProfile Chip(const char* name, uint32_t flash, uint32_t eeprom)
{
    ChipProfile p;
    std::snprintf(p.deviceName, sizeof p.deviceName, "%s", name);
    p.flashSize = flash;
    p.eepromSize = eeprom;
    return p;
}

// Atmega8 has 8192 flash and 512 EEPROM bytes, so in its view the EEPROM starts at 8192;
// Atmega2560 is used wherever addresses above 64 KiB must fit.
ChipProfile Atmega8() { return Chip("ATMEGA8", 8192, 512); }
ChipProfile Atmega2560() { return Chip("ATMEGA2560", 262144, 4096); }

// A buffer that already holds an earlier file: a refused load must leave
// every byte of it, the file state and the checksum line as they are.
struct Loaded {
    LoadResult result;
    DataBuffer buffer;
    // A copy of the buffer taken just before the load; Unchanged compares against it.
    DataBuffer before;
    RecordingUi ui;
    ProgramFileState file;
    // The full path of the file written for the load, as it must appear in messages and in the
    // checksum line.
    std::string path;
    // Receives from LoadProgramFile the list of file sections that it did not load.
    std::string note;

    // A refused or unknown file must leave all three images and the checksum equal to the
    // snapshot, keep the earlier shown path and never set a checksum line.
    bool Unchanged() const
    {
        return buffer.flash == before.flash && buffer.eeprom == before.eeprom && buffer.view == before.view &&
               buffer.checksum == before.checksum && file.shownPath == "earlier.hex" && ui.fileLine.empty();
    }
    // "lead: path: reason", the one message of a refused file.
    std::vector<std::string> Says(const char* lead, const std::string& reason) const
    {
        return {std::string(lead) + ": " + path + ": " + reason};
    }
};

// Runs one load against a buffer that looks as if an earlier file had been loaded; the default
// chip is Atmega8.
std::unique_ptr<Loaded> Load(const std::string& name, const std::string& content, ChipProfile profile = Atmega8())
{
    TempDir dir;
    auto out = std::make_unique<Loaded>();
    // Every fifth flash byte over the whole capacity, past any chip's size too, gets 0x5A, so a
    // load that clears or writes the flash shows at any address.
    for (uint32_t i = 0; i < kFlashCapacity; i += 5)
        out->buffer.flash[i] = 0x5A;
    // An EEPROM marker lets the tests tell whether a load replaced the EEPROM image or kept it.
    out->buffer.eeprom[7] = 0x77;
    // The view and checksum are made consistent with the images first, so the snapshot equals a
    // real loaded state.
    ComposeView(out->buffer, profile);
    out->buffer.checksum = ComputeChecksum(out->buffer, profile);
    out->before = out->buffer;
    out->file.shownPath = "earlier.hex";
    out->path = dir.File(name);
    WriteFile(out->path, content);
    // The same RecordingUi is passed for both interface arguments, so its messages and fileLine
    // collect everything the load reports.
    out->result = LoadProgramFile(out->path, out->file, out->buffer, profile, out->ui, out->ui, &out->note);
    return out;
}

// The end-of-file record: no data, address 0, type 01, checksum FF.
const std::string kEof = ":00000001FF\n";

// In "segment base" a type 02 record holding 0x1000 is shifted by 4 bits, 0x10000 + 0x10 = 65552;
// in "linear base" a type 04 record holding 0x0001 is shifted by 16 bits to the same address.
TEST(HexFiles, ValidFilesLoadWhole)
{
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::pair<uint32_t, uint8_t>> bytes;  // expected flash bytes
    } cases[] = {
        {"data", Record(0, 0x0010, {1, 2, 3}) + "\n" + kEof, {{0x10, 1}, {0x12, 3}, {0x13, 0xFF}, {0, 0xFF}}},
        {"crlf and lower case digits", "junk before" + Record(0, 0x0100, {0xAB}) + "\r\n" + ":00000001ff\r\n",
         {{0x100, 0xAB}}},
        {"segment base", Record(2, 0, {0x10, 0x00}) + "\n" + Record(0, 0x0010, {0x5A}) + "\n" + kEof,
         {{65552, 0x5A}}},
        {"linear base", ":020000040001F9\n" + Record(0, 0x0010, {0x5A}) + "\n" + kEof, {{65552, 0x5A}}},
        {"the end record ends the file", Record(0, 0, {0x42}) + "\n" + kEof + "\n\ntrailing words\n" +
                                              Record(0, 1, {0x43}) + "\n",
         {{0, 0x42}, {1, 0xFF}}},
        {"no line break after the end record", Record(0, 0, {0x42}) + "\n:00000001FF", {{0, 0x42}}},
        {"64-byte records", Record(0, 0, std::vector<uint8_t>(64, 0x11)) + "\n" +
                                Record(0, 64, std::vector<uint8_t>(64, 0x22)) + "\n" + kEof,
         {{63, 0x11}, {64, 0x22}, {127, 0x22}, {128, 0xFF}}},
        {"a 255-byte record", Record(0, 0x100, std::vector<uint8_t>(255, 0x33)) + "\n" + kEof,
         {{0x100, 0x33}, {0x1FE, 0x33}, {0x1FF, 0xFF}}},
        {"start address records do nothing", Record(3, 0, {1, 2, 3, 4}) + "\n" + Record(5, 0, {1, 2, 3, 4}) + "\n" + kEof,
         {{0, 0xFF}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Atmega2560, so that address 65552 lies inside the flash.
        auto l = Load("image.hex", c.content, Atmega2560());
        EXPECT_EQ(l->result, LoadResult::Loaded);
        EXPECT_TRUE(l->ui.messages.empty());
        for (const auto& [address, value] : c.bytes)
            EXPECT_EQ(l->buffer.flash[address], value) << std::hex << address;
        EXPECT_EQ(l->buffer.eeprom[7], 0x77);  // a HEX file without EEPROM leaves it alone
        EXPECT_EQ(l->file.shownPath, l->path);
        // The checksum line names the loaded path and the sum over Atmega2560's flash and EEPROM
        // sizes.
        EXPECT_EQ(l->ui.fileLine, ChecksumLine(ComputeChecksum(l->buffer, Atmega2560()), l->path));
    }
}

// ":0100010008F7" sums to 1 + 1 + 8 = 0x0A, so its bytes give F6 while the record holds F7. Base
// 0x0003 gives 0x30000, and four bytes from 0xFFFE end at 0x40001; base 0x0100 gives 0x1000000;
// base 0x0081 puts the record at 0x810200, offset 0x200 in the EEPROM section, one past a 512-byte
// EEPROM.
TEST(HexFiles, BadFilesAreRefusedWholeAndNamed)
{
    struct Case {
        const char* name;
        std::string content;
        const char* lead;
        std::string reason;
        ChipProfile chip = Atmega8();
    } cases[] = {
        {"cut off before the end record", Record(0, 0, {7}) + "\n", kHexReadError,
         "没有文件结束记录, 文件可能不完整"},
        {"empty", "", kHexReadError, "没有数据"},
        {"空行 before the end", Record(0, 0, {7}) + "\n\n" + kEof, kHexReadError, "第 2 行: 空行"},
        {"no record", "hello\n", kHexReadError, "第 1 行: 没有记录 (没有 ':')"},
        {"bad checksum", Record(0, 0, {7}) + "\n:0100010008F7\n" + kEof, kHexChecksumError,
         "第 2 行: 校验和为 F7, 记录的字节算出 F6"},
        {"non-hex digits", Record(0, 0, {7}) + "\n:01000100G8F7\n" + kEof, kHexReadError,
         "第 2 行: 记录不完整或不是十六进制 (声明了 1 个数据字节)"},
        {"sign in a field", ":+1000100F8F7\n", kHexReadError, "第 1 行: 记录头格式错误"},
        {"count past the line", ":10000000010203\n", kHexReadError,
         "第 1 行: 记录不完整或不是十六进制 (声明了 16 个数据字节)"},
        {"checksum missing", ":0100000001\n", kHexReadError, "第 1 行: 记录缺少校验和"},
        {"base record too short", ":0100000400FB\n", kHexReadError, "第 1 行: 地址记录需要两个数据字节"},
        // Data the chip cannot hold: the chip's size and the file's highest address.
        {"12 KiB for an 8 KiB flash", Record(0, 0, {1}) + "\n" + Record(0, 0x2FFF, {2}) + "\n" + kEof, kHexReadError,
         "数据直到地址 0x2FFF, 但 flash (ATMEGA8) 只有 8192 字节"},
        {"past the largest image", ":020000040003F7\n" + Record(0, 0xFFFE, {1, 2, 3, 4}) + "\n" + kEof, kHexReadError,
         "数据直到地址 0x40001, 但 flash (ATMEGA2560) 只有 262144 字节", Atmega2560()},
        {"linear base above 16 MiB", Record(4, 0, {0x01, 0x00}) + "\n" + Record(0, 0, {5}) + "\n" + kEof,
         kHexReadError, "数据直到地址 0x1000000, 但 flash (ATMEGA8) 只有 8192 字节"},
        {"EEPROM section larger than the EEPROM", Record(4, 0, {0x00, 0x81}) + "\n" + Record(0, 0x200, {5}) + "\n" + kEof,
         kHexReadError, "数据直到地址 0x200, 但 EEPROM (ATMEGA8) 只有 512 字节 (EEPROM 段在 0x810000)"},
    };
    // Every bad file must be refused with exactly one message of the form lead: path: reason, and
    // nothing may change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = Load("image.hex", c.content, c.chip);
        EXPECT_EQ(l->result, LoadResult::Refused);
        EXPECT_EQ(l->ui.MessageTexts(), l->Says(c.lead, c.reason));
        EXPECT_TRUE(l->Unchanged());
    }
}

// Bases 0x0081, 0x0082 and 0x0084 select 0x810000 (EEPROM), 0x820000 and 0x840000; only flash and
// EEPROM are loaded, and the other two sections are named in the note rather than reported as an
// error.
TEST(HexFiles, WholeProgramSectionsOfTheAvrToolchain)
{
    // Flash at 0, EEPROM at 0x810000, fuses, lock and signature above.
    const std::string file = Record(0, 0, {0x0C, 0x94}) + "\n" + Record(4, 0, {0x00, 0x81}) + "\n" +
                             Record(0, 0x01FF, {0xEE}) + "\n" + Record(4, 0, {0x00, 0x82}) + "\n" +
                             Record(0, 0, {0xE1, 0xD9}) + "\n" + Record(4, 0, {0x00, 0x84}) + "\n" +
                             Record(0, 0, {0x07, 0x93, 0x1E}) + "\n" + kEof;
    auto l = Load("whole.hex", file);
    ASSERT_EQ(l->result, LoadResult::Loaded);
    EXPECT_EQ(l->buffer.flash[1], 0x94);
    EXPECT_EQ(l->buffer.eeprom[0x1FF], 0xEE);
    EXPECT_EQ(l->buffer.eeprom[7], 0xFF);  // the EEPROM section replaces the whole image
    // In Atmega8's view the EEPROM follows the 8192 flash bytes.
    EXPECT_EQ(l->buffer.view[8192 + 0x1FF], 0xEE);
    EXPECT_EQ(l->note, "文件中未载入的段: 熔丝位 (0x820000)、器件ID (0x840000)");
    EXPECT_TRUE(l->ui.messages.empty());
}

TEST(ProgramFiles, ExtensionsChooseTheFormat)
{
    const std::string hex = Record(0, 0, {0x12, 0x34}) + "\n" + kEof;
    // The extension is matched without regard to case and stored in upper case.
    for (const char* name : {"a.hex", "a.Hex", "a.HEX"}) {
        auto l = Load(name, hex);
        EXPECT_EQ(l->result, LoadResult::Loaded);
        EXPECT_EQ(l->file.extension, "HEX");
        EXPECT_EQ(l->buffer.view[1], 0x34);
    }
    // An .eep file holds HEX records but loads them into the EEPROM image, replacing it, and
    // leaves the flash alone.
    auto eep = Load("data.eep", hex);
    EXPECT_EQ(eep->buffer.eeprom[1], 0x34);
    EXPECT_EQ(eep->buffer.eeprom[7], 0xFF);
    EXPECT_EQ(eep->buffer.flash[0], 0x5A);  // the flash image keeps the earlier file
    EXPECT_EQ(eep->buffer.view[8192 + 1], 0x34);  // after the flash in the view

    auto bin = Load("fw.Bin", "\x01\x02\x03");
    EXPECT_EQ(bin->result, LoadResult::Loaded);
    EXPECT_EQ(bin->buffer.flash[2], 0x03);
    EXPECT_EQ(bin->buffer.flash[5], 0xFF);
    EXPECT_EQ(bin->buffer.flash[kFlashCapacity - 5], 0xFF);  // the whole image was cleared
    EXPECT_EQ(bin->file.fileName, "fw.Bin");
    EXPECT_EQ(bin->file.extension, "BIN");
    // Atmega8's 8192 flash bytes are 1, 2, 3 and 8189 erased bytes, 0xFF * 8192 - 3 * 0xFF + 6;
    // the EEPROM keeps its 0x77 marker among 511 erased bytes, 0xFF * 511 + 0x77. The 0x5A markers
    // are gone, so the load cleared the flash before copying.
    EXPECT_EQ(bin->ui.fileLine, ChecksumLine(0xFFu * 8192 - 3 * 0xFF + 6 + 0xFFu * 511 + 0x77, bin->file.fullPath));

    // Any other extension gives UnknownFormat, reported under the open-error lead.
    auto other = Load("notes.txt", "hello");
    EXPECT_EQ(other->result, LoadResult::UnknownFormat);
    EXPECT_EQ(other->ui.MessageTexts(), other->Says(kFileOpenError, "不是 .bin、.hex 或 .eep 文件"));
    EXPECT_TRUE(other->Unchanged());
}

TEST(ProgramFiles, EepFilesBeyondTheEeprom)
{
    // Three bytes from 510 end at 512, that is 0x200, one past Atmega8's EEPROM.
    auto l = Load("x.eep", Record(0, 510, {1, 2, 3}) + "\n" + kEof);
    EXPECT_EQ(l->result, LoadResult::Refused);
    EXPECT_EQ(l->ui.MessageTexts(), l->Says(kHexReadError, "数据直到地址 0x200, 但 EEPROM (ATMEGA8) 只有 512 字节"));
    EXPECT_TRUE(l->Unchanged());
}

TEST(ProgramFiles, BinLengths)
{
    // Exactly the chip's flash: loaded.
    auto a = Load("a.bin", std::string(8192, '\x00'));
    EXPECT_EQ(a->result, LoadResult::Loaded);
    // 8192 zero bytes add nothing, which leaves only the EEPROM: 511 erased bytes and the 0x77
    // marker.
    EXPECT_EQ(a->buffer.checksum, 0xFFu * 511 + 0x77);

    // One byte more, or more than any image: refused, nothing changed.
    for (const size_t length : {size_t{8193}, size_t{kFlashCapacity + 10}}) {
        auto b = Load("b.bin", std::string(length, '\x01'));
        EXPECT_EQ(b->result, LoadResult::Refused);
        // The message gives the length and the last address, length - 1; 8193 bytes reach 0x2000.
        EXPECT_EQ(b->ui.MessageTexts(),
                  b->Says(kFileOpenError, Format("%zu 字节, 数据直到地址 0x%zX, 但 flash (ATMEGA8) 只有 8192 字节", length,
                                                 length - 1)));
        EXPECT_TRUE(b->Unchanged());
    }
    // An empty BIN is refused too.
    auto empty = Load("e.bin", "");
    EXPECT_EQ(empty->result, LoadResult::Refused);
    EXPECT_EQ(empty->ui.MessageTexts(), empty->Says(kFileOpenError, "没有数据"));
}

TEST(ProgramFiles, FilesThatCannotBeReadChangeNothing)
{
    TempDir dir;
    // Three kinds of open failure: a missing path, a directory with a .hex name and a file without
    // permissions; the reason is the system's error text.
    std::filesystem::create_directory(dir.File("folder.hex"));
    WriteFile(dir.File("locked.hex"), Record(0, 0, {1}) + "\n" + kEof);
    std::filesystem::permissions(dir.File("locked.hex"), std::filesystem::perms::none);
    const bool root = ::geteuid() == 0;  // root reads it anyway
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {"/no/such/file.hex", "No such file or directory"},
        {dir.File("folder.hex"), "Is a directory"},
        {dir.File("locked.hex"), "Permission denied"},
    };
    for (const Case& c : cases) {
        if (root && c.path == dir.File("locked.hex"))
            continue;
        SCOPED_TRACE(c.path);
        DataBuffer buffer;
        buffer.flash[0] = 0x00;
        const DataBuffer before = buffer;
        RecordingUi ui;
        ProgramFileState file;
        file.shownPath = "earlier.hex";
        // Called without a note pointer; each failure must give CannotOpen, keep the flash, the
        // shown path and the checksum line, and report one message.
        EXPECT_EQ(LoadProgramFile(c.path, file, buffer, Atmega8(), ui, ui), LoadResult::CannotOpen);
        EXPECT_EQ(buffer.flash, before.flash);
        EXPECT_TRUE(ui.fileLine.empty());
        EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{std::string(kFileOpenError) + ": " + c.path + ": " + c.reason});
        EXPECT_EQ(file.shownPath, "earlier.hex");
    }
}

// A BIN loaded after an .eep replaces only the flash image; the EEPROM data stays and appears
// after the flash in the view.
TEST(ProgramFiles, BinKeepsTheEepromImage)
{
    TempDir dir;
    DataBuffer buffer;
    const ChipProfile p = Atmega8();
    RecordingUi ui;
    ProgramFileState file;
    WriteFile(dir.File("d.eep"), Record(0, 0, {0x77}) + "\n" + kEof);
    WriteFile(dir.File("f.bin"), "\x10");
    EXPECT_EQ(LoadProgramFile(dir.File("d.eep"), file, buffer, p, ui, ui), LoadResult::Loaded);
    EXPECT_EQ(LoadProgramFile(dir.File("f.bin"), file, buffer, p, ui, ui), LoadResult::Loaded);
    EXPECT_EQ(buffer.view[0], 0x10);
    EXPECT_EQ(buffer.view[8192], 0x77);
}

TEST(HexWriter, WrittenFilesReadBackToTheSameBytes)
{
    // Every third byte gets a varying value and the rest stay 0xFF; the last byte is 0x00, so the
    // top of the image holds data.
    std::vector<uint8_t> image(kFlashCapacity, 0xFF);
    for (uint32_t i = 0; i < image.size(); i += 3)
        image[i] = static_cast<uint8_t>(i * 13);
    image[kFlashCapacity - 1] = 0x00;
    const std::string text = FormatIntelHex(image.data(), kFlashCapacity);
    // A linear base record for 0x10000 must appear, since the image runs past 64 KiB.
    EXPECT_NE(text.find(":020000040001F9\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 12), ":00000001FF\n");

    // Reading the text back through the loader must reproduce every byte, the erased ones
    // included, without messages.
    auto l = Load("out.hex", text, Atmega2560());
    ASSERT_EQ(l->result, LoadResult::Loaded);
    EXPECT_EQ(l->buffer.flash, image);
    EXPECT_TRUE(l->ui.messages.empty());
    // An empty image gives just the end record.
    EXPECT_EQ(FormatIntelHex(image.data(), 0), ":00000001FF\n");
}

TEST(ProgramFiles, SavedFilesLoadBackToTheSameImages)
{
    const ChipProfile p = Atmega8();
    DataBuffer saved;
    // Clearing first leaves every byte outside the pattern erased, and the same is done to the
    // buffer loaded into.
    ClearImages(saved, p, ClearSelector::All);
    for (uint32_t i = 0; i < 8192; i += 7)
        saved.flash[i] = static_cast<uint8_t>(i);
    saved.eeprom[511] = 0x42;
    TempDir dir;
    // Any case of the extension; each kind writes its own image.
    for (const char* name : {"a.bin", "b.HEX", "c.Eep"})
        ASSERT_EQ(SaveProgramFile(dir.File(name), saved, p), SaveResult::Saved) << name;
    // A BIN file holds exactly the chip's flash size, not the whole capacity.
    EXPECT_EQ(test::ReadFile(dir.File("a.bin")).size(), 8192u);

    DataBuffer loaded;
    ClearImages(loaded, p, ClearSelector::All);
    ProgramFileState file;
    RecordingUi ui;
    for (const char* name : {"b.HEX", "c.Eep"})
        ASSERT_EQ(LoadProgramFile(dir.File(name), file, loaded, p, ui, ui), LoadResult::Loaded) << name;
    EXPECT_TRUE(std::equal(saved.flash.begin(), saved.flash.begin() + 8192, loaded.flash.begin()));
    EXPECT_TRUE(std::equal(saved.eeprom.begin(), saved.eeprom.begin() + 512, loaded.eeprom.begin()));
    // The BIN file is loaded last and must give the same flash bytes.
    ASSERT_EQ(LoadProgramFile(dir.File("a.bin"), file, loaded, p, ui, ui), LoadResult::Loaded);
    EXPECT_TRUE(std::equal(saved.flash.begin(), saved.flash.begin() + 8192, loaded.flash.begin()));

    // Other names are refused before anything is written; a folder that
    // does not exist leaves nothing behind.
    EXPECT_EQ(SaveProgramFile(dir.File("d.txt"), saved, p), SaveResult::UnknownFormat);
    EXPECT_EQ(SaveProgramFile(dir.File("noext"), saved, p), SaveResult::UnknownFormat);
    // A folder that does not exist fails at write time with CannotWrite.
    EXPECT_EQ(SaveProgramFile(dir.File("no/such/e.hex"), saved, p), SaveResult::CannotWrite);
    EXPECT_FALSE(std::filesystem::exists(dir.File("d.txt")));
}

}  // namespace
}  // namespace morsk
