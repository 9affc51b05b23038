// Which status lines show as a success or a failure, and the buffer's
// "modified" mark on the file line.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include "app_state.h"
#include "auto_sequence.h"
#include "chip_backup.h"
#include "chip_operations.h"
#include "fuse_transfer.h"
#include "identify.h"
#include "production_run.h"
#include "serial_number.h"
#include "status_outcome.h"
#include "test_support.h"
#include "text_util.h"

namespace morsk {
namespace {

using O = LineOutcome;

// Sends one sample of every status line to ClassifyStatusLine and checks its LineOutcome. The
// samples are built from the same named constants, Format patterns and helpers (WrongChipLine,
// ChipIdLine, LinkFailureLine) that produce the lines, so a change in wording shows up here as a
// wrong colour.
TEST(StatusOutcome, EveryLineTheCoreEmitsHasItsColour)
{
    // The same signature gives Failure when wrapped by WrongChipLine but Neutral from ChipIdLine,
    // so the outcome depends on the surrounding text and not on the ID bytes.
    const uint8_t id[3] = {0x1E, 0x93, 0x07};
    // Success and Failure cover finished operations and refusals; Neutral covers stages still
    // under way and plain information.
    const struct {
        std::string line;
        O outcome;
    } cases[] = {
        // Operations and their stages.
        {"擦除芯片成功!", O::Success},
        {"擦除芯片失败...!", O::Failure},
        {"编程FLASH成功!", O::Success},
        {"编程FLASH错误...!", O::Failure},
        {"编程NORDIC成功!", O::Success},
        {"读EEPROM成功!", O::Success},
        {"写序列号成功!", O::Success},
        {"效验序列号完成!", O::Success},
        {"效验序列号失败!", O::Failure},
        {"编程器件完成!", O::Success},
        {"读器件已完成!", O::Success},
        {kReadFailedLine, O::Failure},
        {"效验器件完成!", O::Success},
        {"效验器件已完成!", O::Success},
        {"效验器件失败,器件不为空!", O::Failure},
        {kAutoDoneLine, O::Success},
        {kAutoFailedLine, O::Failure},
        {kAutoEmptyLine, O::Failure},
        {"找不到器件!", O::Failure},
        {WrongChipLine(id), O::Failure},
        {kCancelledLine, O::Failure},
        {kCancelledPartlyWrittenLine, O::Failure},
        // Refusals: nothing was done.
        {kProgrammerInitFailedLine, O::Failure},
        {kProgrammerInUseLine, O::Failure},
        {kUnsupportedLine, O::Failure},
        {kSettingsNotSavedLine, O::Failure},
        {kNothingWrittenLine, O::Failure},
        {kNotInDeviceListLine, O::Failure},
        {std::string("取不到序列号: ") + "the counter file is locked", O::Failure},
        {"序列号 12 没能退回: disk full", O::Failure},
        {std::string(kLogFailedLine) + "/tmp/log.csv: disk full", O::Failure},
        {Format("器件已加密 (锁定位 %02X): FLASH和EEPROM读不出来, 不能备份!", 0xFC), O::Failure},
        // A locked chip reads all 0xFF: neither read nor blank.
        {Format(kReadProtectedLine, 0xFC), O::Failure},
        {Format(kReadProtectedLine, 0x0C), O::Failure},
        {kBlankButLockedLine, O::Failure},
        {kLockReadFailedLine, O::Failure},
        {Format("备份文件保存失败!: %s: %s", "/tmp/b.hex", "No space left on device"), O::Failure},
        {Format("备份文件打开错误 !!!: %s: %s", "/tmp/b.hex", "No such file"), O::Failure},
        {Format("不是器件备份文件: %s: %s", "/tmp/b.hex", "no header"), O::Failure},
        {Format("备份文件 %s 的器件ID是 %s%s, 不是所选器件 %s 的!", "b.hex", "1E 93 07", "", "ATMEGA16"), O::Failure},
        {Format("备份文件 %s 的数据超出了器件 %s 的容量!", "b.hex", "ATMEGA8"), O::Failure},
        {kBackupFailedLine, O::Failure},
        {kRestoreFailedLine, O::Failure},
        {std::string(kBackupDoneLine) + "/tmp/b.hex", O::Success},
        {kRestoreDoneLine, O::Success},
        {"写熔丝位成功!", O::Success},
        {"写锁定位成功!", O::Success},
        // The lock steps, the loaded EEPROM and an image too large for the chip.
        {Format("加密器件成功! 锁定字节: 0x%02X", 0xFC), O::Success},
        {Format("加密器件失败! 锁定字节: 0x%02X", 0xFF), O::Failure},
        {"此器件不支持加密!", O::Failure},
        {"前面的步骤失败, 器件没有加密!", O::Failure},
        {"Protect 步骤不适用于此器件, 请用 Security!", O::Failure},
        {"此器件没有熔丝位, 不能读写熔丝位!", O::Failure},
        {"EEPROM 0x01A3 处不一致, 效验器件失败!", O::Failure},
        {"缓冲区的数据超出了所选器件的容量, 没有编程: data up to 0x2327", O::Failure},
        {"缓冲区的数据超出了所选器件的容量, 没有效验: data up to 0x2327", O::Failure},
        // Station mode.
        {"通过 #3 ATMEL/ATMEGA8 (812 ms)", O::Success},
        {"失败 #4 ATMEL/ATMEGA8: 效验器件失败! (640 ms)", O::Failure},
        {"不是所选的器件, 没有编程: 器件ID:1E 94 03", O::Failure},
        // The fuse dialog and the files.
        {Format(kFuseReadDoneLine, 0xE1, 0xD9, 0xFF), O::Success},
        {Format(kFuseWriteDoneLine, 0xE1, 0xD9, 0xFF), O::Success},
        {kFuseReadFailedLine, O::Failure},
        {kFuseWriteFailedLine, O::Failure},
        {std::string(kFileLoadedLine) + "fw.hex", O::Success},
        {std::string(kFileSavedLine) + "x.hex", O::Success},
        // Stages under way and information.
        {kReadyLine, O::Neutral},
        {"擦除芯片...", O::Neutral},
        {"效验FLASH和EEPROM...", O::Neutral},
        {ChipIdLine(id), O::Neutral},
        {std::string(kSocketHoldsLine) + "ATMEL/ATMEGA8", O::Neutral},
        {std::string(kSerialLine) + "12", O::Neutral},
        {"序列号 12 没有写入器件, 留给下一个", O::Neutral},
        {kBufferBeyondChipLine, O::Neutral},
        {Format("熔丝位: %02X %02X %02X  锁定位: %02X", 0xE1, 0xD9, 0xFF, 0xFF), O::Neutral},
    };
    // The line itself is streamed on a mismatch. The second loop covers every entry of
    // kLinkFailures, so a reason added there whose line is not classed as a failure makes this
    // test fail.
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyStatusLine(c.line), c.outcome) << c.line;
    // Every reason why the programmer could not be started is a failure.
    for (LinkFailure failure : kLinkFailures)
        EXPECT_EQ(ClassifyStatusLine(LinkFailureLine(failure)), O::Failure) << LinkFailureLine(failure);
}

// Every refusal of a serial number's place or value, as the checks word
// it, shows as a failure; the number handed on to the next chip does not.
TEST(StatusOutcome, SerialNumberRefusalsAreFailures)
{
    // Only the name and sizes are set, which is enough for the place and fit checks. The flash
    // ends at 0x2000 (8192 bytes).
    ChipProfile profile;
    std::snprintf(profile.deviceName, sizeof profile.deviceName, "ATMEGA8");
    profile.flashSize = 8192;
    profile.eepromSize = 512;
    DataBuffer images;
    // A non-0xFF byte at 0x12 sits inside a 4-byte serial placed at 0x10 (0x10 to 0x13), so the
    // place check finds image data there.
    images.flash[0x12] = 0x00;
    // With a number, the lambda calls CheckSerialFits; without one, it calls CheckSerialPlace
    // against the images. Every call must refuse, and the reason text it wrote is returned.
    const auto refusal = [&](std::optional<uint32_t> address, int size, std::optional<uint64_t> number) {
        SerialConfig config;
        config.enabled = true;
        config.address = address;
        config.size = size;
        std::string why;
        const bool ok = number ? CheckSerialFits(config, profile, *number, why)
                               : CheckSerialPlace(config, profile, images, why);
        EXPECT_FALSE(ok) << why;
        return why;
    };
    // The cases are: no address; 0x10, which overlaps image data; 0x1FFE, where 4 bytes run to
    // 0x2001 past the flash end; the same place checked with value 1; the value 300 in a single
    // byte, which is above 255; and the used-number line for serial 12.
    const std::vector<std::string> lines = {
        refusal(std::nullopt, 4, std::nullopt),
        refusal(0x10, 4, std::nullopt),
        refusal(0x1FFE, 4, std::nullopt),
        refusal(0x1FFE, 4, 1),
        refusal(0x20, 1, 300),
        Format(kSerialUsedLine, 12ULL, "line.csv"),
    };
    // The overlap reason names the first byte of image data found, written as four hex digits.
    EXPECT_EQ(lines[1], "序列号的位置上已有映像数据: 0x0012");
    for (const std::string& line : lines)
        EXPECT_EQ(ClassifyStatusLine(line), O::Failure) << line;
    // Fragments of refusal texts and the hand-on line stay Neutral, so the opening words alone do
    // not make a line count as a failure.
    for (const char* line : {"序列号 12 没有写入器件, 留给下一个", "序列号的位置上", "序列号 12 超出了"})
        EXPECT_EQ(ClassifyStatusLine(line), O::Neutral) << line;
}

// An application state over the shipped list, its first chip (ATMEGA8).
struct StateRig {
    // The shipped device list is copied into a temporary folder as Device.csv before StartUp reads
    // that folder. The recorder fills all four UI slots before StartUp runs.
    StateRig()
    {
        test::WriteFile(dir.File("Device.csv"), test::ReadFile(MORSK_DEVICE_LIST));
        app.AttachUi(&ui, &ui, &ui, &ui);
        StartUp(app, dir.path().string());
    }
    // The members are declared in the order dir, ui, app, so app is destroyed first, while the
    // folder and the recorder still exist.
    test::TempDir dir;
    test::RecordingUi ui;
    AppState app;
};

TEST(BufferModified, EditsMarkTheFileLineUntilALoadSaveReadOrClear)
{
    StateRig rig;
    const std::string hex = rig.dir.File("fw.hex");
    // This is an Intel HEX file with one data record (a single 0x00 at address 0) and an
    // end-of-file record.
    test::WriteFile(hex, ":0100000000FF\n:00000001FF\n");
    ASSERT_EQ(LoadFile(rig.app, hex), LoadResult::Loaded);
    EXPECT_FALSE(rig.app.bufferModified);

    // The same bytes back from the editor are no change.
    std::vector<uint8_t> view(rig.app.buffer.view.begin(), rig.app.buffer.view.begin() + 8192 + 512);
    // Handing back identical bytes leaves the mark unset, and the file line shows the checksum
    // with the bare path.
    TakeEditedView(rig.app, view);
    EXPECT_FALSE(rig.app.bufferModified);
    EXPECT_EQ(rig.ui.fileLine, ChecksumLine(rig.app.buffer.checksum, hex));

    // Changing a single byte sets the mark, writes 0x12 into flash[1] and adds " (已修改)" to the
    // path in the file line.
    view[1] = 0x12;
    TakeEditedView(rig.app, view);
    EXPECT_TRUE(rig.app.bufferModified);
    EXPECT_EQ(rig.app.buffer.flash[1], 0x12);
    EXPECT_EQ(rig.ui.fileLine, ChecksumLine(rig.app.buffer.checksum, hex + " (已修改)"));

    // A refused file leaves the buffer, its mark and the line as they were.
    test::WriteFile(rig.dir.File("bad.hex"), ":01000000\n");
    const std::string before = rig.ui.fileLine;
    // The record in bad.hex declares one data byte but carries neither the data nor a checksum, so
    // the load is refused.
    EXPECT_NE(LoadFile(rig.app, rig.dir.File("bad.hex")), LoadResult::Loaded);
    EXPECT_TRUE(rig.app.bufferModified);
    EXPECT_EQ(rig.ui.fileLine, before);

    // Each of these leaves a buffer that is a file, the chip or blank.
    const struct {
        const char* name;
        std::function<void(AppState&)> act;
    } ends[] = {
        {"load", [&](AppState& a) { LoadFile(a, hex); }},
        {"save", [&](AppState& a) { ShowSavedFile(a, rig.dir.File("x.hex")); }},
        {"read", [](AppState& a) { ShowDataFromChip(a); }},
        {"clear", [](AppState& a) { ClearBuffer(a); }},
    };
    // Flipping every bit of view[1] makes each round's view differ from the previous round's view,
    // so the ASSERT confirms a fresh mark before each action runs.
    for (const auto& end : ends) {
        view[1] ^= 0xFF;
        TakeEditedView(rig.app, view);
        ASSERT_TRUE(rig.app.bufferModified) << end.name;
        end.act(rig.app);
        EXPECT_FALSE(rig.app.bufferModified) << end.name;
        // Both the flag and the "(已修改)" text in the file line must be gone, since they are checked
        // separately.
        EXPECT_EQ(rig.ui.fileLine.find("(已修改)"), std::string::npos) << end.name << ": " << rig.ui.fileLine;
    }
}

}  // namespace
}  // namespace morsk
