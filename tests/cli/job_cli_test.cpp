// Job files from the command line: job-save from loose files, a run with
// --job that programs the same chip, and what a job call refuses.
#include "cli_runner.h"

namespace morsk::test {
namespace {

class JobCli : public Cli {
protected:
    void SetUp() override
    {
        Cli::SetUp();
        WriteFile(dir.File("setup.ini"), "[SETUP]\nAUTO=3513\n[LOG]\nFile=line.csv\n");
        std::string image(3000, '\0');
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<char>(i * 29 + 3);
        WriteFile(dir.File("fw.bin"), image);
        WriteFile(dir.File("pw.txt"), "geheim-42\n");
    }

    // The id job-save printed.
    std::string SaveJob(const std::string& extra = "")
    {
        const Result r = Run("--chip ATMEL/ATMEGA8 --load fw.bin --job-name Board-A --job-password-file pw.txt " + extra +
                             " job-save board.mjob");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::string lead = "已保存工程: board.mjob (";
        const size_t at = r.out.find(lead);
        EXPECT_NE(at, std::string::npos) << r.out;
        return at == std::string::npos ? "" : r.out.substr(at + lead.size(), 12);
    }

    // The virtual chip's state without its fuse line.
    std::string ChipMemories(const std::string& state)
    {
        const std::string text = ReadFile(dir.File(state));
        return text.substr(text.find("lock"));
    }
};

TEST_F(JobCli, AJobProgramsTheSameChipAsTheLooseFilesAndNamesItselfEverywhere)
{
    const std::string id = SaveJob("--job-fuses E4:D9:FF");
    ASSERT_EQ(id.size(), 12u);
    const std::string job = ReadFile(dir.File("board.mjob"));
    EXPECT_EQ(job.find("geheim"), std::string::npos);  // only its hash
    EXPECT_NE(job.find("Password=scrypt$"), std::string::npos);
    EXPECT_NE(job.find("Low=0xE4\n"), std::string::npos);

    Result r = Run("--simulate --sim-state loose.state --chip ATMEL/ATMEGA8 --load fw.bin auto");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Another chip chosen in setup.ini: the job brings its own.
    WriteFile(dir.File("setup.ini"), "[SETUP]\nManufIndex=0\nDeviceIndex=5\nAUTO=15\n");
    r = Run("--simulate --sim-state job.state --job board.mjob auto");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Lines(r.out).front(), "已打开工程: Board-A (" + id + ")");
    EXPECT_NE(r.out.find("写熔丝位成功: 低 0xE4, 高 0xD9, 扩展 0xFF"), std::string::npos) << r.out;
    EXPECT_EQ(ChipMemories("job.state"), ChipMemories("loose.state"));
    EXPECT_NE(ReadFile(dir.File("job.state")).find("fuses E4 D9 FF"), std::string::npos);

    // The log came with the job; its line names the job, the loose run's none.
    const std::vector<std::string> log = Lines(ReadFile(dir.File("line.csv")));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].substr(log[1].size() - 4), ",ok,");
    EXPECT_EQ(log[2].substr(log[2].size() - 16), ",ok," + id);
    EXPECT_EQ(Fields(log[2])[5], "fw.bin");

    // Every programmer at once takes the job as well.
    r = Run("--simulate --sim-programmers 2 --port all --job board.mjob auto");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Lines(r.out).front(), "已打开工程: Board-A (" + id + ")");
    EXPECT_NE(r.out.find("合计: 成功 2, 失败 0"), std::string::npos) << r.out;
    const std::vector<std::string> all = Lines(ReadFile(dir.File("line.csv")));
    ASSERT_EQ(all.size(), 5u);
    for (size_t i = 3; i < 5; ++i)
        EXPECT_EQ(all[i].substr(all[i].size() - 16), ",ok," + id) << all[i];
    // A job's fuses that can lock the chips out need --force to be saved.
    const Result risky = Run("--chip ATMEL/ATMEGA8 --load fw.bin --job-fuses E1:59:FF job-save risky.mjob");
    EXPECT_EQ(risky.status, 1);
    EXPECT_NE(risky.err.find("RSTDISBL"), std::string::npos) << risky.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("risky.mjob")));

    // program and verify run from the job too; English says the same.
    r = Run("--simulate --sim-state job.state --job board.mjob --lang en verify");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Lines(r.out).front(), "Job opened: Board-A (" + id + ")");
}

TEST_F(JobCli, AJobCallRefusesWhatWouldChangeTheJob)
{
    SaveJob();
    for (const char* args : {"--load fw.bin auto", "--chip ATMEL/ATMEGA16 auto", "--chip auto auto",
                             "--no-serial auto", "--serial-next 1 auto", "--log other.csv auto",
                             "fuses-write E1 D9 FF", "restore backup.hex", "verify job-save copy.mjob"}) {
        const Result r = Run(std::string("--simulate --job board.mjob ") + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("morsk-cli: --job: "), std::string::npos) << args << ": " << r.err;
        EXPECT_EQ(r.out, "") << args;
    }
    // A job whose auto run would do nothing to a chip is not saved.
    WriteFile(dir.File("setup.ini"), "[SETUP]\nAUTO=\n");
    const Result empty = Run("--chip ATMEL/ATMEGA8 --load fw.bin job-save idle.mjob");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("自动烧录没有对器件操作的步骤"), std::string::npos) << empty.out << empty.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("idle.mjob")));
    // Options of job-save alone, and operator mode without a way out.
    for (const char* args : {"--job-name x verify", "--chip ATMEL/ATMEGA8 --load fw.bin --operator job-save x.mjob"}) {
        const Result r = Run(std::string("--simulate ") + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_FALSE(std::filesystem::exists(dir.File("x.mjob")));
    }
}

TEST_F(JobCli, AJobChangedByHandOrMissingIsRefusedBeforeTheChipIsTouched)
{
    SaveJob();
    std::string job = ReadFile(dir.File("board.mjob"));
    job.replace(job.find("Sequence=3513"), 13, "Sequence=3514");
    WriteFile(dir.File("edited.mjob"), job);
    Result r = Run("--simulate --sim-state chip.state --job edited.mjob auto");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "morsk-cli: 工程文件不能使用: edited.mjob: 内容与文件中的 SHA-256 不符, 文件被修改过\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("chip.state")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("line.csv")));

    r = Run("--simulate --job missing.mjob auto");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("工程文件不能使用: missing.mjob: No such file or directory"), std::string::npos) << r.err;

    // A job for a chip the device list does not have.
    WriteFile(dir.File("Device.csv"), "Name;Type;Package;Flash;EEPROM;FlashPage;EEPROMPage;Sig0;Sig1;Sig2;FuseLow;"
                                      "FuseHigh;FuseExt;Enabled\n:ATMEL;Y\nATMEGA16;MCU;DIP40;16384;512;128;4;0x1E;0x94;0x03;0xE1;0x99;0xFF;Y\n");
    r = Run("--simulate --job board.mjob auto");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("器件 ATMEL/ATMEGA8 不在器件列表"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace morsk::test
