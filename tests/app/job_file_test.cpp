// Job files: what a job holds runs the same chip as the loose files it was
// made of; a job changed by hand, or one that does not fit the device
// list, is refused whole; the engineer password is kept only as a slow
// salted hash.
#include <algorithm>
#include <functional>

#include "auto_sequence.h"
#include "hex_writer.h"
#include "job_file.h"
#include "production_run.h"
#include "sim_rig.h"

namespace morsk {
namespace {

struct JobRig : test::Rig {
    explicit JobRig(const std::string& device = "ATMEGA8") : test::Rig(device)
    {
        app->paths.settingsFile = dir.File("setup.ini");
        app->paths.deviceList = MORSK_DEVICE_LIST;
    }
    test::TempDir dir;
    ProductionOptions production;
};

// A program and EEPROM data as a toolchain leaves them.
void WriteLooseFiles(const test::TempDir& dir)
{
    std::vector<uint8_t> flash(3000), eeprom(200);
    for (size_t i = 0; i < flash.size(); ++i)
        flash[i] = static_cast<uint8_t>(i * 13 + 5);
    for (size_t i = 0; i < eeprom.size(); ++i)
        eeprom[i] = static_cast<uint8_t>(0xA0 ^ i);
    test::WriteFile(dir.File("fw.hex"), FormatIntelHex(flash.data(), static_cast<uint32_t>(flash.size())));
    test::WriteFile(dir.File("fw.eep"), FormatIntelHex(eeprom.data(), static_cast<uint32_t>(eeprom.size())));
}

// A job made from the loose files with the sequence Erase Program Verify.
std::string SaveJob(JobRig& rig, const std::function<void(JobFile&)>& change = {})
{
    WriteLooseFiles(rig.dir);
    EXPECT_EQ(LoadFile(*rig.app, rig.dir.File("fw.hex")), LoadResult::Loaded);
    EXPECT_EQ(LoadFile(*rig.app, rig.dir.File("fw.eep")), LoadResult::Loaded);
    SetAutoSequence(rig.app->settings, "3513");
    JobFile job;
    std::string reason, id;
    EXPECT_TRUE(JobFromState(*rig.app, rig.production, job, reason)) << reason;
    job.name = "主板 A";
    if (change)
        change(job);
    EXPECT_TRUE(WriteJobFile(rig.dir.File("board.mjob"), job, id, reason)) << reason;
    return id;
}

TEST(JobFile, AJobProgramsTheSameChipAsTheLooseFiles)
{
    JobRig loose;
    const std::string id = SaveJob(loose);
    ASSERT_TRUE(RunAuto(*loose.app, *loose.link));

    // Another station, another chip selected, a blank ATMEGA8 in the socket.
    JobRig fromJob("ATMEGA16");
    fromJob.Socket("ATMEGA8");
    JobFile job;
    std::string reason;
    ASSERT_TRUE(OpenJob(*fromJob.app, fromJob.production, loose.dir.File("board.mjob"), job, reason)) << reason;
    EXPECT_STREQ(fromJob.app->profile.deviceName, "ATMEGA8");
    EXPECT_STREQ(fromJob.app->settings.autoSequence, "3513");
    EXPECT_EQ(fromJob.app->buffer.checksum, loose.app->buffer.checksum);
    EXPECT_EQ(fromJob.app->file.fileName, "fw.eep");  // the log names the image the job was made of
    EXPECT_EQ(fromJob.app->job.id, id);
    EXPECT_EQ(fromJob.app->job.name, "主板 A");
    ASSERT_TRUE(RunAuto(*fromJob.app, *fromJob.link));
    EXPECT_EQ(fromJob.sim.chip->flash, loose.sim.chip->flash);
    EXPECT_EQ(fromJob.sim.chip->eeprom, loose.sim.chip->eeprom);

    // The id is the start of the SHA-256 that closes the file.
    const std::string text = test::ReadFile(loose.dir.File("board.mjob"));
    ASSERT_EQ(id.size(), kJobIdDigits);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
    EXPECT_NE(text.find("\n[HASH]\nSHA256=" + id), std::string::npos);
    // A person can read what the job does.
    for (const char* line : {"Name=主板 A\n", "Chip=ATMEL/ATMEGA8\n", "Signature=1E 93 07\n", "Sequence=3513\n",
                             "[FLASH]\n:10000000", "[EEPROM]\n:10000000"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Hand edits, each of which leaves a well-formed file: the stored hash
// catches them, and nothing of the program changes.
TEST(JobFile, AJobEditedByHandIsRefusedWhole)
{
    struct Edit {
        const char* what;
        std::function<std::string(std::string)> apply;
    };
    const auto replace = [](std::string from, std::string to) {
        return [from, to](std::string text) {
            const size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            return at == std::string::npos ? text : text.replace(at, from.size(), to);
        };
    };
    const Edit edits[] = {
        // 05 12 1F ... is the first record's data; its checksum fixed too.
        {"one image byte", [](std::string text) {
             const size_t at = text.find("[FLASH]\n:10000000") + 17;
             text[at + 1] = '6';  // 05 -> 06
             const size_t end = text.find('\n', at);
             unsigned sum = std::stoul(text.substr(end - 2, 2), nullptr, 16);
             const std::string fixed = Format("%02X", (sum + 0xFF) & 0xFF);  // one less
             return text.replace(end - 2, 2, fixed);
         }},
        {"the fuse line", replace("Low=0xE4", "Low=0xE1")},
        {"the chip", replace("Chip=ATMEL/ATMEGA8", "Chip=ATMEL/ATMEGA88")},
        {"the sequence", replace("Sequence=3513", "Sequence=213")},
        {"a line after the hash", [](std::string text) { return text + "Operator=0\n"; }},
        {"the hash alone", [](std::string text) {
             char& digit = text[text.size() - 3];
             digit = digit == '0' ? '1' : '0';
             return text;
         }},
        {"line ends made CRLF", [](std::string text) {
             std::string out;
             for (char c : text)
                 out += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return out;
         }},
    };
    JobRig maker;
    SaveJob(maker, [](JobFile& job) { job.fuses = std::array<uint8_t, 3>{0xE4, 0xD9, 0xFF}; });
    const std::string saved = test::ReadFile(maker.dir.File("board.mjob"));
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        const std::string edited = edit.apply(saved);
        ASSERT_NE(edited, saved);
        test::WriteFile(maker.dir.File("edited.mjob"), edited);

        JobRig rig("ATMEGA16");
        rig.FillFlash(100);
        RefreshChecksum(*rig.app);
        const uint32_t checksum = rig.app->buffer.checksum;
        JobFile job;
        std::string reason;
        EXPECT_FALSE(OpenJob(*rig.app, rig.production, maker.dir.File("edited.mjob"), job, reason));
        EXPECT_NE(reason.find("SHA-256"), std::string::npos) << reason;
        EXPECT_STREQ(rig.app->profile.deviceName, "ATMEGA16");
        EXPECT_EQ(rig.app->buffer.checksum, checksum);
        EXPECT_TRUE(rig.app->job.id.empty());
        EXPECT_FALSE(rig.production.serial.enabled);
    }
}

// Jobs whose hash holds but whose content the device list cannot take
// (made by another version, or with another Device.csv).
TEST(JobFile, AJobThatDoesNotFitTheDeviceListIsRefused)
{
    struct Case {
        const char* what;
        std::function<void(JobFile&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"a chip the list lacks", [](JobFile& j) { j.device = "ATMEGA9999"; }, "不在器件列表"},
        {"another signature", [](JobFile& j) { j.signature[2] = 0x08; }, "与器件列表中 ATMEGA8 的 1E 93 07 不符"},
        {"flash beyond the chip", [](JobFile& j) { j.flash.resize(8193, 0xFF), j.flash[8192] = 0; },
         "数据直到地址 0x2000, 但 flash (ATMEGA8) 只有 8192 字节"},
        {"EEPROM beyond the chip", [](JobFile& j) { j.eeprom.resize(513, 0xFF), j.eeprom[512] = 0; },
         "数据直到地址 0x200, 但 EEPROM (ATMEGA8) 只有 512 字节"},
        {"fuses for a chip without", [](JobFile& j) {
             j.device = "AT89S52", j.signature = {0x1E, 0x52, 0x06}, j.eeprom.clear();
             j.fuses = std::array<uint8_t, 3>{1, 2, 3};
         }, "没有熔丝位"},
        {"operator mode without a password", [](JobFile& j) { j.operatorMode = true; }, "没有工程师密码"},
        {"a password that is no hash", [](JobFile& j) { j.passwordHash = "secret"; }, "不是可用的密码散列"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobRig rig;
        SaveJob(rig, c.change);
        JobFile job;
        std::string reason;
        EXPECT_FALSE(OpenJob(*rig.app, rig.production, rig.dir.File("board.mjob"), job, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_TRUE(rig.app->job.id.empty());
    }
    // Not a job at all, and a job file cut short.
    JobRig rig;
    const std::string id = SaveJob(rig);
    const std::string text = test::ReadFile(rig.dir.File("board.mjob"));
    JobFile job;
    std::string reason;
    for (const std::string& bad : {std::string(":00000001FF\n"), text.substr(0, text.size() / 2), std::string()}) {
        EXPECT_FALSE(ParseJob(bad, job, reason, reason));
        EXPECT_FALSE(reason.empty());
    }
    EXPECT_TRUE(ParseJob(text, job, reason, reason));
    EXPECT_EQ(reason, id);
}

TEST(JobFile, TheSerialAndLogSettingsTravelWithTheJobAndCountOnTheirOwn)
{
    JobRig maker;
    maker.production.serial.enabled = true;
    maker.production.serial.memory = MemoryKind::Eeprom;
    maker.production.serial.address = 0x1F0;
    maker.production.serial.format = SerialFormat::BinBe;
    maker.production.serial.next = 7000;
    maker.production.logFile = maker.dir.File("line.csv");
    const std::string id = SaveJob(maker);

    JobRig rig;
    JobFile job;
    std::string reason;
    test::WriteFile(rig.dir.File("setup.ini"), "[SERIAL]\nNext=5\n");
    ASSERT_TRUE(OpenJob(*rig.app, rig.production, maker.dir.File("board.mjob"), job, reason)) << reason;
    EXPECT_EQ(rig.production.logFile, maker.dir.File("line.csv"));
    {
        ProductionRun run(*rig.station, rig.production);
        ASSERT_TRUE(RunNumberedAuto(run, *rig.app, *rig.link));
        ASSERT_TRUE(run.Finish(true));
        EXPECT_EQ(run.serial(), 7000u);  // the job's own counter, not [SERIAL]'s
    }
    EXPECT_EQ(rig.sim.chip->eeprom[0x1F2], 0x1B);  // 7000 = 0x1B58, big-endian at 0x1F0
    EXPECT_EQ(rig.sim.chip->eeprom[0x1F3], 0x58);
    const std::string ini = test::ReadFile(rig.dir.File("setup.ini"));
    EXPECT_NE(ini.find("[SERIAL-" + id + "]\nNext=7001"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[SERIAL]\nNext=5"), std::string::npos) << ini;
    // Every log line names the job; a run without one leaves the column empty.
    const std::string log = test::ReadFile(maker.dir.File("line.csv"));
    EXPECT_EQ(log.substr(0, log.find('\n')), std::string(kLogHeader));
    EXPECT_EQ(log.substr(log.rfind(',', log.size() - 2) + 1), id + "\n");
    rig.app->job = {};
    {
        ProductionRun run(*rig.station, rig.production);
        run.Finish(false);
    }
    const std::string after = test::ReadFile(maker.dir.File("line.csv"));
    EXPECT_EQ(after.substr(after.size() - 2), ",\n");
}

// The job's fuse and lock bytes go in after the image, and only a chip
// that holds them passes.
TEST(JobFile, FuseAndLockBytesAreWrittenAndReadBackAfterProgramming)
{
    JobRig rig;
    rig.FillFlash(1024);
    SetAutoSequence(rig.app->settings, "3513");
    rig.app->job.fuses = std::array<uint8_t, 3>{0xE4, 0xC9, 0xFF};
    rig.app->job.lock = 0xFC;
    ASSERT_TRUE(RunAuto(*rig.app, *rig.link));
    EXPECT_EQ(rig.sim.chip->fuses[0], 0xE4);
    EXPECT_EQ(rig.sim.chip->fuses[1], 0xC9);
    EXPECT_EQ(rig.sim.chip->lock, 0xFC);
    const std::vector<std::string>& lines = rig.ui.lines;
    const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    EXPECT_LT(at("效验器件完成!"), at("写熔丝位成功: 低 0xE4, 高 0xC9, 扩展 0xFF"));
    EXPECT_LT(at("写熔丝位成功: 低 0xE4, 高 0xC9, 扩展 0xFF"), at("写锁定位成功!"));
    EXPECT_EQ(lines.back(), "自动已完成!");

    // Lock bits that do not take: the run fails and says what it read.
    JobRig stuck;
    stuck.FillFlash(1024);
    SetAutoSequence(stuck.app->settings, "3513");
    stuck.sim.chip->lockBitsStuck = true;
    stuck.app->job.lock = 0xFC;
    EXPECT_FALSE(RunAuto(*stuck.app, *stuck.link));
    EXPECT_NE(std::find(stuck.ui.lines.begin(), stuck.ui.lines.end(), "锁定位读回不符: 应为 FC, 读回 FF"),
              stuck.ui.lines.end());
    EXPECT_EQ(stuck.app->failureCount, 1);

    // A chip that failed its verify keeps its fuses.
    JobRig failing;
    failing.FillFlash(1024);
    SetAutoSequence(failing.app->settings, "213");  // program, verify: no erase
    failing.sim.chip->flash[0] = 0x00;              // a bit that no write sets again
    failing.app->job.fuses = std::array<uint8_t, 3>{0xE4, 0xC9, 0xFF};
    const uint8_t before = failing.sim.chip->fuses[0];
    EXPECT_FALSE(RunAuto(*failing.app, *failing.link));
    EXPECT_EQ(failing.sim.chip->fuses[0], before);
}

TEST(JobFile, ThePasswordIsKeptAsASlowSaltedHash)
{
    const std::string first = HashPassword("工程师-2026");
    const std::string second = HashPassword("工程师-2026");
    EXPECT_NE(first, second);  // salted
    EXPECT_EQ(first.find("工程师"), std::string::npos);
    EXPECT_EQ(first.rfind("scrypt$32768$8$1$", 0), 0u) << first;
    EXPECT_TRUE(CheckPassword("工程师-2026", first));
    EXPECT_TRUE(CheckPassword("工程师-2026", second));
    for (const char* wrong : {"", "工程师-2027", "工程师-2026 "})
        EXPECT_FALSE(CheckPassword(wrong, first)) << wrong;
    // A stored hash that asks for a cheap or a huge scrypt is no hash of ours.
    std::string cheap = first;
    cheap.replace(7, 5, "16");
    std::string huge = first;
    huge.replace(7, 5, "1073741824");
    for (const std::string& bad : {cheap, huge, std::string("scrypt$32768$8$1$00$00"), std::string()}) {
        EXPECT_FALSE(ValidPasswordHash(bad)) << bad;
        EXPECT_FALSE(CheckPassword("工程师-2026", bad));
    }
}

}  // namespace
}  // namespace morsk
