// Reports: each code's outcome, its Chinese line exactly as the program has
// always worded it, and the English of every code without a Chinese
// character; and the buffer's "modified" mark on the file line.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <regex>
#include <set>

#include "app_state.h"
#include "chip_watch.h"
#include "identify.h"
#include "production_run.h"
#include "report.h"
#include "serial_number.h"
#include "test_support.h"
#include "text_util.h"

namespace morsk {
namespace {

using O = Outcome;

bool HasChinese(const std::string& text)
{
    // Every CJK character of ours is three bytes in UTF-8, led by 0xE3..0xEF.
    for (unsigned char c : text)
        if (c >= 0xE3 && c <= 0xEF)
            return true;
    return false;
}

// Lines with arguments render as they always read; the outcome is the
// code's.
TEST(Reports, ArgumentsFillTheTextAndTheCodeGivesTheOutcome)
{
    const uint8_t id[3] = {0x1E, 0x93, 0x07};
    const struct {
        Report report;
        const char* chinese;
        const char* english;
        O outcome;
        const char* name;
    } cases[] = {
        {ChipIdLine(id), "器件ID:1E 93 07", "Chip ID: 1E 93 07", O::Neutral, "chip_id"},
        {WrongChipLine(id), "读取错误器件ID:1E 93 07", "Wrong chip ID read: 1E 93 07", O::Failure, "wrong_chip"},
        {ReportCode::EraseStarted, "擦除芯片...", "Erasing chip...", O::Started, "erase_started"},
        {ReportCode::NotBlank, "效验器件失败,器件不为空!", "Verify failed: the chip is not blank!", O::Failure,
         "not_blank"},
        {{ReportCode::EepromDiffers, {0x12u}}, "EEPROM 0x0012 处不一致, 效验器件失败!",
         "EEPROM differs at 0x0012: verify failed!", O::Failure, "eeprom_differs"},
        {{ReportCode::SerialTooLarge, {300ULL, 1, "bin-le"}}, "序列号 300 超出了 1 字节 bin-le 的范围!",
         "Serial number 300 does not fit 1 bytes of bin-le!", O::Failure, "serial_too_large"},
        {{ReportCode::FileLoaded, {"fw.hex"}}, "已加载文件: fw.hex", "File loaded: fw.hex", O::Success, "file_loaded"},
        {SocketHoldsLine({{"ATMEL", "ATMEGA8"}, {"ATMEL", "ATMEGA8L"}}), "插座中的器件是: ATMEL/ATMEGA8、ATMEL/ATMEGA8L",
         "The chip in the socket is: ATMEL/ATMEGA8, ATMEL/ATMEGA8L", O::Neutral, "socket_holds"},
        // A station's failure line carries the run's failure, translated
        // with it; the log counts it by the inner code.
        {{ReportCode::ChipFailed, {2, "ATMEL/ATMEGA8", WrongChipLine(id), 120LL}},
         "失败 #2 ATMEL/ATMEGA8: 读取错误器件ID:1E 93 07 (120 ms)",
         "FAIL #2 ATMEL/ATMEGA8: Wrong chip ID read: 1E 93 07 (120 ms)", O::Failure, "chip_failed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.report.Render(Language::Chinese), c.chinese);
        EXPECT_EQ(c.report.outcome(), c.outcome) << c.chinese;
        EXPECT_STREQ(c.report.name(), c.name);
        const std::string english = c.report.Render(Language::English);
        EXPECT_FALSE(HasChinese(english)) << english;
    }
    EXPECT_STREQ(Report(ReportCode::ChipFailed, {2, "X", WrongChipLine(id), 1LL}).Cause().name(), "wrong_chip");
}

// Every code renders in both languages: the English holds no Chinese
// character, whatever names, paths, numbers or nested reports it carries,
// and each code has its own name.
TEST(Reports, EveryCodeHasItsEnglishAndAName)
{
    std::set<std::string> names;
    for (ReportCode code : AllReportCodes()) {
        const ReportInfo& info = InfoOf(code);
        std::vector<ReportArg> args;
        const std::regex conversion(R"(%[-0-9.]*(?:ll|l)?([sdiuxX]))");
        const std::string text = info.chinese;
        for (std::sregex_iterator it(text.begin(), text.end(), conversion), end; it != end; ++it)
            args.push_back((*it)[1] == "s" ? ReportArg(Report(ReportCode::NoChip)) : ReportArg(7));
        const Report report(code, args);
        const std::string chinese = report.Render(Language::Chinese);
        const std::string english = report.Render(Language::English);
        EXPECT_FALSE(HasChinese(english)) << info.name << ": " << english;
        EXPECT_EQ(chinese.find('%'), std::string::npos) << info.name << ": " << chinese;
        EXPECT_EQ(english.find('%'), std::string::npos) << info.name << ": " << english;
        EXPECT_TRUE(names.insert(report.name()).second) << report.name();
    }
}

// Every refusal of a serial number's place or value is a failure, worded
// as before.
TEST(Reports, SerialNumberRefusalsAreFailures)
{
    ChipProfile profile;
    std::snprintf(profile.deviceName, sizeof profile.deviceName, "ATMEGA8");
    profile.flashSize = 8192;
    profile.eepromSize = 512;
    DataBuffer images;
    images.flash[0x12] = 0x00;
    const auto refusal = [&](std::optional<uint32_t> address, int size, std::optional<uint64_t> number) {
        SerialConfig config;
        config.enabled = true;
        config.address = address;
        config.size = size;
        std::optional<Report> why;
        const bool ok = number ? CheckSerialFits(config, profile, *number, why)
                               : CheckSerialPlace(config, profile, images, why);
        EXPECT_FALSE(ok);
        return why.value_or(ReportCode::Ready);
    };
    const std::vector<std::pair<Report, std::string>> lines = {
        {refusal(std::nullopt, 4, std::nullopt), "序列号没有地址, 请在 选项 > 序列号和生产记录 中填写!"},
        {refusal(0x10, 4, std::nullopt), "序列号的位置上已有映像数据: 0x0012"},
        {refusal(0x1FFE, 4, std::nullopt), "序列号地址 0x1FFE (4 字节) 超出了器件 ATMEGA8 的FLASH (8192 字节)!"},
        {refusal(0x1FFE, 4, 1), "序列号地址 0x1FFE (4 字节) 超出了器件 ATMEGA8 的FLASH (8192 字节)!"},
        {refusal(0x20, 1, 300), "序列号 300 超出了 1 字节 bin-le 的范围!"},
    };
    for (const auto& [report, text] : lines) {
        EXPECT_EQ(report.Render(Language::Chinese), text);
        EXPECT_EQ(report.outcome(), O::Failure) << text;
    }
    EXPECT_EQ(Report(ReportCode::SerialKept, {"12"}).outcome(), O::Neutral);
}

// An application state over the shipped list, its first chip (ATMEGA8).
struct StateRig {
    StateRig()
    {
        test::WriteFile(dir.File("Device.csv"), test::ReadFile(MORSK_DEVICE_LIST));
        app.AttachUi(&ui, &ui, &ui, &ui);
        StartUp(app, dir.path().string());
    }
    test::TempDir dir;
    test::RecordingUi ui;
    AppState app;
};

TEST(BufferModified, EditsMarkTheFileLineUntilALoadSaveReadOrClear)
{
    StateRig rig;
    const std::string hex = rig.dir.File("fw.hex");
    test::WriteFile(hex, ":0100000000FF\n:00000001FF\n");
    ASSERT_EQ(LoadFile(rig.app, hex), LoadResult::Loaded);
    EXPECT_FALSE(rig.app.bufferModified);

    // The same bytes back from the editor are no change.
    std::vector<uint8_t> view(rig.app.buffer.view.begin(), rig.app.buffer.view.begin() + 8192 + 512);
    TakeEditedView(rig.app, view);
    EXPECT_FALSE(rig.app.bufferModified);
    EXPECT_EQ(rig.ui.fileLine, ChecksumLine(rig.app.buffer.checksum, hex));

    view[1] = 0x12;
    TakeEditedView(rig.app, view);
    EXPECT_TRUE(rig.app.bufferModified);
    EXPECT_EQ(rig.app.buffer.flash[1], 0x12);
    EXPECT_EQ(rig.ui.fileLine, ChecksumLine(rig.app.buffer.checksum, hex + " (已修改)"));

    // A refused file leaves the buffer, its mark and the line as they were.
    test::WriteFile(rig.dir.File("bad.hex"), ":01000000\n");
    const std::string before = rig.ui.fileLine;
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
    for (const auto& end : ends) {
        view[1] ^= 0xFF;
        TakeEditedView(rig.app, view);
        ASSERT_TRUE(rig.app.bufferModified) << end.name;
        end.act(rig.app);
        EXPECT_FALSE(rig.app.bufferModified) << end.name;
        EXPECT_EQ(rig.ui.fileLine.find("(已修改)"), std::string::npos) << end.name << ": " << rig.ui.fileLine;
    }
}

}  // namespace
}  // namespace morsk
